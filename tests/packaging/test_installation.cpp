// SPDX-License-Identifier: GPL-3.0-or-later
// `cmake --install` of the built program into a temporary prefix: what a desktop reads from it
// (desktop entry, AppStream data, icons) passes the desktop's own validators and agrees with
// itself, and the installed program depends on nothing in the build tree.
#include "packaging/package_tools.h"
#include "support/missing_tool.h"

#include <QDir>
#include <QHash>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <memory>

// Installs the build tree once into a temporary prefix during initTestCase, then checks the
// installed files. The desktop entry and the AppStream metainfo must pass their external
// validators and agree with each other; the PNG icons must exist at each configured size; and the
// installed program's ELF search paths must stay outside the build and source trees. Every slot
// resolves paths through installed against _prefix, so all of them depend on the install having
// succeeded. When a validator is not on PATH, the test hands over to KAVREL_MISSING_TOOL instead
// of running the checks that need it.
class InstallationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void desktop_entry_passes_validation_and_names_the_program();
    void metainfo_passes_validation_and_matches_the_entry();
    void icon_is_installed_at_every_size_data();
    void icon_is_installed_at_every_size();
    void installed_program_depends_on_nothing_in_the_build_tree();

private:
    QString installed(const QString& relative) const { return _prefix->filePath(relative); }
    QString app_id() const { return QStringLiteral(KAVREL_APP_ID); }

    // Created in initTestCase rather than at construction. As a QTemporaryDir, it deletes the
    // prefix and everything installed in it when it is destroyed.
    std::unique_ptr<QTemporaryDir> _prefix;
};

void InstallationTest::initTestCase()
{
    _prefix = std::make_unique<QTemporaryDir>();
    QVERIFY(_prefix->isValid());
    const ToolResult install = run_tool(QStringLiteral(KAVREL_CMAKE),
                                        {QStringLiteral("--install"), QStringLiteral(KAVREL_BUILD_DIR),
                                         QStringLiteral("--prefix"), _prefix->path()});
    // The install's merged output is shown on failure; without the install, every later slot would
    // fail on missing files.
    QVERIFY2(install.ran && install.exit_code == 0, qPrintable(install.output));
}

void InstallationTest::desktop_entry_passes_validation_and_names_the_program()
{
    const QString entry = installed(QStringLiteral("share/applications/") + app_id() + QStringLiteral(".desktop"));
    QVERIFY2(QFileInfo(entry).isFile(), qPrintable(entry));
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        KAVREL_MISSING_TOOL("desktop-file-validate is not installed (desktop-file-utils)");
    const ToolResult validation = run_tool(validator, {entry});
    // Exit status 0 alone is not enough; the loop below also rejects any output line other than a
    // hint.
    QVERIFY2(validation.ran && validation.exit_code == 0, qPrintable(validation.output));
    // Warnings count too; hints (such as a further category to pair with TextEditor) do not.
    for (const QString& line : validation.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(line.contains(QLatin1String(": hint: ")), qPrintable(line));

    // The launcher starts the installed program on any number of files, by the name it has in
    // the prefix's bin folder, and shows the installed icon.
    const QString exec = desktop_entry_value(entry, QStringLiteral("Exec"));
    // Taking the text up to the first space gives the program name, so kavrel %F yields kavrel,
    // which must be a bare name rather than a path.
    QCOMPARE(exec.section(QLatin1Char(' '), 0, 0), QStringLiteral("kavrel"));
    QVERIFY2(exec.split(QLatin1Char(' ')).contains(QStringLiteral("%F")), qPrintable(exec));
    QVERIFY(QFileInfo(installed(QStringLiteral("bin/kavrel"))).isExecutable());
    // The icon is named by the app id without an extension, matching the installed icon files.
    QCOMPARE(desktop_entry_value(entry, QStringLiteral("Icon")), app_id());
    QVERIFY(QFileInfo(installed(QStringLiteral("share/icons/hicolor/scalable/apps/") + app_id() + QStringLiteral(".svg")))
                .isFile());
    // MimeType and Categories are lists that end in ;. SkipEmptyParts drops the empty piece after
    // the last semicolon.
    const QStringList types = desktop_entry_value(entry, QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVERIFY(types.contains(QStringLiteral("text/plain")));
    QVERIFY(types.contains(QStringLiteral("text/markdown")));
    const QStringList categories =
        desktop_entry_value(entry, QStringLiteral("Categories")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVERIFY(categories.contains(QStringLiteral("Office")));
    QVERIFY(categories.contains(QStringLiteral("TextEditor")));
}

void InstallationTest::metainfo_passes_validation_and_matches_the_entry()
{
    const QString metainfo = installed(QStringLiteral("share/metainfo/") + app_id() + QStringLiteral(".metainfo.xml"));
    QVERIFY2(QFileInfo(metainfo).isFile(), qPrintable(metainfo));
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    if (validator.isEmpty())
        KAVREL_MISSING_TOOL("appstreamcli is not installed (appstream)");
    const ToolResult validation = run_tool(validator, {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                       QStringLiteral("--pedantic"), metainfo});
    // --no-net keeps the validator from going online to check URLs.
    QVERIFY2(validation.ran && validation.exit_code == 0, qPrintable(validation.output));

    // The software centre links the component to the installed desktop entry by its id, and
    // shows the version the program reports.
    QFile file(metainfo);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QHash<QString, QString> found; // element path -> its text, or its version for a release
    // path is a stack of the open element names, so joining it gives keys such as
    // component/releases/release.
    QStringList path;
    for (QXmlStreamReader xml(&file); !xml.atEnd();) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            path << xml.name().toString();
            const QString where = path.join(QLatin1Char('/'));
            // For a release, only the version attribute is kept. With several releases, the last
            // one read wins, because insert replaces.
            if (where == QLatin1String("component/releases/release"))
                found.insert(where, xml.attributes().value(QStringLiteral("version")).toString());
        } else if (token == QXmlStreamReader::Characters && !xml.isWhitespace()) {
            // Non-blank text is stored under the innermost open element, and a later element with
            // the same path overwrites the earlier one.
            found.insert(path.join(QLatin1Char('/')), xml.text().toString());
        } else if (token == QXmlStreamReader::EndElement) {
            path.removeLast();
        }
        // QXmlStreamReader::atEnd is also true after an error, so without this check a malformed
        // file would just end the loop.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    }
    QCOMPARE(found.value(QStringLiteral("component/id")), app_id());
    const QString launchable = found.value(QStringLiteral("component/launchable"));
    QCOMPARE(launchable, app_id() + QStringLiteral(".desktop"));
    QVERIFY2(QFileInfo(installed(QStringLiteral("share/applications/") + launchable)).isFile(), qPrintable(launchable));
    QCOMPARE(found.value(QStringLiteral("component/releases/release")), QStringLiteral(KAVREL_RELEASE_VERSION));
    // The screenshot must be an absolute https address.
    QVERIFY(found.value(QStringLiteral("component/screenshots/screenshot/image")).startsWith(QStringLiteral("https://")));
}

void InstallationTest::icon_is_installed_at_every_size_data()
{
    QTest::addColumn<int>("size");
    for (const QString& size : QStringLiteral(KAVREL_ICON_SIZES).split(QLatin1Char(',')))
        QTest::newRow(qPrintable(size)) << size.toInt();
}

void InstallationTest::icon_is_installed_at_every_size()
{
    QFETCH(int, size);
    const QString png = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + app_id() +
                                  QStringLiteral(".png"));
    QImageReader reader(png);
    // The format check catches a file that has a .png name but is not actually PNG data.
    QCOMPARE(reader.format(), QByteArray("png"));
    // The size must match exactly, for example 48x48 for row 48.
    QCOMPARE(reader.size(), QSize(size, size));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    // Drawn, not blank: the corners are clear and the middle is not.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    // For size 48, the check reads pixels (0,0) and (24,24).
    QVERIFY(qAlpha(image.pixel(size / 2, size / 2)) > 0);
}

void InstallationTest::installed_program_depends_on_nothing_in_the_build_tree()
{
    const QString program = installed(QStringLiteral("bin/kavrel"));
    QVERIFY(QFileInfo(program).isExecutable());
    // Both roots are canonicalized before the prefix comparison.
    const QString build_dir = QDir(QStringLiteral(KAVREL_BUILD_DIR)).canonicalPath();
    const QString source_dir = QDir(QStringLiteral(KAVREL_SOURCE_DIR)).canonicalPath();
    // A program with no RPATH or RUNPATH entries passes, since there is nothing to check.
    for (const QString& path : elf_search_paths(program)) {
        QVERIFY2(!path.startsWith(build_dir) && !path.startsWith(source_dir), qPrintable(path));
    }
}

QTEST_GUILESS_MAIN(InstallationTest)
#include "test_installation.moc"
