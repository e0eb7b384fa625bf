// SPDX-License-Identifier: GPL-3.0-or-later
// The XDG folders as an environment names them, the lookup of an installed desktop entry, and
// xdg-mime run for real against a desktop of its own: asking and changing the default
// application, and every way a run can fail (a refusal, a missing program, an odd exit, a hang).
#include "platform/xdg_mime.h"
#include "platform/xdg_places.h"
#include "support/missing_tool.h"
#include "support/test_files.h"
#include "support/xdg_sandbox.h"

#include <QFile>
#include <QTest>

#include <memory>
#include <optional>

using namespace kavrel;
using namespace kavrel::test;

// Registering the outcome enum as a metatype lets it serve as a QTest data column in
// failures_are_told_apart_data and be read back with QFETCH.
Q_DECLARE_METATYPE(kavrel::XdgMimeAnswer::Outcome)

namespace {

// The desktop entry that the tests install, look up and make the default. The mimeapps list is
// searched for this exact name after a change.
const QString KAVREL_ENTRY = QStringLiteral("io.github.ostrevan.kavrel.desktop");
// Every query and change in these tests is made for this one MIME type, so the answers compared
// below all concern Markdown.
const QString MARKDOWN = QStringLiteral("text/markdown");

// Runs `start` (which starts one xdg-mime run reporting to the callback given) and waits for its answer.
template <typename Start>
std::optional<XdgMimeAnswer> answer_of(Start start)
{
    // The slot for the answer lives in a shared_ptr that the callback holds by value. If the wait
    // below times out and this function returns, a late callback still writes into memory that
    // exists rather than into a dead local.
    auto answer = std::make_shared<std::optional<XdgMimeAnswer>>();
    // `start` gets the callback and must begin the run. The callback may run at once inside
    // `start` or later from the event loop; either way it only fills the slot.
    start([answer](const XdgMimeAnswer& a) { *answer = a; });
    // qWaitFor keeps processing events, which is how a queued answer gets delivered, until the
    // slot is filled or 20000 ms pass. A timeout gives nullopt, and the callers' QVERIFY(answer)
    // turns that into a failure instead of a hang.
    if (!QTest::qWaitFor([&] { return answer->has_value(); }, 20000))
        return std::nullopt;
    return *answer;
}

// Whether the process `pid` is gone (or only waits to be reaped).
bool process_gone(qint64 pid)
{
    // The Linux /proc stat line of the process. If it cannot be opened, the pid no longer names a
    // process at all.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The state letter comes right after the command name, which sits in parentheses and may
    // itself contain ')' or spaces. So the search starts at the last ')' and skips ") " to reach
    // it. For example "123 (sleep) Z 1 ..." yields "Z", a process that has exited but is not yet
    // reaped.
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

class TestXdg : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row's variables are set in an otherwise empty environment, with the home folder fixed
    // at /home/u. The expected places are given after the variables.
    void places_follow_the_environment_data()
    {
        QTest::addColumn<QStringList>("variables"); // name=value pairs
        QTest::addColumn<QString>("config_home");
        QTest::addColumn<QString>("data_home");
        QTest::addColumn<QStringList>("data_dirs");
        const QStringList standard_dirs{QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
        // "unset" and "empty" expect the same fallbacks, so a variable set to nothing counts as
        // not set at all.
        QTest::newRow("unset") << QStringList() << "/home/u/.config" << "/home/u/.local/share" << standard_dirs;
        QTest::newRow("empty") << QStringList{"XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_DATA_DIRS="}
                               << "/home/u/.config" << "/home/u/.local/share" << standard_dirs;
        // Trailing and doubled slashes are cleaned away, and the colon list keeps its folders in
        // their given order.
        QTest::newRow("absolute") << QStringList{"XDG_CONFIG_HOME=/cfg/", "XDG_DATA_HOME=/data//x",
                                                 "XDG_DATA_DIRS=/opt/share:/usr/share/"}
                                  << "/cfg" << "/data/x" << QStringList{"/opt/share", "/usr/share"};
        // Relative values are ignored. The two home variables fall back to their defaults under
        // the home folder, and in the list the relative and empty entries are dropped while
        // "/opt/share" stays.
        QTest::newRow("relative ones ignored")
            << QStringList{"XDG_CONFIG_HOME=cfg", "XDG_DATA_HOME=./data", "XDG_DATA_DIRS=share::/opt/share:"}
            << "/home/u/.config" << "/home/u/.local/share" << QStringList{"/opt/share"};
    }

    void places_follow_the_environment()
    {
        QFETCH(QStringList, variables);
        QFETCH(QString, config_home);
        QFETCH(QString, data_home);
        QFETCH(QStringList, data_dirs);
        // A default-constructed QProcessEnvironment is empty, so nothing from the test process's
        // own environment reaches xdg_places.
        QProcessEnvironment env;
        for (const QString& pair : variables)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        const XdgPlaces places = xdg_places(env, QStringLiteral("/home/u"));
        QCOMPARE(places.config_home, config_home);
        QCOMPARE(places.data_home, data_home);
        QCOMPARE(places.data_dirs, data_dirs);
    }

    void desktop_entry_is_looked_up_as_the_desktop_does()
    {
        XdgSandbox s;
        const QString first = s.root.filePath(QStringLiteral("first"));
        const QString second = s.root.filePath(QStringLiteral("second"));
        // Two data folders in priority order, both under the sandbox root. Neither has an entry
        // yet, so the first lookup must find nothing.
        const XdgPlaces places{s.config_home, s.data_home, {first, second}};
        QCOMPARE(find_desktop_entry(places, KAVREL_ENTRY), QString());

        // A folder of that name is no entry.
        QVERIFY(QDir().mkpath(QDir(s.data_home).filePath(QStringLiteral("applications/") + KAVREL_ENTRY)));
        // A directory standing at applications/<entry> in the user's data home is not returned as
        // the entry.
        QCOMPARE(find_desktop_entry(places, KAVREL_ENTRY), QString());

        // The data folders in their order, then the user's own above them.
        const QString in_second = s.install_entry(second, KAVREL_ENTRY);
        // With only the second folder holding the entry, that copy is found.
        QCOMPARE(find_desktop_entry(places, KAVREL_ENTRY), in_second);
        const QString in_first = s.install_entry(first, KAVREL_ENTRY);
        // Once both data folders hold it, the first wins: the folders are searched in their listed
        // order.
        QCOMPARE(find_desktop_entry(places, KAVREL_ENTRY), in_first);
        // The directory blocking the user's own path is removed so that a real entry file can be
        // installed there.
        QVERIFY(QDir(QDir(s.data_home).filePath(QStringLiteral("applications/") + KAVREL_ENTRY)).removeRecursively());
        const QString own = s.install_entry(s.data_home, KAVREL_ENTRY);
        // The user's own data home outranks every data folder.
        QCOMPARE(find_desktop_entry(places, KAVREL_ENTRY), own);
        // A name installed nowhere gives an empty string.
        QCOMPARE(find_desktop_entry(places, QStringLiteral("other.desktop")), QString());
    }

    void asks_and_changes_the_default_application()
    {
        if (!XdgSandbox::has_xdg_mime())
            KAVREL_MISSING_TOOL("xdg-mime (xdg-utils) is not installed");
        XdgSandbox s;
        // XdgMime runs the real xdg-mime with the sandbox's environment, so both its queries and
        // its changes see only the sandbox's folders.
        XdgMime mime(s.environment());
        std::optional<XdgMimeAnswer> answer = answer_of([&](auto done) { mime.query_default(MARKDOWN, done); });
        // An answered run with empty output means xdg-mime worked and knows no default. That is
        // different from a failed run, which would not count as answered.
        QVERIFY(answer && answer->answered());
        QCOMPARE(answer->output, QString()); // no application for Markdown at all

        s.install_entry(s.system_data, QStringLiteral("other.desktop"));
        s.install_entry(s.data_home, KAVREL_ENTRY);
        // The default is chosen through the sandbox, not through XdgMime, so the query that
        // follows reads a setting XdgMime did not write.
        s.choose_default(MARKDOWN, QStringLiteral("other.desktop"));
        answer = answer_of([&](auto done) { mime.query_default(MARKDOWN, done); });
        QVERIFY(answer && answer->answered());
        QCOMPARE(answer->output, QStringLiteral("other.desktop"));

        answer = answer_of([&](auto done) { mime.make_default(KAVREL_ENTRY, MARKDOWN, done); });
        QVERIFY(answer && answer->answered());
        // The change is checked in the sandbox's mimeapps list file directly, and then again by
        // asking xdg-mime.
        QVERIFY(read_bytes(s.mimeapps_list()).contains("text/markdown=" + KAVREL_ENTRY.toUtf8()));
        answer = answer_of([&](auto done) { mime.query_default(MARKDOWN, done); });
        QVERIFY(answer && answer->answered());
        QCOMPARE(answer->output, KAVREL_ENTRY);
    }

    void failures_are_told_apart_data()
    {
        QTest::addColumn<QByteArray>("stand_in"); // a script's body; empty: the real xdg-mime
        QTest::addColumn<QString>("program");     // when neither: a program that does not exist
        QTest::addColumn<XdgMimeAnswer::Outcome>("outcome");
        QTest::addColumn<QString>("detail");
        // "refused" uses the real xdg-mime, which rejects the entry "kavrel" because it lacks the
        // .desktop suffix. Only the start of the detail is compared.
        QTest::newRow("refused") << QByteArray() << QString() << XdgMimeAnswer::Outcome::Failed
                                 << "xdg-mime: malformed argument 'kavrel', expected *.desktop";
        // A path that does not exist gives NotStarted. Only the text up to the "(" is compared, so
        // what follows it may vary.
        QTest::newRow("missing") << QByteArray() << "/nonexistent/xdg-mime" << XdgMimeAnswer::Outcome::NotStarted
                                 << "xdg-mime could not be started (";
        QTest::newRow("silent failure") << QByteArray("exit 3\n") << QString() << XdgMimeAnswer::Outcome::Failed
                                        << "xdg-mime ended with status 3.";
        QTest::newRow("crash") << QByteArray("kill -SEGV $$\n") << QString() << XdgMimeAnswer::Outcome::Failed
                               << "xdg-mime stopped unexpectedly.";
    }

    void failures_are_told_apart()
    {
        QFETCH(QByteArray, stand_in);
        QFETCH(QString, program);
        QFETCH(XdgMimeAnswer::Outcome, outcome);
        QFETCH(QString, detail);
        XdgSandbox s;
        // A non-empty body becomes a script named xdg-mime. Empty body and empty program means the
        // real tool, skipped when it is absent. Otherwise the row's nonexistent path is used as it
        // stands.
        if (!stand_in.isEmpty())
            program = s.script(QStringLiteral("xdg-mime"), stand_in);
        else if (program.isEmpty() && !XdgSandbox::has_xdg_mime())
            KAVREL_MISSING_TOOL("xdg-mime (xdg-utils) is not installed");
        XdgMime mime(s.environment(), program.isEmpty() ? QStringLiteral("xdg-mime") : program);

        const std::optional<XdgMimeAnswer> answer =
            answer_of([&](auto done) { mime.make_default(QStringLiteral("kavrel"), MARKDOWN, done); });
        QVERIFY(answer);
        QCOMPARE(answer->outcome, outcome);
        // On failure the actual detail is printed, since only a prefix is expected.
        QVERIFY2(answer->detail.startsWith(detail), qPrintable(answer->detail));
        QCOMPARE(answer->output, QString());
        // However the run failed, the sandbox's mimeapps list must not name the entry.
        QVERIFY(!read_bytes(s.mimeapps_list()).contains("kavrel"));
    }

    void a_hung_run_is_stopped_with_what_it_started()
    {
        XdgSandbox s;
        const QString pid_file = s.root.filePath(QStringLiteral("child.pid"));
        // The script starts a 30-second sleep in the background, writes that child's pid to the
        // file and waits for it. Killing only the shell would therefore leave the sleep running.
        const QString program =
            s.script(QStringLiteral("hang"), QStringLiteral("sleep 30 &\necho $! > '%1'\nwait\n").arg(pid_file).toUtf8());
        // A 300 ms limit, which the detail below reports as 0.3 seconds.
        XdgMime mime(s.environment(), program, 300);

        const std::optional<XdgMimeAnswer> answer =
            answer_of([&](auto done) { mime.query_default(MARKDOWN, done); });
        QVERIFY(answer);
        QCOMPARE(answer->outcome, XdgMimeAnswer::Outcome::TimedOut);
        QCOMPARE(answer->detail, QStringLiteral("xdg-mime did not answer within 0.3 seconds."));
        // The pid is the background sleep's, written by the script before the limit ran out.
        const qint64 child = read_bytes(pid_file).trimmed().toLongLong();
        QVERIFY(child > 0);
        // QTRY_VERIFY polls for a while, because the child is stopped after the answer. It passes
        // only once the sleep is gone or a zombie, not just the shell.
        QTRY_VERIFY(process_gone(child));
    }

    void closing_stops_a_run_without_an_answer()
    {
        XdgSandbox s;
        const QString pid_file = s.root.filePath(QStringLiteral("child.pid"));
        const QString program =
            s.script(QStringLiteral("hang"), QStringLiteral("sleep 30 &\necho $! > '%1'\nwait\n").arg(pid_file).toUtf8());
        // No time limit is given here, so the run would last the sleep's full 30 seconds unless
        // destroying the object stops it.
        auto mime = std::make_unique<XdgMime>(s.environment(), program);
        bool answered = false;
        // The callback only sets a flag. It must never run once the XdgMime is gone, since nothing
        // answers a run that was closed.
        mime->query_default(MARKDOWN, [&](const XdgMimeAnswer&) { answered = true; });
        // Polls until the script has written its pid, so the child surely exists before the
        // XdgMime is destroyed.
        QTRY_VERIFY(!read_bytes(pid_file).trimmed().isEmpty() && read_bytes(pid_file) != "<unreadable>");
        const qint64 child = read_bytes(pid_file).trimmed().toLongLong();

        // The XdgMime is destroyed while its run is still going.
        mime.reset();
        QTRY_VERIFY(process_gone(child));
        // One more pass of the event loop delivers anything already queued, so a late answer would
        // still set the flag before the check.
        QCoreApplication::processEvents();
        QVERIFY(!answered);
    }
};

QTEST_GUILESS_MAIN(TestXdg)
#include "test_xdg.moc"
