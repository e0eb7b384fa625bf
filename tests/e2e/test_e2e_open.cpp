// SPDX-License-Identifier: GPL-3.0-or-later
// A large file named on the command line or reopened from the last session, as a user meets it
// in the real binary: the window comes up at once, says the file is loading, and then holds the
// whole file, ready for typing.
#include "e2e_test.h"

#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cstdio>

namespace {

// Tamil and English lines, about `mib` MiB of UTF-8 ending in a line feed.
QByteArray large_text(int mib)
{
    const QByteArray line = QStringLiteral("தமிழ் நாடு is a state of India, பெரிய மாநிலம்.\n").toUtf8();
    return line.repeated(mib * 1048576 / line.size() + 1);
}

// Another program saves `bytes` as `path` the way sync clients do: a new file beside it, renamed
// over it in one step.
bool rename_over(const QString& path, const QByteArray& bytes)
{
    const QString temp = path + QStringLiteral(".sync-part");
    return write_bytes(temp, bytes) &&
           std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0;
}

} // namespace

class OpenEndToEndTest : public E2eTest {
    Q_OBJECT

private Q_SLOTS:
    void large_file_shows_loading_then_its_whole_text();
    void closing_while_a_large_file_loads_asks_nothing();
    void last_session_large_file_reopens_through_the_loading_state();
    void changes_made_by_another_program_are_never_overwritten();
};

void OpenEndToEndTest::large_file_shows_loading_then_its_whole_text()
{
    const QString path = home_file(QStringLiteral("large.txt"));
    const QByteArray bytes = large_text(30);
    QVERIFY(write_bytes(path, bytes));

    QProcess* app = launch({path});
    QVERIFY(wait_window(app, named(QStringLiteral("large.txt (loading…) - Kavrel")), kWindowTimeoutMs));
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("large.txt - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);

    // The editor takes input again, and a save writes back the whole file with the edit.
    QVERIFY(focus(*main));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+End")}));
    QVERIFY(type(*main, QStringLiteral("முடிவு")));
    QVERIFY(wait_window(app, named(QStringLiteral("large.txt* - Kavrel")), kStepTimeoutMs));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
    QTRY_COMPARE_WITH_TIMEOUT(file_bytes(path).size(), bytes.size() + QStringLiteral("முடிவு").toUtf8().size(),
                              kStepTimeoutMs);
    QCOMPARE(file_bytes(path), bytes + QStringLiteral("முடிவு").toUtf8());

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

void OpenEndToEndTest::closing_while_a_large_file_loads_asks_nothing()
{
    const QString path = home_file(QStringLiteral("large.txt"));
    QVERIFY(write_bytes(path, large_text(40)));

    const QString earlier = home_file(QStringLiteral("earlier.txt"));
    QVERIFY(write_bytes(earlier, "earlier\n"));
    QVERIFY(write_bytes(settings_path(), QJsonDocument(QJsonObject{{"last_opened_file", earlier}}).toJson()));

    QProcess* app = launch({path});
    std::optional<XWindow> main =
        wait_window(app, named(QStringLiteral("large.txt (loading…) - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
    QVERIFY(windows_of(app).isEmpty());
    // The file that never came in is not remembered in place of the one before it.
    QCOMPARE(json_object(settings_path()).value(u"last_opened_file").toString(), earlier);
}

void OpenEndToEndTest::last_session_large_file_reopens_through_the_loading_state()
{
    const QString path = home_file(QStringLiteral("large.txt"));
    const QByteArray bytes = large_text(30);
    QVERIFY(write_bytes(path, bytes));
    QVERIFY(write_bytes(settings_path(), QJsonDocument(QJsonObject{{"last_opened_file", path}}).toJson()));

    QProcess* app = launch({});
    QVERIFY(wait_window(app, named(QStringLiteral("large.txt (loading…) - Kavrel")), kWindowTimeoutMs));
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("large.txt - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
    QCOMPARE(file_bytes(path), bytes);
    QCOMPARE(json_object(settings_path()).value(u"last_opened_file").toString(), path);
}


// A sync client replaces the open file: the unmodified window takes its text (typing then goes on
// from there); once the writer has typed, another replacement only raises the bar, and a save
// answered with Cancel leaves the other program's text on disk.
void OpenEndToEndTest::changes_made_by_another_program_are_never_overwritten()
{
    const QString path = home_file(QStringLiteral("doc.txt"));
    QVERIFY(write_bytes(path, "first line\n"));
    QProcess* app = launch({path});
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("doc.txt - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(focus(*main));

    const QByteArray theirs = QStringLiteral("தமிழ் from the laptop\n").toUtf8();
    QVERIFY(rename_over(path, theirs));
    const QString log = program_dir() + QStringLiteral("/kavrel_autosave_%1.log")
                                            .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QVERIFY(wait_until([&] { return file_bytes(log).contains("RELOADED: changed by another program."); },
                       kStepTimeoutMs));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+End")}));
    QVERIFY(type(*main, QStringLiteral("முடிவு")));
    QVERIFY(wait_window(app, named(QStringLiteral("doc.txt* - Kavrel")), kStepTimeoutMs));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
    QVERIFY(wait_window(app, named(QStringLiteral("doc.txt - Kavrel")), kStepTimeoutMs));
    QCOMPARE(QString::fromUtf8(file_bytes(path)), QStringLiteral("தமிழ் from the laptop\nமுடிவு"));

    QVERIFY(type(*main, QStringLiteral(" நான்")));
    QVERIFY(wait_window(app, named(QStringLiteral("doc.txt* - Kavrel")), kStepTimeoutMs));
    QVERIFY(rename_over(path, "their second version\n"));
    QVERIFY(wait_window(app, named(QStringLiteral("doc.txt* (changed on disk) - Kavrel")), kStepTimeoutMs));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
    std::optional<XWindow> asked = wait_window(app, named(QStringLiteral("Changed on Disk")), kStepTimeoutMs);
    QVERIFY(asked);
    QVERIFY(focus(*asked));
    QVERIFY(keys(*asked, {QStringLiteral("Escape")}));
    QVERIFY(wait_gone(app, named(QStringLiteral("Changed on Disk"))));
    QCOMPARE(file_bytes(path), QByteArray("their second version\n"));
    QVERIFY(wait_window(app, named(QStringLiteral("doc.txt* (changed on disk) - Kavrel")), kStepTimeoutMs));
}

QTEST_MAIN(OpenEndToEndTest)
#include "test_e2e_open.moc"
