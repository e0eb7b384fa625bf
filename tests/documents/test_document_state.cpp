// SPDX-License-Identifier: GPL-3.0-or-later
// The open document's own state without a window: path forms, source format, lock and save
// generation.
#include "documents/decoding.h"
#include "documents/disk_snapshot.h"
#include "documents/document_loader.h"
#include "documents/document_state.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

namespace {

// What opening `path` remembers about it.
kavrel::DiskSnapshot snapshot_of_open(const QString& path)
{
    auto loaded = kavrel::load_text_document({path, QDir::homePath(), QDir::currentPath(), false});
    if (!std::holds_alternative<kavrel::LoadedDocument>(loaded))
        qFatal("could not open %s", qPrintable(path));
    return std::get<kavrel::LoadedDocument>(loaded).disk;
}

// Sets the modification time of `path` to `when` exactly, as a sync client that keeps times does.
void set_modified_time(const QString& path, const struct timespec& when)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, when};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        qFatal("could not set the time of %s", qPrintable(path));
}

struct timespec modified_time(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        qFatal("could not stat %s", qPrintable(path));
    return st.st_mtim;
}

// Moves `source` over `target` in one step, as editors and sync clients save.
void rename_over(const QString& source, const QString& target)
{
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
        qFatal("could not rename %s", qPrintable(source));
}

} // namespace

Q_DECLARE_METATYPE(kavrel::DiskChange)

using namespace kavrel;

class TestDocumentState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A file's format is described and its conversions announced until a save rewrites it;
    // going untitled forgets path, grant, format and lock in one step.
    void format_path_and_lock_reset_together()
    {
        QTemporaryDir home;
        DocumentState document(home.path());
        QVERIFY(document._holds_document_lock()); // untitled: nothing to own
        QVERIFY(document._describe_source_format().startsWith(QLatin1String("New document")));

        const QString path = QDir(home.path()).filePath(QStringLiteral("notes.txt"));
        document.set_path(path, QStringLiteral("granted/notes.txt"));
        document.set_source_format({QStringLiteral("utf-16"), true, QStringLiteral("CR")});
        QVERIFY(document._acquire_document_lock(path));
        QVERIFY(document.has_lock_file());
        QVERIFY(!document._pending_conversions().isEmpty());
        QCOMPARE(document._describe_source_format(), QStringLiteral("utf-16, with BOM, CR"));

        document.set_source_format(SourceFormat::as_saved());
        QVERIFY(document._pending_conversions().isEmpty());
        QCOMPARE(document.source_format().newline, native_newline());

        document.reset_to_untitled();
        QVERIFY(!document.current_path);
        QVERIFY(!document._grant_path);
        QCOMPARE(document.source_format(), SourceFormat{});
        QVERIFY(!document.has_lock_file());
        // The lock is free again: another owner gets it at once.
        QLockFile other(DocumentState::_document_lock_path(path, home.path()));
        QVERIFY(other.tryLock(0));
    }

    // Only the newest save may commit: every raise makes earlier generations stale.
    void save_generations()
    {
        DocumentState document(QDir::tempPath());
        const qint64 first = document.next_save_generation();
        QVERIFY(document.is_current_generation(first));
        const qint64 second = document.next_save_generation();
        QVERIFY(!document.is_current_generation(first));
        QVERIFY(document.is_current_generation(second));
        QCOMPARE(document.save_generation(), second);
    }
    // Whether the file at the document's path is still the one that was read: what other
    // programs do to it, and what each counts as. Every case starts from "doc.txt" as read.
    void disk_check_data()
    {
        using Change = std::function<void(const QString& doc, const QString& folder)>;
        QTest::addColumn<Change>("change");
        QTest::addColumn<DiskChange>("expected");

        QTest::newRow("same file") << Change([](const QString&, const QString&) {}) << DiskChange::Unchanged;
        QTest::newRow("same content, new time") << Change([](const QString& doc, const QString&) {
            set_modified_time(doc, {1000000000, 5});
        }) << DiskChange::Touched;
        // A rewrite in place that keeps the size and puts the old time back: only the
        // status-change time and then the bytes tell.
        QTest::newRow("new content, same size and time") << Change([](const QString& doc, const QString&) {
            const struct timespec before = modified_time(doc);
            QFile file(doc);
            if (!file.open(QIODevice::ReadWrite) || file.write("FIRST") != 5)
                qFatal("could not rewrite");
            file.close();
            set_modified_time(doc, before);
        }) << DiskChange::Changed;
        QTest::newRow("new inode, same bytes") << Change([](const QString& doc, const QString& folder) {
            test::write_bytes(folder + "/sync.tmp", "first version\n");
            rename_over(folder + "/sync.tmp", doc);
        }) << DiskChange::Changed;
        QTest::newRow("symlink to another file") << Change([](const QString& doc, const QString& folder) {
            test::write_bytes(folder + "/other.txt", "first version\n");
            QFile::remove(doc);
            if (!QFile::link(folder + "/other.txt", doc))
                qFatal("could not link");
        }) << DiskChange::Changed;
        QTest::newRow("directory") << Change([](const QString& doc, const QString&) {
            QFile::remove(doc);
            if (!QDir().mkdir(doc))
                qFatal("could not make the folder");
        }) << DiskChange::Changed;
        QTest::newRow("fifo") << Change([](const QString& doc, const QString&) {
            QFile::remove(doc);
            if (::mkfifo(QFile::encodeName(doc).constData(), 0600) != 0)
                qFatal("could not make the fifo");
        }) << DiskChange::Changed;
        QTest::newRow("deleted") << Change([](const QString& doc, const QString&) { QFile::remove(doc); })
                                 << DiskChange::Deleted;
        QTest::newRow("dangling symlink") << Change([](const QString& doc, const QString& folder) {
            QFile::remove(doc);
            if (!QFile::link(folder + "/nowhere.txt", doc))
                qFatal("could not link");
        }) << DiskChange::Deleted;
        QTest::newRow("recreated") << Change([](const QString& doc, const QString&) {
            QFile::remove(doc);
            test::write_bytes(doc, "other version\n");
        }) << DiskChange::Changed;
    }

    void disk_check()
    {
        QFETCH(std::function<void(const QString&, const QString&)>, change);
        QFETCH(DiskChange, expected);
        QTemporaryDir dir;
        const QString doc = dir.filePath("doc.txt");
        test::write_bytes(doc, "first version\n");
        const DiskSnapshot read = snapshot_of_open(doc);
        change(doc, dir.path());
        const DiskVerdict verdict = check_disk_snapshot(read, doc);
        QCOMPARE(verdict.change, expected);
        if (expected == DiskChange::Touched) {
            // Renewed, the stamp makes the next look cheap and calm again.
            const DiskSnapshot renewed{verdict.now, read.hash};
            QCOMPARE(check_disk_snapshot(renewed, doc).change, DiskChange::Unchanged);
        }
    }

    // A document opened through a link follows the file the link leads to; the link turning
    // to another file is a change.
    void disk_check_through_a_link()
    {
        QTemporaryDir dir;
        const QString real = dir.filePath("real.txt");
        const QString link = dir.filePath("doc.txt");
        test::write_bytes(real, "first version\n");
        QVERIFY(QFile::link(real, link));
        const DiskSnapshot read = snapshot_of_open(link);
        QVERIFY(read.stamp.via_link);
        QCOMPARE(check_disk_snapshot(read, link).change, DiskChange::Unchanged);

        test::write_bytes(dir.filePath("sync.tmp"), "second version\n");
        rename_over(dir.filePath("sync.tmp"), real);
        QCOMPARE(check_disk_snapshot(read, link).change, DiskChange::Changed);

        const DiskSnapshot again = snapshot_of_open(link);
        test::write_bytes(dir.filePath("elsewhere.txt"), "second version\n");
        QFile::remove(link);
        QVERIFY(QFile::link(dir.filePath("elsewhere.txt"), link));
        QCOMPARE(check_disk_snapshot(again, link).change, DiskChange::Changed);
    }

    // What a write leaves is what the next open reads: same stamp, same hash. A gate that
    // declines leaves the file and no temporary file behind, and a background write commits
    // only over the version it saw.
    void writes_are_remembered_as_read()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath("doc.txt");
        test::write_bytes(doc, "first version\n");

        const std::optional<DiskSnapshot> written = atomic_write_observed(doc, QStringLiteral("தமிழ் second\n"));
        QVERIFY(written);
        QCOMPARE(snapshot_of_open(doc), *written);
        QCOMPARE(check_disk_snapshot(*written, doc).change, DiskChange::Unchanged);

        const std::optional<DiskSnapshot> declined = atomic_write_observed(
            doc, QStringLiteral("never\n"), [](const std::function<DiskSnapshot()>&) { return std::nullopt; });
        QVERIFY(!declined);
        QCOMPARE(test::read_bytes(doc), QStringLiteral("தமிழ் second\n").toUtf8());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"doc.txt"});

        DocumentState state(dir.path());
        state.set_path(doc, doc);
        state.set_disk_snapshot(*written);
        test::write_bytes(dir.filePath("sync.tmp"), "from another program\n");
        rename_over(dir.filePath("sync.tmp"), doc);
        bool changed = false;
        const auto commit = [] {
            qFatal("wrote over a version it had not seen");
            return DiskSnapshot{};
        };
        QVERIFY(!state.write_if_unchanged(doc, written, commit, changed));
        QVERIFY(changed);
        QCOMPARE(test::read_bytes(doc), QByteArray("from another program\n"));
    }

};

QTEST_GUILESS_MAIN(TestDocumentState)
#include "test_document_state.moc"
