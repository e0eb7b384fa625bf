// SPDX-License-Identifier: GPL-3.0-or-later
// The open document's own state without a window: path forms, source format, lock and save
// generation.
#include "documents/decoding.h"
#include "documents/document_state.h"

#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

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
};

QTEST_GUILESS_MAIN(TestDocumentState)
#include "test_document_state.moc"
