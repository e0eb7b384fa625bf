// SPDX-License-Identifier: GPL-3.0-or-later
// The window inside the macOS App Sandbox, whose answer is forced here: the user's file is read
// through its exact string and written in place by saves and autosaves (the same file, no
// temporary sibling), each write leaves its record in the autosave log, and Open and Save As
// start in the real Documents folder, never in a container.
#include "app/notepad.h"
#include "documents/sandbox_access.h"
#include "editor/code_editor.h"
#include "settings/settings_manager.h"
#include "support/test_files.h"
#include "support/window_fixture.h"
#include "window_reports.h"

#include <QDir>
#include <QRegularExpression>
#include <QTextCursor>
#include <QtTest>

#include <sys/stat.h>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// The file's identity on its device: a write in place keeps it, a rename over it does not.
ino_t inode_of(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

void edit_text(Notepad& w, const QString& text)
{
    QTextCursor cursor(w.editor->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
}

// The "SANDBOX SAVE" messages of the window's autosave log.
QStringList sandbox_records(const Notepad& w)
{
    const QString log = QString::fromUtf8(read_bytes(NotepadProbe(w).preferences().manager().log_path()));
    static const QRegularExpression line(QStringLiteral(R"(^\[[^\]]+\] \[pid \d+\] (SANDBOX SAVE: .*)$)"),
                                         QRegularExpression::MultilineOption);
    QStringList out;
    for (auto it = line.globalMatch(log); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

} // namespace

class TestSandboxWindow : public QObject {
    Q_OBJECT

    QTemporaryDir real_home; // the user's real home, with a Documents folder
    QByteArray saved_home;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir(real_home.path()).mkpath(QStringLiteral("Documents")));
        saved_home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(real_home.path()));
        force_sandbox_state_for_tests(true);
    }

    void cleanupTestCase()
    {
        force_sandbox_state_for_tests(std::nullopt);
        qputenv("HOME", saved_home);
    }

    void start_folder_is_the_real_documents_never_a_container()
    {
        const QString documents = QDir(real_home.path()).filePath(QStringLiteral("Documents"));
        const QString container = QStringLiteral("/Users/u/Library/Containers/net.kavrel/Data/Documents");
        WindowFixture f(WindowFixture::Settings{QStringLiteral(R"({"default_directory": "%1"})").arg(container).toUtf8()});
        const NotepadProbe probe(*f.window);
        QCOMPARE(probe.default_directory(), documents);

        // A file opened or saved inside a container does not move the start folder there.
        probe._update_default_directory(container + QStringLiteral("/notes.txt"));
        QCOMPARE(probe.default_directory(), documents);
        f.prompts->answer_path(QString()); // the Open dialog, cancelled
        f.window->findChild<QAction*>(QStringLiteral("open_act"))->trigger();
        QCOMPARE(f.prompts->last().text, documents);
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    void saves_and_autosaves_write_the_users_file_in_place()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        const QString folder = QDir(f.home.path()).filePath(QStringLiteral("Notes"));
        const QString path = folder + QStringLiteral("/./story.txt"); // spelled as a panel might
        write_bytes(path, "first\r\n");
        QVERIFY(probe._open_file_path(path));
        QCOMPARE(probe.document()._grant_path, path);
        QCOMPARE(w.editor->documentText(), QStringLiteral("first\n"));
        const ino_t inode = inode_of(path);
        QVERIFY(inode != 0);

        edit_text(w, QStringLiteral("தமிழ்\nsecond\n"));
        QVERIFY(w.save_file());
        QCOMPARE(read_bytes(path), QStringLiteral("தமிழ்\nsecond\n").toUtf8());
        QCOMPARE(inode_of(path), inode);

        edit_text(w, QStringLiteral("third\n"));
        WindowReports saved(probe.autosaver(), &Autosaver::_autosave_succeeded);
        probe.autosaver()._autosave();
        QVERIFY(saved.wait());
        QCOMPARE(read_bytes(path), QByteArray("third\n"));
        QCOMPARE(inode_of(path), inode);
        QVERIFY(!w.editor->document()->isModified());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("story.txt")});

        // Both writes used the granted spelling and say how they went.
        const QString quoted = QLatin1Char('\'') + path + QLatin1Char('\'');
        QCOMPARE(sandbox_records(w),
                 (QStringList{
                     QStringLiteral("SANDBOX SAVE: manual route=qfile keyed-on=grant lock=held writes-since-grant=1 "
                                    "path=") + quoted,
                     QStringLiteral("SANDBOX SAVE: autosave route=qfile keyed-on=grant lock=held "
                                    "writes-since-grant=2 path=") + quoted}));

        // A refused save is recorded too, and the document keeps its changes.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir(folder).mkdir(QStringLiteral("story.txt")));
        edit_text(w, QStringLiteral("fourth\n"));
        // The folder in the file's place counts as a change made outside: asked first, then refused.
        f.prompts->answer_choice(0);
        f.prompts->answer_button(StandardButton::Close);
        QVERIFY(!w.save_file());
        QCOMPARE(f.prompts->last().title, QStringLiteral("Save Failed"));
        QVERIFY2(f.prompts->last().text.startsWith(QStringLiteral("Could not save file:\n")),
                 qPrintable(f.prompts->last().text));
        QVERIFY(w.editor->document()->isModified());
        const QString denied = sandbox_records(w).value(2);
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^SANDBOX SAVE: manual route=denied \(.+\) keyed-on=grant )"
                                                   R"(lock=held writes-since-grant=3 path=)"))
                     .match(denied)
                     .hasMatch(),
                 qPrintable(denied));
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }
};

QTEST_MAIN(TestSandboxWindow)
#include "test_sandbox_window.moc"
