// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a freedesktop.org desktop of its own: its settings live under
// XDG_CONFIG_HOME once they are kept there, and Help › Debug Info shows the Linux File
// Associations section, whose button makes Kavrel the default application of Markdown files
// through xdg-mime after asking.
#include "e2e_test.h"
#include "support/missing_tool.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

class XdgEndToEndTest : public E2eTest {
    Q_OBJECT

private Q_SLOTS:
    void settings_live_under_xdg_config_home();
    void debug_info_makes_kavrel_the_markdown_default();

private:
    QString config_home() const { return home_file(QStringLiteral("xdg/config")); }
    QString data_home() const { return home_file(QStringLiteral("xdg/data")); }

    // XDG_CONFIG_HOME, XDG_DATA_HOME and the system folders, all inside the temporary home.
    QProcessEnvironment xdg_environment() const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_home());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data_home());
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), home_file(QStringLiteral("xdg/system-config")));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), home_file(QStringLiteral("xdg/system-data")));
        return env;
    }

    QProcess* launch_on(const QString& name, std::optional<XWindow>& main)
    {
        const QString path = home_file(name);
        if (!write_bytes(path, QByteArray()))
            return nullptr;
        QProcess* app = launch({path}, xdg_environment());
        main = wait_window(app, named(name + QStringLiteral(" - Kavrel")), kWindowTimeoutMs);
        return app;
    }

    static bool write_entry(const QString& folder, const QString& file, const QString& program)
    {
        return QDir().mkpath(folder + QStringLiteral("/applications"))
               && write_bytes(QDir(folder).filePath(QStringLiteral("applications/") + file),
                           QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %F\n"
                                          "MimeType=text/markdown;\n")
                               .arg(file, program)
                               .toUtf8());
    }
};

void XdgEndToEndTest::settings_live_under_xdg_config_home()
{
    // Settings kept under XDG_CONFIG_HOME win over creating a file beside the program.
    const QString kept = config_home() + QStringLiteral("/Kavrel/settings.json");
    QVERIFY(QDir().mkpath(QFileInfo(kept).absolutePath()));
    QVERIFY(write_bytes(kept, "{\"line_spacing_preset\": \"double\"}"));

    std::optional<XWindow> main;
    QProcess* app = launch_on(QStringLiteral("xdg.txt"), main);
    QVERIFY(main);
    QVERIFY(wait_until([&] { return json_object(kept).contains(QStringLiteral("settings_revision")); },
                       kStepTimeoutMs));
    QCOMPARE(json_object(kept).value(QStringLiteral("line_spacing_preset")).toString(), QStringLiteral("double"));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
    QVERIFY(json_object(kept).contains(QStringLiteral("window_size")));
    QVERIFY(!QFileInfo::exists(settings_path()));
    QVERIFY(!QFileInfo::exists(home_file(QStringLiteral(".config/Kavrel"))));
}

void XdgEndToEndTest::debug_info_makes_kavrel_the_markdown_default()
{
    const QString xdg_mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdg_mime.isEmpty())
        KAVREL_MISSING_TOOL("xdg-mime (xdg-utils) is not installed");
    const QString entry = QStringLiteral("io.github.ostrevan.kavrel.desktop");
    QVERIFY(write_entry(data_home(), entry, program_dir() + QStringLiteral("/kavrel")));
    QVERIFY(write_entry(home_file(QStringLiteral("xdg/system-data")), QStringLiteral("other.desktop"),
                        QStringLiteral("/bin/true")));
    const QString mimeapps = config_home() + QStringLiteral("/mimeapps.list");
    const QByteArray before = "[Default Applications]\ntext/markdown=other.desktop\n";
    QVERIFY(QDir().mkpath(config_home()));
    QVERIFY(write_bytes(mimeapps, before));

    std::optional<XWindow> main;
    QProcess* app = launch_on(QStringLiteral("notes.md"), main);
    QVERIFY(main);
    // Help › Debug Info (two entries down the Help menu).
    QVERIFY(choose_in_menu(app, *main, QStringLiteral("alt+h"), QStringList(2, QStringLiteral("Down"))));
    const std::optional<XWindow> dialog = wait_window(app, named(QStringLiteral("Debug Info")), kStepTimeoutMs);
    QVERIFY(dialog);

    // From the report, Tab goes through the two path rows (path, copy, open, and reset on the
    // settings row) to the section's button, which asks first: Escape leaves things as they are.
    QVERIFY(keys(*dialog, QStringList(8, QStringLiteral("Tab")) << QStringLiteral("space")));
    std::optional<XWindow> question = wait_window(app, named(QStringLiteral("Make Kavrel the Default")), kStepTimeoutMs);
    QVERIFY(question);
    QVERIFY(keys(*question, {QStringLiteral("Escape")}));
    QVERIFY(wait_gone(app, named(QStringLiteral("Make Kavrel the Default"))));
    QCOMPARE(file_bytes(mimeapps), before);

    // Yes makes Kavrel the default, and the desktop then says so.
    QVERIFY(keys(*dialog, {QStringLiteral("space")}));
    question = wait_window(app, named(QStringLiteral("Make Kavrel the Default")), kStepTimeoutMs);
    QVERIFY(question);
    QVERIFY(keys(*question, {QStringLiteral("alt+y")}));
    QVERIFY(wait_until([&] { return file_bytes(mimeapps).contains("text/markdown=" + entry.toUtf8()); },
                       kStepTimeoutMs));
    QProcess query;
    QProcessEnvironment env = xdg_environment();
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), home_dir());
    query.setProcessEnvironment(env);
    query.start(xdg_mime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/markdown")});
    QVERIFY(query.waitForFinished(kToolTimeoutMs));
    QCOMPARE(query.readAllStandardOutput().trimmed(), entry.toUtf8());

    QVERIFY(keys(*dialog, {QStringLiteral("Escape")}));
    QVERIFY(wait_gone(app, named(QStringLiteral("Debug Info"))));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

QTEST_GUILESS_MAIN(XdgEndToEndTest)
#include "test_e2e_xdg.moc"
