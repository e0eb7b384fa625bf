// SPDX-License-Identifier: GPL-3.0-or-later
// A UTF-8 file with unreadable bytes in the window: the warning, the title and notice, and the
// original bytes kept before anything writes over the file.
#include "app/notepad.h"
#include "documents/autosave_files.h"
#include "documents/damaged_text.h"
#include "editor/code_editor.h"
#include "platform/app_data.h"
#include "support/test_files.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QStatusBar>
#include <QTest>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// «தமிழ் நாடு hello» cut after 20 bytes: the first 19 are whole characters, the 20th starts one.
QByteArray cut_tamil()
{
    return QStringLiteral("தமிழ் நாடு hello").toUtf8().left(20);
}

const QString kShown = QStringLiteral("தமிழ் ந") + QChar(0xFFFD);

// The damaged originals kept in the window's app data folder.
QStringList kept_originals(const WindowFixture& f)
{
    return QDir(app_data_dir(f.home.path(), false))
        .entryList({QStringLiteral("damaged-*")}, QDir::Files, QDir::Name);
}

// Opens the cut file in the fixture's window and types `typed` at its end; the file's path.
QString open_cut_and_type(WindowFixture& f, const QString& typed)
{
    Notepad& w = *f.window;
    const QString path = f.write_file(QStringLiteral("cut.txt"), cut_tamil());
    if (!NotepadProbe(w)._open_file_path(path))
        return QString();
    w.editor->moveCursor(QTextCursor::End);
    w.editor->insertPlainText(typed);
    return path;
}

} // namespace

class TestDamagedText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opening_warns_and_shows_the_replacement()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const QString path = f.write_file(QStringLiteral("cut.txt"), cut_tamil());
        QVERIFY(NotepadProbe(w)._open_file_path(path));

        QCOMPARE(w.editor->documentText(), kShown);
        QCOMPARE(f.prompts->records().size(), 1);
        QCOMPARE(f.prompts->last().kind, QStringLiteral("warning"));
        QCOMPARE(f.prompts->last().title, QStringLiteral("Damaged Text"));
        QCOMPARE(f.prompts->last().text,
                 QStringLiteral("1 byte of \"cut.txt\" could not be read as UTF-8 and is shown as \uFFFD. The first "
                                "is at line 1, column 8.\n\nSaving will replace them. Before the first save, Kavrel "
                                "keeps the original file, untouched, in:\n")
                     + QDir::toNativeSeparators(app_data_dir(f.home.path(), false)));
        QCOMPARE(w.windowTitle(), QStringLiteral("cut.txt (saving replaces unreadable bytes) - Kavrel"));
        QCOMPARE(w.statusBar()->currentMessage(),
                 QStringLiteral("Note: saving this file will convert it — 1 unreadable byte → U+FFFD"));
        QVERIFY(kept_originals(f).isEmpty()); // nothing is written before a save
    }

    // The first save keeps the original bytes untouched; later saves keep nothing more.
    void first_save_keeps_the_original()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const QString path = open_cut_and_type(f, QStringLiteral("ாடு"));
        QVERIFY(!path.isEmpty());
        QVERIFY(w.save_file());

        QCOMPARE(read_bytes(path), (kShown + QStringLiteral("ாடு")).toUtf8());
        const QStringList kept = kept_originals(f);
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept.first().startsWith(QLatin1String("damaged-cut-")) && kept.first().endsWith(QLatin1String(".txt")));
        QCOMPARE(read_bytes(QDir(app_data_dir(f.home.path(), false)).filePath(kept.first())), cut_tamil());
        QCOMPARE(w.windowTitle(), QStringLiteral("cut.txt - Kavrel"));

        w.editor->insertPlainText(QStringLiteral(" again"));
        QVERIFY(w.save_file());
        QCOMPARE(kept_originals(f).size(), 1);
    }

    void autosave_keeps_the_original_too()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const QString path = open_cut_and_type(f, QStringLiteral("x"));
        QVERIFY(!path.isEmpty());
        NotepadProbe(w).autosaver()._autosave();
        QTRY_COMPARE(read_bytes(path), (kShown + QStringLiteral("x")).toUtf8());
        QCOMPARE(kept_originals(f).size(), 1);
        QTRY_COMPARE(w.windowTitle(), QStringLiteral("cut.txt - Kavrel"));
    }

    // Where the original cannot be kept, the file is not written over: the save fails.
    void no_save_over_an_original_that_cannot_be_kept()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const QString path = f.write_file(QStringLiteral("cut.txt"), cut_tamil());
        QVERIFY(NotepadProbe(w)._open_file_path(path));
        // The app data folder is a file now: nothing can be kept in it.
        const QString folder = app_data_dir(f.home.path(), false);
        QVERIFY(QDir(folder).removeRecursively());
        write_bytes(folder, "in the way");

        w.editor->insertPlainText(QStringLiteral("x"));
        f.prompts->answer_button(StandardButton::Close);
        QVERIFY(!w.save_file());
        QCOMPARE(f.prompts->last().title, QStringLiteral("Save Failed"));
        QCOMPARE(read_bytes(path), cut_tamil());
        QVERIFY(w.editor->document()->isModified());
    }
};

QTEST_MAIN(TestDamagedText)
#include "test_damaged_text.moc"
