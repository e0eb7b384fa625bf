// SPDX-License-Identifier: GPL-3.0-or-later
// File access inside the macOS App Sandbox, with the sandbox's answer forced on this machine:
// the start folder, container paths, reading and writing user files in place through QFile
// (with the direct fallback and the refusals), handing a file to another application, and the
// opt-in diagnostics log. Refusals use files that even root may not open (/proc/sys entries).
#include "platform/file_error.h"
#include "documents/sandbox_access.h"
#include "support/recording_desktop.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// A file under /proc/sys that nobody may write (its table allows reading only, root included).
const QString UNWRITABLE = QStringLiteral("/proc/sys/kernel/ostype");
// One that nobody may read (write-only, root included). Only ever opened for reading here.
const QString UNREADABLE = QStringLiteral("/proc/sys/vm/drop_caches");

bool opens(const QString& path, QIODevice::OpenMode mode)
{
    QFile file(path);
    return file.open(mode);
}

} // namespace

class TestSandboxAccess : public QObject {
    Q_OBJECT

    QTemporaryDir home; // the home the process sees ($HOME)
    QByteArray saved_home;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        saved_home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qunsetenv(SANDBOX_DIAG_VARIABLE);
        force_sandbox_state_for_tests(true);
    }

    void cleanupTestCase()
    {
        force_sandbox_state_for_tests(std::nullopt);
        qputenv("HOME", saved_home);
        qunsetenv(SANDBOX_DIAG_VARIABLE);
    }

    void outside_the_sandbox_everything_is_ordinary()
    {
        // The platform's own answer on this machine, asked from several threads at once.
        force_sandbox_state_for_tests(std::nullopt);
        const auto restore = qScopeGuard([] { force_sandbox_state_for_tests(true); });
        std::vector<char> answers(8, 1);
        std::vector<std::thread> threads;
        for (char& answer : answers)
            threads.emplace_back([&answer] { answer = _macos_is_sandboxed(); });
        for (std::thread& t : threads)
            t.join();
        QCOMPARE(answers, std::vector<char>(8, 0));
        QCOMPARE(_default_start_directory(), QDir::homePath());
    }

    void sandbox_starts_in_the_real_documents_folder()
    {
        // Off macOS the real home is the environment's.
        QCOMPARE(_macos_real_home(), home.path());
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Documents")));
        QCOMPARE(_default_start_directory(), QDir(home.path()).filePath(QStringLiteral("Documents")));
        // No Documents folder (a file of that name counts as none): the home itself.
        QVERIFY(QDir(home.path()).rmdir(QStringLiteral("Documents")));
        write_bytes(QDir(home.path()).filePath(QStringLiteral("Documents")), "x");
        const auto tidy = qScopeGuard([this] { QFile::remove(QDir(home.path()).filePath(QStringLiteral("Documents"))); });
        QCOMPARE(_default_start_directory(), home.path());
    }

    void container_paths_are_recognised_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("container");
        QTest::newRow("container documents")
            << QStringLiteral("/Users/u/Library/Containers/net.kavrel/Data/Documents") << true;
        QTest::newRow("real documents") << QStringLiteral("/Users/u/Documents") << false;
        QTest::newRow("group containers") << QStringLiteral("/Users/u/Library/Group Containers/x") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void container_paths_are_recognised()
    {
        QFETCH(QString, path);
        QFETCH(bool, container);
        QCOMPARE(_is_container_path(path), container);
    }

    void reading_goes_through_the_exact_string()
    {
        QTemporaryDir dir;
        const QByteArray bytes = "\xEF\xBB\xBFதமிழ்\r\nEnglish\n";
        const QString path = dir.filePath(QStringLiteral("read.txt"));
        write_bytes(path, bytes);
        QCOMPARE(_sandbox_read_bytes(path), bytes);

        const QString missing = dir.filePath(QStringLiteral("missing.txt"));
        try {
            _sandbox_read_bytes(missing);
            QFAIL("a missing file was read");
        } catch (const FileError& e) {
            QVERIFY(!e.is_permission_denied());
            QVERIFY2(e.message().endsWith(QStringLiteral(": ") + missing), qPrintable(e.message()));
            QCOMPARE(e.path(), missing);
        }

        if (opens(UNREADABLE, QIODevice::ReadOnly))
            QSKIP("this system lets the test read a write-only file");
        try {
            _sandbox_read_bytes(UNREADABLE);
            QFAIL("a refused file was read");
        } catch (const FileError& e) {
            QVERIFY2(e.is_permission_denied(), qPrintable(e.message()));
            QCOMPARE(e.path(), UNREADABLE);
        }
    }

    void a_vetoed_write_touches_nothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.txt"));
        write_bytes(path, "what was there");
        int asked = 0;
        QStringList routes;
        QVERIFY(!_sandbox_write_text(path, QStringLiteral("newer"), [&asked] {
            ++asked;
            return false;
        }, &routes));
        QCOMPARE(asked, 1);
        QCOMPARE(routes, QStringList{QStringLiteral("superseded")});
        QCOMPARE(read_bytes(path), QByteArray("what was there"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.txt")});
    }

    // In-place writes of one file take turns. An autosave hangs in the middle of its write; a
    // manual save of the same file waits for it instead of writing alongside, and an older
    // autosave that only wakes after the manual save was made writes nothing. A write of
    // another file is not held up.
    void writes_of_one_file_take_turns()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        const QString other = dir.filePath(QStringLiteral("other.txt"));
        write_bytes(path, "first");
        std::atomic<int> generation{1};
        std::mutex events_mutex;
        QStringList events;
        const auto event = [&](const QString& what) {
            const std::lock_guard lock(events_mutex);
            events << what;
        };
        const auto events_now = [&] {
            const std::lock_guard lock(events_mutex);
            return events;
        };
        std::atomic<bool> hung{false};
        std::promise<void> wake;
        std::shared_future<void> woken = wake.get_future().share();
        // In place like the real write: truncate, then the bytes in two halves; the autosave's
        // text stops between its halves until the test wakes it.
        set_sandbox_in_place_writer_for_tests([&](const QString& target, const QByteArray& bytes) {
            const QString name = QString::fromUtf8(bytes.left(bytes.indexOf(' ')));
            event(QStringLiteral("begin ") + name);
            QFile file(target);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw FileError(FileError::Kind::Other, file.errorString(), target);
            file.write(bytes.left(bytes.size() / 2));
            file.flush();
            if (name == u"autosave") {
                hung = true;
                woken.wait();
            }
            file.write(bytes.mid(bytes.size() / 2));
            event(QStringLiteral("end ") + name);
            return QStringLiteral("double");
        });
        const auto restore = qScopeGuard([] { set_sandbox_in_place_writer_for_tests({}); });
        const auto current = [&generation](int mine) { return [&generation, mine] { return generation == mine; }; };

        QStringList autosave_routes, manual_routes, stale_routes, other_routes;
        bool manual_written = false, stale_written = true, other_written = false;
        std::thread autosave([&] {
            _sandbox_write_text(path, QStringLiteral("autosave text written in the background"), current(1),
                                &autosave_routes);
        });
        QTRY_VERIFY(hung.load());
        ++generation; // the manual save
        std::thread manual([&] {
            manual_written = _sandbox_write_text(path, QStringLiteral("manual text"), {}, &manual_routes);
        });
        QTRY_COMPARE(sandbox_writes_waiting(path), 1);
        std::thread stale([&] {
            stale_written = _sandbox_write_text(path, QStringLiteral("stale text"), current(1), &stale_routes);
        });
        QTRY_COMPARE(sandbox_writes_waiting(path), 2);
        std::thread elsewhere([&] {
            other_written = _sandbox_write_text(other, QStringLiteral("other file"), {}, &other_routes);
        });
        elsewhere.join();
        QVERIFY(other_written);
        QCOMPARE(events_now(), QStringList({"begin autosave", "begin other", "end other"}));

        wake.set_value();
        autosave.join();
        manual.join();
        stale.join();
        QCOMPARE(events_now(), QStringList({"begin autosave", "begin other", "end other", "end autosave",
                                            "begin manual", "end manual"}));
        QVERIFY(manual_written);
        QVERIFY(!stale_written);
        QCOMPARE(manual_routes, QStringList{QStringLiteral("double")});
        QCOMPARE(stale_routes, QStringList{QStringLiteral("superseded")});
        QCOMPARE(read_bytes(path), QByteArray("manual text"));
        QCOMPARE(sandbox_writes_waiting(path), 0);
    }

    void writes_in_place_through_qfile_data()
    {
        QTest::addColumn<QByteArray>("before"); // empty: no file yet
        QTest::addColumn<QString>("text");
        QTest::newRow("longer file cut to the new text")
            << QByteArray("a much longer old text\r\nthat must go\r\n") << QStringLiteral("வணக்கம்\nhello\n");
        QTest::newRow("new file in an existing folder") << QByteArray() << QStringLiteral("first\n\nlast");
        QTest::newRow("empty text empties the file") << QByteArray("old") << QString();
    }

    void writes_in_place_through_qfile()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        if (!before.isEmpty())
            write_bytes(path, before);
        QStringList routes;
        QVERIFY(_sandbox_write_text(path, text, [] { return true; }, &routes));
        QCOMPARE(routes, QStringList{QStringLiteral("qfile")});
        // UTF-8, no mark, line feeds as they were (no CR LF on any platform).
        QCOMPARE(read_bytes(path), text.toUtf8());
        // In place: nothing else appeared beside the file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("doc.txt")});
    }

    void the_direct_write_takes_over_when_qt_cannot_open()
    {
        // Qt reads a name that begins with ":" as one of its resources, which cannot be
        // written; the operating system sees an ordinary relative path.
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
        QStringList routes;
        QVERIFY(_sandbox_write_text(QStringLiteral(":direct.txt"), QStringLiteral("ஒன்று\ntwo"), {}, &routes));
        QCOMPARE(routes, QStringList{QStringLiteral("direct-write")});
        QCOMPARE(read_bytes(dir.path() + QStringLiteral("/:direct.txt")), QStringLiteral("ஒன்று\ntwo").toUtf8());
    }

    void a_refused_write_raises_and_records_denied_data()
    {
        QTest::addColumn<QString>("name"); // in a fresh folder; absolute: as it is
        QTest::addColumn<bool>("permission");
        QTest::newRow("a folder where the file should be") << QStringLiteral("folder") << false;
        QTest::newRow("a missing folder") << QStringLiteral("missing/doc.txt") << false;
        QTest::newRow("a file nobody may write") << UNWRITABLE << true;
    }

    void a_refused_write_raises_and_records_denied()
    {
        QFETCH(QString, name);
        QFETCH(bool, permission);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        const QString path = QFileInfo(name).isAbsolute() ? name : dir.filePath(name);
        if (permission && opens(path, QIODevice::WriteOnly | QIODevice::Append))
            QSKIP("this system lets the test write a read-only file");
        QStringList routes;
        try {
            _sandbox_write_text(path, QStringLiteral("text"), {}, &routes);
            QFAIL("the write was reported as done");
        } catch (const FileError& e) {
            QCOMPARE(e.is_permission_denied(), permission);
            QVERIFY2(e.message().endsWith(QStringLiteral(": ") + path), qPrintable(e.message()));
            QCOMPARE(e.path(), path);
        }
        QCOMPARE(routes.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^denied \(.+\)$)")).match(routes.first()).hasMatch(),
                 qPrintable(routes.first()));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
    }

    void handing_over_needs_the_file_opened_first()
    {
        QTemporaryDir dir;
        RecordingDesktop desktop;

        // No grant (here: no file): false, and the system is never asked.
        QVERIFY(!_sandbox_open_externally(dir.filePath(QStringLiteral("gone.pdf")), desktop));
        QVERIFY(desktop.urls.isEmpty());
        QCOMPARE(sandbox_external_open_handle_count(), 0);

        // A readable file stays open while it is handed over, then is let go.
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        write_bytes(pdf, "%PDF-1.4");
        desktop.open_url_result = false;
        QVERIFY(!_sandbox_open_externally(pdf, desktop, std::chrono::milliseconds(50)));
        QCOMPARE(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(pdf)});
        QCOMPARE(sandbox_external_open_handle_count(), 1);
        QTRY_COMPARE(sandbox_external_open_handle_count(), 0);

        // Outside the sandbox the desktop decides alone, even for a file that is not there.
        force_sandbox_state_for_tests(false);
        const auto restore = qScopeGuard([] { force_sandbox_state_for_tests(true); });
        desktop.open_url_result = true;
        QVERIFY(_sandbox_open_externally(dir.filePath(QStringLiteral("gone.pdf")), desktop));
        QCOMPARE(desktop.urls.size(), 2);
        QCOMPARE(sandbox_external_open_handle_count(), 0);
    }

    // After every other test that writes: the header comes once per process, with the first
    // line that is enabled.
    void diagnostics_are_opt_in_with_one_header_per_process()
    {
        const QString log = sandbox_diag_path();
        QCOMPARE(log, QDir(home.path()).filePath(QStringLiteral("Library/Application Support/Kavrel/sandbox-diagnostics.log")));
        QTemporaryDir dir;
        const QString doc = dir.filePath(QStringLiteral("doc.txt"));

        // Unset or empty: nothing is written at all.
        QVERIFY(!_sandbox_diag_enabled());
        _sandbox_diag(QStringLiteral("ignored"));
        qputenv(SANDBOX_DIAG_VARIABLE, "");
        QVERIFY(_sandbox_write_text(doc, QStringLiteral("text")));
        QVERIFY(!QFileInfo::exists(log));
        QVERIFY(!QFileInfo::exists(QDir(home.path()).filePath(QStringLiteral("Library"))));

        // Set: the first lines of the process, from several threads at once, follow one header.
        qputenv(SANDBOX_DIAG_VARIABLE, "1");
        qputenv("APP_SANDBOX_CONTAINER_ID", "net.kavrel's");
        const auto unset = qScopeGuard([] {
            qunsetenv(SANDBOX_DIAG_VARIABLE);
            qunsetenv("APP_SANDBOX_CONTAINER_ID");
        });
        std::vector<std::thread> threads;
        for (int i = 0; i < 6; ++i)
            threads.emplace_back([i] { _sandbox_diag(QStringLiteral("line %1").arg(i)); });
        for (std::thread& t : threads)
            t.join();
        QVERIFY(_sandbox_write_text(doc, QStringLiteral("ஆ")));
        _sandbox_diag(QStringLiteral("last"));

        const QStringList lines = QString::fromUtf8(read_bytes(log)).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 1 + 1 + 6 + 2 + 1); // break, header, lines, write, last, end
        QCOMPARE(lines.first(), QString());
        QVERIFY2(QRegularExpression(QStringLiteral("^=== Kavrel 2026\\.087 — \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d — "
                                                   "sandboxed=True container=\"net\\.kavrel's\" ===$"))
                     .match(lines.at(1))
                     .hasMatch(),
                 qPrintable(lines.at(1)));
        const QRegularExpression line(QStringLiteral(R"(^\d\d:\d\d:\d\d\.\d{3}  (.*)$)"));
        QStringList messages;
        for (qsizetype i = 2; i < lines.size() - 1; ++i) {
            const QRegularExpressionMatch m = line.match(lines.at(i));
            QVERIFY2(m.hasMatch(), qPrintable(lines.at(i)));
            messages << m.captured(1);
        }
        QCOMPARE(lines.last(), QString());
        QCOMPARE(messages.mid(6), (QStringList{QStringLiteral("save: QFile ok for %1 (3 bytes)").arg(doc),
                                               QStringLiteral("last")}));
        messages.resize(6);
        messages.sort();
        QCOMPARE(messages, (QStringList{"line 0", "line 1", "line 2", "line 3", "line 4", "line 5"}));
    }

    void diagnostics_formats()
    {
        const QDateTime at(QDate(2026, 3, 28), QTime(7, 5, 9, 42));
        QCOMPARE(sandbox_diag_line(at, QStringLiteral("read: x")), QStringLiteral("07:05:09.042  read: x\n"));
        QCOMPARE(sandbox_diag_header(at, false, std::nullopt),
                 QStringLiteral("\n=== Kavrel 2026.087 — 2026-03-28 07:05:09 — sandboxed=False container=(unset) ===\n"));
        QCOMPARE(sandbox_diag_header(at, true, QStringLiteral("a\\b")),
                 QStringLiteral("\n=== Kavrel 2026.087 — 2026-03-28 07:05:09 — sandboxed=True container='a\\\\b' ===\n"));
    }
};

QTEST_GUILESS_MAIN(TestSandboxAccess)
#include "test_sandbox_access.moc"
