// SPDX-License-Identifier: GPL-3.0-or-later
// The child processes of the autosave process tests.
//   autosave_helper loop <home> <target> <first index>
//     A Kavrel window in <home> opens <target> and autosaves it in the background, over and
//     over, while the document keeps changing under the running write: before every tick the
//     editor holds document <index> of save_loop_document.h, and right after the tick starts
//     it already holds the next one. Every finished autosave is reported as its index on a
//     line of standard output. Runs until killed.
//   autosave_helper recovery <home> <text>
//     A Kavrel window in <home> gets <text> typed into its untitled document; one autosave tick
//     writes the recovery copy, whose path goes to standard output. Then it waits to be killed.
//   autosave_helper offer <home>
//     A Kavrel window in <home> runs its start-up recovery offer, answering Open with every
//     entry ticked. Standard output gets "offered <entry>" for each listed copy, "here <text>"
//     for the copy opened in the window, "handed <path>" for each one handed to a new window,
//     then "done". Then it waits to be killed.
//   autosave_helper log <log file> <tag> <lines>
//     Three threads append <lines> lines each to the autosave log <log file>, then exit.
#include "app/notepad.h"
#include "documents/autosave_log.h"
#include "editor/code_editor.h"
#include "save_loop_document.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTextCursor>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace kavrel;

namespace {

int run_loop(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString home = QString::fromLocal8Bit(argv[2]);
    const QString target = QString::fromLocal8Bit(argv[3]);
    long long index = std::atoll(argv[4]);

    const NotepadEnvironment env = test::home_environment(home, std::make_shared<test::ScriptedPrompts>(),
                                                          std::make_shared<test::RecordingDesktop>());
    Notepad window(target, true, env);
    if (NotepadProbe(window).document().current_path != QDir::toNativeSeparators(target)
        || !NotepadProbe(window).document()._holds_document_lock()) {
        std::fprintf(stderr, "could not open and own %s\n", argv[3]);
        return 2;
    }

    QEventLoop reported;
    bool committed = false;
    QObject::connect(&NotepadProbe(window).autosaver(), &Autosaver::_autosave_succeeded, &reported, [&] {
        committed = true;
        reported.quit();
    });
    QObject::connect(&NotepadProbe(window).autosaver(), &Autosaver::_autosave_superseded, &reported,
                     [&] { reported.quit(); });
    QObject::connect(&NotepadProbe(window).autosaver(), &Autosaver::_autosave_failed, &reported,
                     [&](const FileError& error) {
                         std::fprintf(stderr, "autosave failed: %s\n", error.what());
                         std::exit(3);
                     });

    // Replaces the whole text the way an edit does, so the document counts as modified.
    const auto edit = [&window](const QString& text) {
        QTextCursor cursor(window.editor->document());
        cursor.select(QTextCursor::Document);
        cursor.insertText(text);
    };
    edit(test::save_loop_document(index));
    for (;;) {
        committed = false;
        const long long writing = index;
        NotepadProbe(window).autosaver()._autosave();
        // Typing goes on while the background write runs.
        edit(test::save_loop_document(++index));
        reported.exec();
        if (committed) {
            std::printf("%lld\n", writing);
            std::fflush(stdout);
        }
    }
}

int run_recovery(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString home = QString::fromLocal8Bit(argv[2]);
    const NotepadEnvironment env = test::home_environment(home, std::make_shared<test::ScriptedPrompts>(),
                                                          std::make_shared<test::RecordingDesktop>());
    Notepad window(std::nullopt, true, env);
    QObject::connect(&NotepadProbe(window).autosaver(), &Autosaver::_recovery_succeeded, &app, [](const QString& path) {
        std::printf("%s\n", qPrintable(path));
        std::fflush(stdout);
    });
    window.editor->textCursor().insertText(QString::fromLocal8Bit(argv[3]));
    NotepadProbe(window).autosaver()._autosave();
    return app.exec();
}

int run_offer(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString home = QString::fromLocal8Bit(argv[2]);
    auto prompts = std::make_shared<test::ScriptedPrompts>();
    auto desktop = std::make_shared<test::RecordingDesktop>();
    QList<int> all;
    for (int i = 0; i < 64; ++i)
        all << i;
    prompts->answer_items(0, all);
    Notepad window(std::nullopt, true, test::home_environment(home, prompts, desktop));
    NotepadProbe(window).recovery_offer().offer(true);
    for (const QString& item : prompts->last_items())
        std::printf("offered %s\n", item.toUtf8().constData());
    if (window.editor->document()->isModified())
        std::printf("here %s\n", window.editor->documentText().toUtf8().constData());
    for (const test::RecordingDesktop::Launch& launch : desktop->launches)
        std::printf("handed %s\n", launch.arguments.join(QLatin1Char(' ')).toUtf8().constData());
    std::printf("done\n");
    std::fflush(stdout);
    return app.exec();
}

int run_log(char** argv)
{
    const QString log = QString::fromLocal8Bit(argv[2]);
    const QString tag = QString::fromLocal8Bit(argv[3]);
    const int lines = std::atoi(argv[4]);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            // Long lines, so that a line written in pieces would show.
            const QString body(2000 + 500 * t, QChar(u'a' + t));
            for (int i = 0; i < lines; ++i)
                write_autosave_log(log, QStringLiteral("%1 t%2 n%3 %4").arg(tag).arg(t).arg(i).arg(body));
        });
    }
    for (std::thread& t : threads)
        t.join();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && qstrcmp(argv[1], "loop") == 0)
        return run_loop(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "recovery") == 0)
        return run_recovery(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "offer") == 0)
        return run_offer(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "log") == 0)
        return run_log(argv);
    std::fprintf(stderr, "usage: autosave_helper loop <home> <target> <first index> | recovery <home> <text> | offer <home> "
                         "| log <log> <tag> <lines>\n");
    return 2;
}
