// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package as a user meets it: unpacked with dpkg-deb into a temporary root (never
// installed system-wide), its program opens a Markdown file under a real X server, and the
// window tells the desktop what the package's desktop entry expects (WM_CLASS, the icon).
#include "e2e_test.h"
#include "packaging/package_tools.h"
#include "support/missing_tool.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class PackageEndToEndTest : public E2eTest {
    Q_OBJECT

private Q_SLOTS:
    void unpacked_package_opens_a_markdown_file();

private:
    // One property of an X window as xprop prints it ("NAME(TYPE) = value"), or its error.
    QString window_property(const XWindow& window, const QString& name, const QStringList& options = {}) const;
};

QString PackageEndToEndTest::window_property(const XWindow& window, const QString& name,
                                             const QStringList& options) const
{
    QProcess xprop;
    xprop.setProcessEnvironment(x_tool_environment(display()));
    xprop.setProcessChannelMode(QProcess::MergedChannels);
    xprop.start(QStandardPaths::findExecutable(QStringLiteral("xprop")),
                QStringList(options) << QStringLiteral("-id") << window.id << name);
    if (!xprop.waitForFinished(kToolTimeoutMs))
        return QString();
    return QString::fromUtf8(xprop.readAll()).trimmed();
}

void PackageEndToEndTest::unpacked_package_opens_a_markdown_file()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        KAVREL_MISSING_TOOL("xprop is not installed (x11-utils)");
    const QStringList debs =
        QDir(QStringLiteral(KAVREL_TEST_PACKAGE_DIR)).entryList({QStringLiteral("kavrel_*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const ToolResult unpack =
        run_tool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), QStringLiteral(KAVREL_TEST_PACKAGE_DIR "/") + debs.first(),
                                              root.path()});
    QVERIFY2(unpack.ran && unpack.exit_code == 0, qPrintable(unpack.output));

    const QString path = home_file(QStringLiteral("chapter one.md"));
    QVERIFY(write_bytes(path, QStringLiteral("# அத்தியாயம் ஒன்று\n\nThe first line.\n").toUtf8()));
    QProcess* app = launch_program(root.filePath(QStringLiteral("usr/bin/kavrel")), {path});
    const std::optional<XWindow> main = wait_window(app, named(QStringLiteral("chapter one.md - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);

    // The launcher groups the window under the entry whose StartupWMClass is the class part of
    // the window's WM_CLASS.
    const QString entry = root.filePath(QStringLiteral("usr/share/applications/" KAVREL_APP_ID ".desktop"));
    const QString wm_class_expected = desktop_entry_value(entry, QStringLiteral("StartupWMClass"));
    QVERIFY(!wm_class_expected.isEmpty());
    const QString wm_class = window_property(*main, QStringLiteral("WM_CLASS"));
    QVERIFY2(wm_class.endsWith(QStringLiteral(", \"%1\"").arg(wm_class_expected)), qPrintable(wm_class));

    // The window carries the icon the package installs in share/icons above the program.
    const QString icon = window_property(*main, QStringLiteral("_NET_WM_ICON"), {QStringLiteral("-len"), QStringLiteral("8")});
    QVERIFY2(icon.contains(QRegularExpression(QStringLiteral("Icon \\([1-9][0-9]* x [1-9][0-9]*\\)"))),
             qPrintable(icon.left(200)));

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

QTEST_MAIN(PackageEndToEndTest)
#include "test_e2e_package.moc"
