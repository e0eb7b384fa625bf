// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/test_files.h"
#include "documents/atomic_write.h"
#include "documents/decoding.h"
#include "documents/left_temporaries.h"
#include "platform/file_error.h"
#include "platform/file_replace.h"
#include "platform/regular_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>
#include <thread>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace kavrel;
using kavrel::test::read_bytes;
using kavrel::test::write_bytes;

namespace {

// Checks the atomic writer, which encodes text as UTF-8 with native line ends, writes it into a
// temporary file beside the target (named from the target's name, the process id and six hex
// digits, ending in ".tmp~"), asks an optional veto callback, and only then puts the temporary
// file in the target's place. Failure paths are driven by swapping single steps of
// AtomicWriteSteps (`replace`, `write_new_synced`) for throwing or refusing ones, and every case
// ends by listing the folder to prove that no temporary file stays behind. Further cases cover the
// length cap on temporary names, kept permission bits, writing through symbolic links,
// replace_owned_file, cleanup of temporaries whose writer process has ended, and two threads
// racing on one target. The helper `entries` lists every name in a folder, hidden and system ones
// included, sorted by name. The helper `native` turns LF-only expected bytes into what this
// platform writes.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Expected bytes are written with LF only; when the native newline is CRLF, each "\n" becomes
// "\r\n" (for example "a\nb" becomes "a\r\nb"), and elsewhere the bytes pass through unchanged.
QByteArray native(QByteArray lf_bytes)
{
    if (native_newline() == u"CRLF")
        lf_bytes.replace("\n", "\r\n");
    return lf_bytes;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in `_data` supplies the rows that the
// slot of the same name without the suffix fetches with QFETCH.
class TestAtomicWrite : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stores_utf8_with_native_line_ends_data();
    void stores_utf8_with_native_line_ends();
    void temp_name_has_pid_and_six_hex_digits();
    void temp_name_stays_within_file_name_limit();
    void creates_missing_folders();
    void replaces_existing_target_without_leftovers();
    void temp_file_is_complete_and_beside_target_before_commit();
    void veto_leaves_target_and_folder_untouched();
    void throwing_veto_is_passed_on_and_cleans_up();
    void failures_that_hold_for_root_data();
    void failures_that_hold_for_root();
    void failed_replace_keeps_old_target_and_passes_error_on();
    void failed_write_removes_partial_temp_file();
    void taken_temp_name_is_never_reused();
    void permission_refusal_is_reported_as_denied();
    void keeps_permission_bits_of_replaced_file();
    void writes_through_symbolic_link();
    void owned_file_replaces_what_stands_at_its_path_data();
    void owned_file_replaces_what_stands_at_its_path();
    void removes_temporaries_left_by_writers_that_no_longer_run();
    void concurrent_writers_leave_one_whole_file();
};

void TestAtomicWrite::stores_utf8_with_native_line_ends_data()
{
    QTest::addColumn<QString>("text");
    // The expected bytes are given in LF form and converted with native() inside the test, so the
    // same rows hold on either line-end convention.
    QTest::addColumn<QByteArray>("lf_bytes");

    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("ascii lines") << QStringLiteral("one\ntwo\n") << QByteArray("one\ntwo\n");
    QTest::newRow("tamil") << QStringLiteral("வணக்கம் உலகம்\nநன்றி") << QByteArray("வணக்கம் உலகம்\nநன்றி");
    // U+00A0 must stay its own two-byte UTF-8 sequence C2 A0 and must not be folded into a plain
    // space.
    QTest::newRow("no-break space kept") << QStringLiteral("a\u00A0b") << QByteArray("a\xC2\xA0" "b");
    // U+1F600 is a surrogate pair inside QString and must come out as one four-byte UTF-8
    // sequence, not as two encoded halves.
    QTest::newRow("astral") << QStringLiteral("\U0001F600\n") << QByteArray("\xF0\x9F\x98\x80\n");
    QTest::newRow("no byte-order mark added") << QStringLiteral("x") << QByteArray("x");
}

void TestAtomicWrite::stores_utf8_with_native_line_ends()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, lf_bytes);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("doc.txt"));
    // The file and encode_text_for_disk are compared against the same bytes, so the writer stores
    // exactly what that encoder produces.
    QVERIFY(atomic_write_text(target, text));
    QCOMPARE(read_bytes(target), native(lf_bytes));
    QCOMPARE(encode_text_for_disk(text), native(lf_bytes));
}

void TestAtomicWrite::temp_name_has_pid_and_six_hex_digits()
{
    QCOMPARE(atomic_temp_name(QStringLiteral("notes.txt"), 4242, 0xABCu), QStringLiteral("notes.txt.4242.000abc.tmp~"));
    QCOMPARE(atomic_temp_name(QStringLiteral("a"), 1, 0xFFFFFFu), QStringLiteral("a.1.ffffff.tmp~"));
    // Only the low 24 bits are used.
    QCOMPARE(atomic_temp_name(QStringLiteral("a"), 1, 0x1000001u), QStringLiteral("a.1.000001.tmp~"));
}

void TestAtomicWrite::temp_name_stays_within_file_name_limit()
{
    // 80 Tamil letters are 240 bytes: the file fits, the file plus the suffix would not.
    const QString name = QString(80, QChar(0x0BA4));
    // In UTF-8 each U+0BA4 takes 3 bytes, so the name is 240 bytes, and the suffix
    // ".123456.000001.tmp~" adds 19 more for 259, which is over 255; only 236 bytes of name fit,
    // that is 78 letters.
    const QString temp = atomic_temp_name(name, 123456, 1);
    QVERIFY(temp.endsWith(QStringLiteral(".123456.000001.tmp~")));
    QVERIFY(temp.toUtf8().size() <= 255);
    // Dropping the 19-character suffix must leave a prefix of the original name, so shortening
    // cuts letters from the end only and never alters the suffix.
    QVERIFY(name.startsWith(temp.chopped(19)));

    // A surrogate pair is never split.
    const QString astral = QString::fromUcs4(std::u32string(70, U'\U0001F600').c_str());
    // 70 copies of U+1F600 are 280 UTF-8 bytes, already too long alone; with the 14-character
    // suffix ".1.000001.tmp~" just 241 bytes remain, room for 60 whole characters of 4 bytes each.
    const QString cut = atomic_temp_name(astral, 1, 1);
    QVERIFY(cut.toUtf8().size() <= 255);
    QVERIFY(cut.endsWith(QStringLiteral(".1.000001.tmp~")));
    // If the cut landed between the two halves of a pair, the last kept UTF-16 unit would be a
    // high surrogate.
    QVERIFY(!cut.chopped(14).back().isHighSurrogate());
    QVERIFY(astral.startsWith(cut.chopped(14)));

    // Really create one: the write succeeds where a naive temp name would be refused.
    QTemporaryDir dir;
    const QString target = dir.filePath(name);
    // The 240-byte target name is within the usual 255-byte limit, while an uncut 259-byte
    // temporary name would be refused.
    QVERIFY(atomic_write_text(target, QStringLiteral("x")));
    QCOMPARE(read_bytes(target), QByteArray("x"));
}

void TestAtomicWrite::creates_missing_folders()
{
    QTemporaryDir dir;
    // Three folder levels are missing and must be made before the temporary file can be created
    // next to the target.
    const QString target = dir.filePath(QStringLiteral("a/b/c/doc.txt"));
    QVERIFY(atomic_write_text(target, QStringLiteral("deep")));
    QCOMPARE(read_bytes(target), QByteArray("deep"));
    QCOMPARE(entries(dir.filePath(QStringLiteral("a/b/c"))), QStringList{QStringLiteral("doc.txt")});
}

void TestAtomicWrite::replaces_existing_target_without_leftovers()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("doc.txt"));
    // The old content is much longer than the new one, so any bytes of it left over would show in
    // the comparison below.
    write_bytes(target, QByteArray(10000, 'o'));
    QVERIFY(atomic_write_text(target, QStringLiteral("short")));
    QCOMPARE(read_bytes(target), QByteArray("short"));
    QVERIFY(atomic_write_text(target, QStringLiteral("again")));
    QCOMPARE(read_bytes(target), QByteArray("again"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("doc.txt")});
}

void TestAtomicWrite::temp_file_is_complete_and_beside_target_before_commit()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("doc.txt"));
    write_bytes(target, "old");
    const QString text = QStringLiteral("line one\nவரி இரண்டு\n");
    // The process id in the expected name is this test's own, since the temporary file is made by
    // this process.
    const QRegularExpression temp_pattern(QStringLiteral("^doc\\.txt\\.%1\\.[0-9a-f]{6}\\.tmp~$")
                                              .arg(QCoreApplication::applicationPid()));

    int calls = 0;
    QStringList seen;
    QByteArray temp_bytes;
    QByteArray target_bytes;
    // The veto runs after the temporary file is fully written and before it replaces the target,
    // so here it captures the folder and both files at that exact moment.
    const bool written = atomic_write_text(target, text, [&] {
        ++calls;
        seen = entries(dir.path());
        // With the target taken out, `seen` holds only what the writer added, which must be
        // exactly one temporary file.
        seen.removeOne(QStringLiteral("doc.txt"));
        if (seen.size() == 1)
            temp_bytes = read_bytes(dir.filePath(seen.first()));
        target_bytes = read_bytes(target);
        return true;
    });
    QVERIFY(written);
    QCOMPARE(calls, 1);
    QCOMPARE(seen.size(), 1);
    QVERIFY2(temp_pattern.match(seen.first()).hasMatch(), qPrintable(seen.first()));
    QCOMPARE(temp_bytes, encode_text_for_disk(text));
    // When the veto ran, the target still held its old bytes while the temporary file already held
    // the full new text.
    QCOMPARE(target_bytes, QByteArray("old"));
    QCOMPARE(read_bytes(target), encode_text_for_disk(text));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("doc.txt")});
}

void TestAtomicWrite::veto_leaves_target_and_folder_untouched()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("doc.txt"));
    write_bytes(target, "old content");
    // A veto returning false makes the write return false without throwing, and the temporary file
    // is removed.
    QVERIFY(!atomic_write_text(target, QStringLiteral("new"), [] { return false; }));
    QCOMPARE(read_bytes(target), QByteArray("old content"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("doc.txt")});

    // A vetoed first write creates nothing.
    const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
    QVERIFY(!atomic_write_text(fresh, QStringLiteral("new"), [] { return false; }));
    QVERIFY(!QFileInfo::exists(fresh));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("doc.txt")});
}

void TestAtomicWrite::throwing_veto_is_passed_on_and_cleans_up()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("doc.txt"));
    write_bytes(target, "old");
    bool caught = false;
    try {
        // An exception thrown by the veto leaves the writer unchanged (its message checked below),
        // and the temporary file is still removed on the way out.
        atomic_write_text(target, QStringLiteral("new"), []() -> bool { throw std::runtime_error("veto broke"); });
    } catch (const std::runtime_error& error) {
        caught = QByteArray(error.what()) == "veto broke";
    }
    QVERIFY(caught);
    QCOMPARE(read_bytes(target), QByteArray("old"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("doc.txt")});
}

// Each case fails for a reason that permission bits cannot lift, so it holds even when the tests
// run as root.
void TestAtomicWrite::failures_that_hold_for_root_data()
{
    QTest::addColumn<QString>("case_name");
    QTest::newRow("parent is a regular file") << QStringLiteral("parent-file");
    QTest::newRow("target is a folder") << QStringLiteral("target-folder");
    QTest::newRow("proc path") << QStringLiteral("proc");
}

void TestAtomicWrite::failures_that_hold_for_root()
{
    QFETCH(QString, case_name);
    QTemporaryDir dir;
    QString target;
    if (case_name == u"parent-file") {
        write_bytes(dir.filePath(QStringLiteral("plain")), "I am a file");
        // The parent path is a regular file, so no folder, and no file inside one, can be made
        // there.
        target = dir.filePath(QStringLiteral("plain/doc.txt"));
    } else if (case_name == u"target-folder") {
        target = dir.filePath(QStringLiteral("doc.txt"));
        // The target is a folder with contents, which a regular file cannot replace.
        QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
    } else {
        if (!QFileInfo(QStringLiteral("/proc/self")).isDir())
            QSKIP("no /proc here");
        // New entries cannot be made under /proc/self, so creating the missing folder fails.
        target = QStringLiteral("/proc/self/kavrel-no-such/doc.txt");
    }
    const QStringList before = entries(dir.path());

    bool thrown = false;
    try {
        atomic_write_text(target, QStringLiteral("text"));
    } catch (const FileError& error) {
        thrown = true;
        QVERIFY(!error.message().isEmpty());
        // None of these is reported as a permission refusal; all three come back as Kind::Other.
        QCOMPARE(error.kind(), FileError::Kind::Other);
    }
    QVERIFY(thrown);
    // The failed write added nothing, not even a temporary file, to the test folder.
    QCOMPARE(entries(dir.path()), before);
    if (case_name == u"parent-file")
        QCOMPARE(read_bytes(dir.filePath(QStringLiteral("plain"))), QByteArray("I am a file"));
    if (case_name == u"target-folder")
        QVERIFY(QFileInfo(target + QStringLiteral("/inside")).isDir());
}

void TestAtomicWrite::failed_replace_keeps_old_target_and_passes_error_on()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("doc.txt"));
    write_bytes(target, "old");
    AtomicWriteSteps steps;
    // The replace step is swapped for one that always refuses; `to` is the path being replaced, so
    // the error carrying the target's path proves the step was called with the target.
    steps.replace = [](const QString&, const QString& to) {
        throw FileError(FileError::Kind::PermissionDenied, QStringLiteral("Permission denied: ") + to, to);
    };
    bool denied = false;
    try {
        atomic_write_bytes(target, "new", {}, steps);
    } catch (const FileError& error) {
        denied = error.is_permission_denied() && error.path() == target;
    }
    QVERIFY(denied);
    QCOMPARE(read_bytes(target), QByteArray("old"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("doc.txt")});
}

void TestAtomicWrite::failed_write_removes_partial_temp_file()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("doc.txt"));
    write_bytes(target, "old");
    AtomicWriteSteps steps;
    // The swapped step creates the temporary file, writes half of the bytes and throws, as a full
    // disk would; the writer must delete that partial file.
    steps.write_new_synced = [](const QString& path, QByteArrayView bytes, const QString&) -> bool {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("could not create %s", qPrintable(path));
        f.write(bytes.first(bytes.size() / 2).toByteArray());
        throw FileError(FileError::Kind::Other, QStringLiteral("No space left on device"), path);
    };
    QVERIFY_THROWS_EXCEPTION(FileError, atomic_write_bytes(target, "new content", {}, steps));
    QCOMPARE(read_bytes(target), QByteArray("old"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("doc.txt")});
}

void TestAtomicWrite::taken_temp_name_is_never_reused()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("doc.txt"));
    QStringList tried;
    AtomicWriteSteps steps;
    // Returning false means the name is held by another writer; the first two attempts are
    // refused, and the third writes for real.
    steps.write_new_synced = [&](const QString& path, QByteArrayView bytes, const QString& from) {
        tried << path;
        if (tried.size() < 3)
            return false; // another writer holds that name
        return write_new_file_synced(path, bytes, from);
    };
    QVERIFY(atomic_write_bytes(target, "text", {}, steps));
    QCOMPARE(tried.size(), 3);
    // All three attempted paths differ, so a refused name is never tried a second time.
    QCOMPARE(QSet<QString>(tried.begin(), tried.end()).size(), 3);
    QCOMPARE(read_bytes(target), QByteArray("text"));

    // When no free name turns up, the write fails without touching anything.
    write_bytes(target, "old");
    // With every name refused, the writer gives up with a FileError rather than trying without
    // end.
    steps.write_new_synced = [](const QString&, QByteArrayView, const QString&) { return false; };
    QVERIFY_THROWS_EXCEPTION(FileError, atomic_write_bytes(target, "new", {}, steps));
    QCOMPARE(read_bytes(target), QByteArray("old"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("doc.txt")});
}

void TestAtomicWrite::permission_refusal_is_reported_as_denied()
{
    // sysfs refuses to create files even for root, with "Permission denied".
    if (!QFileInfo(QStringLiteral("/sys/kernel")).isDir())
        QSKIP("no sysfs here");
    // The process id keeps the name from matching a leftover of another test run.
    const QString target = QStringLiteral("/sys/kavrel-test-%1.txt").arg(QCoreApplication::applicationPid());
    try {
        atomic_write_text(target, QStringLiteral("text"));
    } catch (const FileError& error) {
        // Some systems refuse here with another reason; then the check on the message would not
        // apply, so the test is skipped.
        if (!error.is_permission_denied())
            QSKIP(qPrintable(QStringLiteral("this system refuses with another reason: ") + error.message()));
        QVERIFY2(error.message().contains(QStringLiteral("Permission denied")), qPrintable(error.message()));
        QVERIFY(!QFileInfo::exists(target));
        return;
    }
    // If the write went through, the stray file is removed before the test is failed.
    QFile::remove(target);
    QFAIL("a file was created in /sys");
}

void TestAtomicWrite::keeps_permission_bits_of_replaced_file()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("private.txt"));
    write_bytes(target, "secret");
    // On Unix these flags give read and write to the owner only, which differs from the mode a
    // newly created file usually gets.
    const QFile::Permissions owner_only = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    QVERIFY(QFile::setPermissions(target, owner_only));
    QVERIFY(atomic_write_text(target, QStringLiteral("still secret")));
    QCOMPARE(read_bytes(target), QByteArray("still secret"));
    // The new file takes the permission bits of the file it replaced, so a private file stays
    // private after a save.
    QCOMPARE(QFile::permissions(target), owner_only);
}

void TestAtomicWrite::writes_through_symbolic_link()
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real/doc.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    write_bytes(real, "old");
    // The link sits at the top of the test folder and points into the subfolder "real".
    QVERIFY(QFile::link(real, link));
    QVERIFY(atomic_write_text(link, QStringLiteral("new")));
    QVERIFY(QFileInfo(link).isSymbolicLink());
    QCOMPARE(read_bytes(real), QByteArray("new"));
    // The temporary file was made next to the real file, inside "real", and removed afterwards, so
    // that folder holds only doc.txt.
    QCOMPARE(entries(dir.filePath(QStringLiteral("real"))), QStringList{QStringLiteral("doc.txt")});
    // The link itself is kept as a link rather than being replaced by a regular file.
    QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("link.txt"), QStringLiteral("real")}));
}

void TestAtomicWrite::owned_file_replaces_what_stands_at_its_path_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("link to the writer's file") << "link";
    QTest::newRow("dangling link") << "dangling";
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("device") << "device";
    QTest::newRow("regular file") << "regular";
}

void TestAtomicWrite::owned_file_replaces_what_stands_at_its_path()
{
    QFETCH(QString, planted);
    QTemporaryDir dir;
    // A file outside the data folder; a writer following a planted link would overwrite it.
    const QString victim = dir.filePath(QStringLiteral("novel.txt"));
    write_bytes(victim, "chapter one");
    const QString target = dir.filePath(QStringLiteral("data/writer_mode.json"));
    QDir().mkpath(QFileInfo(target).path());
    const QByteArray native_target = QFile::encodeName(target);
    if (planted == u"link")
        QVERIFY(QFile::link(victim, target));
    else if (planted == u"dangling")
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), target));
    else if (planted == u"fifo")
        QCOMPARE(::mkfifo(native_target.constData(), 0600), 0);
    else if (planted == u"device") // the null device's numbers, made in our own folder
        QCOMPARE(::mknod(native_target.constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
    else
        write_bytes(target, "old");

    // replace_owned_file puts a new regular file in place of whatever is at the path instead of
    // writing through it.
    QVERIFY(replace_owned_file(target, "{}"));
    // The path now holds a regular file of its own with the new bytes; nothing went through it.
    QCOMPARE(regular_file_status(target, FinalLink::Refuse), RegularFileStatus::Ok);
    QCOMPARE(read_bytes(target), QByteArray("{}"));
    QCOMPARE(read_bytes(victim), QByteArray("chapter one"));
    // The dangling link was not followed, so its missing target was never created.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nowhere"))));
    QCOMPARE(entries(QFileInfo(target).path()), QStringList{QStringLiteral("writer_mode.json")});
}

void TestAtomicWrite::removes_temporaries_left_by_writers_that_no_longer_run()
{
    // A process that has come and gone: its id no longer runs (the system hands ids out in turn,
    // so it is not taken again within this test).
    QProcess gone;
    gone.start(QStringLiteral("true"), QStringList());
    QVERIFY(gone.waitForStarted());
    // The id is read while the child is running, before it has finished.
    const qint64 dead = gone.processId();
    QVERIFY(gone.waitForFinished());
    QVERIFY(dead > 0);
    const qint64 live = QCoreApplication::applicationPid();

    QTemporaryDir dir;
    const auto at = [&](const QString& name) { return dir.filePath(name); };
    const QString target = at(QStringLiteral("big.txt"));
    write_bytes(target, "old");
    // The name is 254 characters, so its temporary names must be shortened like the ones checked
    // earlier.
    const QString long_name = QString(250, QLatin1Char('n')) + QStringLiteral(".txt");
    write_bytes(at(long_name), "old");

    const QString left = atomic_temp_name(QStringLiteral("big.txt"), dead, 0x3fa9c1);
    const QString left_long = atomic_temp_name(long_name, dead, 0x00000a);
    // Each kept name differs from a removable one in exactly one way: a running pid, another
    // file's base name, uppercase hex, five digits, no trailing "~", a non-digit before the pid,
    // or pid 0.
    const QStringList kept{
        atomic_temp_name(QStringLiteral("big.txt"), live, 0x3fa9c1),   // a write of ours may be under way
        atomic_temp_name(QStringLiteral("other.txt"), dead, 0x3fa9c1), // another file's
        QStringLiteral("big.txt.%1.3FA9C1.tmp~").arg(dead),            // not the name we draw
        QStringLiteral("big.txt.%1.3fa9c.tmp~").arg(dead),
        QStringLiteral("big.txt.%1.3fa9c1.tmp").arg(dead),
        QStringLiteral("big.txt.x%1.3fa9c1.tmp~").arg(dead),
        QStringLiteral("big.txt.0.3fa9c1.tmp~"),
    };
    for (const QString& name : kept + QStringList{left, left_long})
        write_bytes(at(name), "half a save");
    // The right shape, but a link (to a file of the test's own) and a folder: never ours to remove.
    const QString as_link = atomic_temp_name(QStringLiteral("big.txt"), dead, 0x111111);
    const QString as_folder = atomic_temp_name(QStringLiteral("big.txt"), dead, 0x222222);
    QVERIFY(QFile::link(at(QStringLiteral("big.txt")), at(as_link)));
    QVERIFY(QDir(dir.path()).mkdir(as_folder));

    // Only `left` counts: the long-named leftover belongs to another target, and the link and the
    // folder are left alone because they are not regular files.
    QCOMPARE(remove_left_temporaries(target), 1);
    QVERIFY(!QFileInfo::exists(at(left)));
    for (const QString& name : kept)
        QVERIFY2(QFileInfo::exists(at(name)), qPrintable(name));
    QVERIFY(QFileInfo(at(as_link)).isSymbolicLink());
    QVERIFY(QFileInfo(at(as_folder)).isDir());
    QCOMPARE(read_bytes(target), QByteArray("old"));

    // A save of the long-named file clears its own leftover (its name shortened the same way).
    QVERIFY(QFileInfo::exists(at(left_long)));
    // Saving the long-named file removes its own leftover during the save, which shows the cleanup
    // matches the shortened name.
    QVERIFY(atomic_write_text(at(long_name), QStringLiteral("new")));
    QVERIFY(!QFileInfo::exists(at(left_long)));
    QCOMPARE(read_bytes(at(long_name)), native("new"));
    for (const QString& name : kept)
        QVERIFY2(QFileInfo::exists(at(name)), qPrintable(name));

    // Whether a process runs is the answer given, nothing else.
    write_bytes(at(left), "half a save");
    // The predicate says whether a pid is running; if every pid counts as running, nothing is
    // removed.
    QCOMPARE(remove_left_temporaries(target, [](qint64) { return true; }), 0);
    // Here only `dead` counts as running, so the temporary file of this process is removed
    // instead; the count of 1 also shows that the pid-0 name still never qualifies, even though
    // the predicate would call pid 0 not running.
    QCOMPARE(remove_left_temporaries(target, [&](qint64 pid) { return pid == dead; }), 1);
    QVERIFY(!QFileInfo::exists(at(kept.first())));
    QVERIFY(QFileInfo::exists(at(left)));
}

void TestAtomicWrite::concurrent_writers_leave_one_whole_file()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("doc.txt"));
    // Each thread writes 60 times, with lengths running from 20000 to 20059 and one letter per
    // thread.
    constexpr int writes = 60;
    constexpr int size = 20000;
    auto writer = [&](char letter) {
        for (int i = 0; i < writes; ++i)
            atomic_write_text(target, QString(size + i, QLatin1Char(letter)));
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();

    const QByteArray bytes = read_bytes(target);
    // A length within that range means the file holds one whole write.
    QVERIFY(bytes.size() >= size && bytes.size() < size + writes);
    // Every byte equals the first, so the file holds one thread's content without any mixing of
    // the two.
    QVERIFY(bytes.count(bytes.at(0)) == bytes.size());
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("doc.txt")});
}

// The tests need no GUI, so a plain core application hosts them.
QTEST_GUILESS_MAIN(TestAtomicWrite)
#include "test_atomic_write.moc"
