// SPDX-License-Identifier: GPL-3.0-or-later
// Command-line rules, the logging default, window titles and path normalisation.
#include "app/startup.h"
#include "app/window_title.h"
#include "documents/paths.h"

#include <QtTest>

using namespace kavrel;

// These are plain functions, so the suite runs without a GUI application.
class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first argument not starting with '-' is the file, and later ones are ignored. Anything
    // starting with '-' is never a file, "-" included. Only the exact text "--new-window-empty"
    // sets the flag, in any position, so "--new-window-empty=1" leaves it false and "x" is taken
    // as the file.
    void arguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("file"); // "<none>" when no initial file
        QTest::addColumn<bool>("flag");

        QTest::newRow("nothing") << QStringList{} << "<none>" << false;
        QTest::newRow("one file") << QStringList{"notes.txt"} << "notes.txt" << false;
        QTest::newRow("flag alone") << QStringList{"--new-window-empty"} << "<none>" << true;
        QTest::newRow("flag and file") << QStringList{"--new-window-empty", "a.md"} << "a.md" << true;
        QTest::newRow("file then flag") << QStringList{"a.md", "--new-window-empty"} << "a.md" << true;
        QTest::newRow("unknown option then two files")
            << QStringList{"--bogus", "first.txt", "second.txt"} << "first.txt" << false;
        QTest::newRow("dash argument is never a file") << QStringList{"-notes.txt"} << "<none>" << false;
        QTest::newRow("lone dash") << QStringList{"-"} << "<none>" << false;
        QTest::newRow("flag spelled differently is just an option")
            << QStringList{"--new-window-empty=1", "x"} << "x" << false;
    }

    void arguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, file);
        QFETCH(bool, flag);
        const StartupArguments parsed = parse_startup_arguments(args);
        QCOMPARE(parsed.initial_file.value_or(QStringLiteral("<none>")), file);
        QCOMPARE(parsed.new_window_empty, flag);
    }

    // A copy handed over by another window's recovery offer: the path after the '=', never
    // taken for the initial file.
    void recovery_copy_argument_data()
    {
        // Only the first "--open-recovery-copy=" counts, and its path may contain spaces; without
        // '=' the option is ignored and "y" becomes the file.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("copy"); // "<none>" when none
        QTest::addColumn<QString>("file");
        QTest::newRow("copy alone") << QStringList{"--open-recovery-copy=/k/recovery-7-100000.txt"}
                                    << "/k/recovery-7-100000.txt" << "<none>";
        QTest::newRow("first copy wins, file kept")
            << QStringList{"--open-recovery-copy=/a b/r.txt", "--open-recovery-copy=/c", "x.txt"} << "/a b/r.txt"
            << "x.txt";
        QTest::newRow("without '=' it is just an option") << QStringList{"--open-recovery-copy", "y"} << "<none>" << "y";
    }
    void recovery_copy_argument()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, copy);
        QFETCH(QString, file);
        const StartupArguments parsed = parse_startup_arguments(args);
        QCOMPARE(parsed.recovery_copy.value_or(QStringLiteral("<none>")), copy);
        QCOMPARE(parsed.initial_file.value_or(QStringLiteral("<none>")), file);
    }

    // The default is written only when the variable is absent; set but empty counts as set.
    void logging_rules_default_only_when_unset()
    {
        qunsetenv("QT_LOGGING_RULES");
        apply_logging_rules_default();
        QCOMPARE(qgetenv("QT_LOGGING_RULES"), QByteArray("qt.text.font.db=false"));

        qputenv("QT_LOGGING_RULES", "*.debug=true");
        apply_logging_rules_default();
        QCOMPARE(qgetenv("QT_LOGGING_RULES"), QByteArray("*.debug=true"));

        // Set but empty still counts as set by the user.
        qputenv("QT_LOGGING_RULES", "");
        apply_logging_rules_default();
        QCOMPARE(qgetenv("QT_LOGGING_RULES"), QByteArray());
        // The variable is removed at the end so no rule carries into later tests in this process.
        qunsetenv("QT_LOGGING_RULES");
    }

    // The title shows only the file name, then '*' when modified, then the "(open in another
    // window)" note, so "/d/a.txt" modified and shared gives "a.txt* (open in another window) -
    // Kavrel".
    void titles_data()
    {
        QTest::addColumn<QString>("path"); // "" for untitled
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("title");

        QTest::newRow("untitled") << "" << false << false << "Untitled - Kavrel";
        QTest::newRow("untitled modified") << "" << true << false << "Untitled* - Kavrel";
        QTest::newRow("file") << "/home/u/notes.txt" << false << false << "notes.txt - Kavrel";
        QTest::newRow("tamil name") << "/home/u/கவிதை.md" << true << false << "கவிதை.md* - Kavrel";
        QTest::newRow("modified and owned elsewhere")
            << "/d/a.txt" << true << true << "a.txt* (open in another window) - Kavrel";
        QTest::newRow("owned elsewhere") << "/d/a.txt" << false << true << "a.txt (open in another window) - Kavrel";
    }

    void titles()
    {
        QFETCH(QString, path);
        QFETCH(bool, modified);
        QFETCH(bool, shared);
        QFETCH(QString, title);
        const std::optional<QString> p = path.isEmpty() ? std::nullopt : std::optional<QString>(path);
        QCOMPARE(window_title(p, modified, shared), title);
    }

    // With home "/home/writer" and working folder "/work/dir": "docs/./x.txt" becomes
    // "/work/dir/docs/x.txt".
    void normalized_paths_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // "<invalid>" when refused

        QTest::newRow("plain") << "/a/b.txt" << "/a/b.txt";
        // A leading "//" is kept while inner repeats collapse, ".." is kept unresolved, and a
        // trailing separator is dropped except for the root.
        QTest::newRow("repeated separators") << "//a///b//c.txt" << "//a/b/c.txt";
        QTest::newRow("dot components") << "/a/./b/./c.txt" << "/a/b/c.txt";
        QTest::newRow("dot-dot kept") << "/a/../b.txt" << "/a/../b.txt";
        QTest::newRow("trailing separator") << "/a/b/" << "/a/b";
        QTest::newRow("root") << "/" << "/";
        // '~' expands only at the start, alone or before '/', so "~other/x" is treated as relative
        // to the working folder.
        QTest::newRow("tilde") << "~/notes.txt" << "/home/writer/notes.txt";
        QTest::newRow("tilde alone") << "~" << "/home/writer";
        QTest::newRow("tilde inside a name is literal") << "/a/~b" << "/a/~b";
        QTest::newRow("other user's tilde is not expanded") << "~other/x" << "/work/dir/~other/x";
        QTest::newRow("relative to the working folder") << "docs/./x.txt" << "/work/dir/docs/x.txt";
        // Empty input and input with an embedded NUL give nullopt, shown here as "<invalid>".
        QTest::newRow("empty") << "" << "<invalid>";
        QTest::newRow("embedded NUL") << QStringLiteral("/a/b") + QChar(0) + QStringLiteral("c") << "<invalid>";
    }

    void normalized_paths()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // Home and working folder are passed in, so the results do not depend on the environment
        // running the test.
        const std::optional<QString> result = normalize_path(input, QStringLiteral("/home/writer"), QStringLiteral("/work/dir"));
        QCOMPARE(result.value_or(QStringLiteral("<invalid>")), expected);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
