// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package that `cpack -G DEB` makes of the built program (make_test_package makes it
// once for the tests): its control fields, the dependencies dpkg-shlibdeps found, and what it
// installs where.
#include "packaging/package_tools.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <algorithm>

// Inspects the single .deb in the package directory with dpkg-deb, dpkg and dpkg-query, and checks
// what they print against values configured by the build. initTestCase must succeed first: it
// stores the package path that field and every test use, and fails unless exactly one .deb is
// present. Control fields are read one at a time through field, and an unreadable field comes back
// as a null string, so the comparison fails. The dependency test goes from the program's NEEDED
// libraries to the packages that own them, then to the virtual packages those provide, and passes
// a library when any of these names appears in Depends.
class DebPackageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void control_file_names_the_package();
    void depends_names_the_package_of_every_library_the_program_needs();
    void installs_the_program_and_its_desktop_files_under_usr();

private:
    QString field(const QString& name) const;

    // The full path of the package file, set in initTestCase and read by every check.
    QString _deb;
};

void DebPackageTest::initTestCase()
{
    const QDir dir(QStringLiteral(KAVREL_TEST_PACKAGE_DIR));
    const QStringList debs = dir.entryList({QStringLiteral("*.deb")}, QDir::Files);
    // Zero or several packages stop the run here and list what was found, since the tests would
    // not know which file to inspect.
    QVERIFY2(debs.size() == 1, qPrintable(QStringLiteral("packages in %1: %2").arg(dir.path(), debs.join(", "))));
    _deb = dir.filePath(debs.first());
}

QString DebPackageTest::field(const QString& name) const
{
    const ToolResult result = run_tool(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), _deb, name});
    // A run that did not start, timed out or exited non-zero yields a null string. Trimming drops
    // the trailing newline dpkg-deb prints.
    return result.ran && result.exit_code == 0 ? result.output.trimmed() : QString();
}

void DebPackageTest::control_file_names_the_package()
{
    QCOMPARE(field(QStringLiteral("Package")), QStringLiteral("kavrel"));
    QCOMPARE(field(QStringLiteral("Version")), QStringLiteral(KAVREL_RELEASE_VERSION));
    const ToolResult architecture = run_tool(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
    // The architecture must be the one dpkg reports for this machine, and the file name must
    // follow the name_version_architecture.deb pattern.
    QCOMPARE(field(QStringLiteral("Architecture")), architecture.output.trimmed());
    QCOMPARE(field(QStringLiteral("Section")), QStringLiteral("editors"));
    QVERIFY(field(QStringLiteral("Homepage")).startsWith(QStringLiteral("https://")));
    QVERIFY(!field(QStringLiteral("Maintainer")).isEmpty());
    QVERIFY(!field(QStringLiteral("Description")).isEmpty());
    QCOMPARE(QFileInfo(_deb).fileName(),
             QStringLiteral("kavrel_%1_%2.deb").arg(QStringLiteral(KAVREL_RELEASE_VERSION), architecture.output.trimmed()));
}

void DebPackageTest::depends_names_the_package_of_every_library_the_program_needs()
{
    QStringList depends;
    // Commas and | both split Depends, so each alternative counts on its own. For libc6 (>= 2.34),
    // liba | libb, this leaves libc6, liba and libb after the version clause and any :arch part
    // are cut.
    for (const QString& alternative : field(QStringLiteral("Depends")).split(QRegularExpression(QStringLiteral("[,|]"))))
        depends << alternative.trimmed().section(QLatin1Char(' '), 0, 0).section(QLatin1Char(':'), 0, 0);
    // Loaded by Qt at run time, so never among the program's libraries: named by hand.
    QVERIFY2(depends.contains(QStringLiteral("qt6-qpa-plugins")), qPrintable(depends.join(QStringLiteral(", "))));
#if defined(KAVREL_HAVE_M17N)
    // The built-in Tamil keyboards' input methods are data the program reads.
    QVERIFY2(depends.contains(QStringLiteral("m17n-db")), qPrintable(depends.join(QStringLiteral(", "))));
#endif

    // Every library the program was linked against, by the package that holds it on this
    // machine (the one the package was made on).
    const QStringList needed = elf_needed_libraries(QStringLiteral(KAVREL_BUILD_DIR "/bin/kavrel"));
    // Checks that readelf produced a real list; an empty list would let the per-library loop below
    // pass without checking anything.
    QVERIFY2(needed.contains(QStringLiteral("libQt6Core.so.6")) && needed.contains(QStringLiteral("libcairo.so.2")),
             qPrintable(needed.join(QStringLiteral(", "))));
    QStringList patterns;
    for (const QString& library : needed)
        patterns << QStringLiteral("*/") + library;
    const ToolResult owners = run_tool(QStringLiteral("dpkg"), QStringList{QStringLiteral("--search")} + patterns);
    QVERIFY2(owners.ran, qPrintable(owners.output));
    for (const QString& library : needed) {
        QStringList packages; // "libc6:amd64, libc6-i386: /lib/x86_64-linux-gnu/libm.so.6"
        for (const QString& line : owners.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Matching on the slash and the name keeps a library from matching a longer file name
            // that ends the same way.
            if (!line.endsWith(QLatin1Char('/') + library))
                continue;
            // Before the ': ' come the owning packages, separated by commas; the :arch suffix is
            // cut so that names compare with Depends.
            for (const QString& package : line.section(QStringLiteral(": "), 0, 0).split(QStringLiteral(", ")))
                packages << package.section(QLatin1Char(':'), 0, 0).trimmed();
        }
        QVERIFY2(!packages.isEmpty(), qPrintable(library + QStringLiteral(": ") + owners.output));
        // A library's shlibs entry may name a virtual package its owner provides
        // (libboost_regex.so.1.74.0 is owned by libboost-regex1.74.0, which provides the
        // libboost-regex1.74.0-icu72 that Depends names).
        const ToolResult provides = run_tool(QStringLiteral("dpkg-query"),
                                             QStringList{QStringLiteral("-W"), QStringLiteral("-f=${Provides},")} + packages);
        // dpkg-query writes each package's Provides followed by a comma, so splitting on commas
        // gives one provided name per entry. Version clauses and arch suffixes are cut as they
        // were for Depends.
        for (const QString& provided : provides.output.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (const QString name = provided.trimmed().section(QLatin1Char(' '), 0, 0); !name.isEmpty())
                packages << name.section(QLatin1Char(':'), 0, 0);
        // One match among the owners or their provided names is enough.
        const bool named = std::any_of(packages.cbegin(), packages.cend(),
                                       [&](const QString& package) { return depends.contains(package); });
        QVERIFY2(named, qPrintable(QStringLiteral("%1 (%2) is not in Depends: %3")
                                       .arg(library, packages.join(QStringLiteral(", ")), depends.join(QStringLiteral(", ")))));
    }
}

void DebPackageTest::installs_the_program_and_its_desktop_files_under_usr()
{
    const ToolResult listing = run_tool(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), _deb});
    QVERIFY2(listing.ran && listing.exit_code == 0, qPrintable(listing.output));
    QStringList paths;
    for (const QString& line : listing.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        paths << line.section(QLatin1Char(' '), -1);
    for (const QString& path : paths)
        QVERIFY2(path == QLatin1String("./") || path.startsWith(QLatin1String("./usr/")), qPrintable(path));

    const QString id = QStringLiteral(KAVREL_APP_ID);
    QStringList expected = {QStringLiteral("./usr/bin/kavrel"),
                            QStringLiteral("./usr/share/applications/%1.desktop").arg(id),
                            QStringLiteral("./usr/share/metainfo/%1.metainfo.xml").arg(id),
                            QStringLiteral("./usr/share/icons/hicolor/scalable/apps/%1.svg").arg(id)};
    // KAVREL_ICON_SIZES is a comma list. Each size adds a PNG path, so 48 expects
    // hicolor/48x48/apps/<id>.png.
    for (const QString& size : QStringLiteral(KAVREL_ICON_SIZES).split(QLatin1Char(',')))
        expected << QStringLiteral("./usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size, id);
    for (const QString& path : expected)
        QVERIFY2(paths.contains(path), qPrintable(path));
}

QTEST_GUILESS_MAIN(DebPackageTest)
#include "test_deb_package.moc"
