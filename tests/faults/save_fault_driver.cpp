// SPDX-License-Identifier: GPL-3.0-or-later
// The child of the save fault tests: a Kavrel window in <home> that performs one write path
// once, under the fault shim (fault_shim.c, preloaded), and says what the user was shown.
//   save_fault_driver manual <home> <target>    Save of the open file <target> after an edit
//   save_fault_driver autosave <home> <target>  one background autosave of <target>
//   save_fault_driver recovery <home>           the second recovery copy of untitled work
//   save_fault_driver settings <home>           the settings write after a changed preference
// Before the write it copies the file to be replaced to "<home>/before" and arms the shim, so
// only the write under test is watched. Standard output: "prompt <kind>\t<title>\t<text>" for
// every box, "status <text>" for every status message, "result <outcome>" and "target <path>"
// (newlines in texts written as "\n").
#include "app/notepad.h"
#include "documents/autosaver.h"
#include "editor/code_editor.h"
#include "settings/settings_manager.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStatusBar>
#include <QTextCursor>

#include <cstdio>
#include <dlfcn.h>

using namespace kavrel;

namespace {

// The text every write path replaces the old version with.
const QString NEW_TEXT = QStringLiteral("புதிய பதிப்பு — the new version\nsecond line\n");

void say(const char* tag, const QString& text)
{
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    std::printf("%s %s\n", tag, flat.toUtf8().constData());
    std::fflush(stdout);
}

bool arm_shim()
{
    auto* arm = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "kavrel_fault_arm"));
    if (!arm)
        return false;
    arm();
    return true;
}

void replace_text(Notepad& window, const QString& text)
{
    QTextCursor cursor(window.editor->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
}

// Runs one autosave tick and waits for its report (of a recovery copy, or of the file); its
// outcome. Listening starts before the tick, so a fast writer's report is not missed.
QString tick_and_wait(Autosaver& autosaver, bool recovery)
{
    QEventLoop loop;
    QString outcome;
    const auto done = [&](const QString& name) {
        outcome = name;
        loop.quit();
    };
    if (recovery) {
        QObject::connect(&autosaver, &Autosaver::_recovery_succeeded, &loop, [&] { done(QStringLiteral("success")); });
        QObject::connect(&autosaver, &Autosaver::_recovery_failed, &loop, [&] { done(QStringLiteral("failed")); });
    } else {
        QObject::connect(&autosaver, &Autosaver::_autosave_succeeded, &loop, [&] { done(QStringLiteral("success")); });
        QObject::connect(&autosaver, &Autosaver::_autosave_failed, &loop, [&] { done(QStringLiteral("failed")); });
        QObject::connect(&autosaver, &Autosaver::_autosave_superseded, &loop,
                         [&] { done(QStringLiteral("superseded")); });
    }
    autosaver._autosave();
    loop.exec();
    return outcome;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: save_fault_driver manual|autosave <home> <target> | recovery|settings <home>\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString home = QString::fromLocal8Bit(argv[2]);
    const QString target_arg = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    auto prompts = std::make_shared<test::ScriptedPrompts>();
    const NotepadEnvironment env =
        test::home_environment(home, prompts, std::make_shared<test::RecordingDesktop>());
    Notepad window(mode == u"manual" || mode == u"autosave" ? std::optional<QString>(target_arg) : std::nullopt, true,
                   env);
    NotepadProbe probe(window);
    QObject::connect(window.status, &QStatusBar::messageChanged, [](const QString& text) {
        if (!text.isEmpty())
            say("status", text);
    });
    const QString before = QDir(home).filePath(QStringLiteral("before"));
    QString target;
    QString outcome;

    if (mode == u"manual" || mode == u"autosave") {
        target = target_arg;
        replace_text(window, NEW_TEXT);
        QFile::copy(target, before);
        if (!arm_shim())
            return 3;
        if (mode == u"manual") {
            outcome = window.save_file() ? QStringLiteral("success") : QStringLiteral("failed");
        } else {
            outcome = tick_and_wait(probe.autosaver(), false);
        }
    } else if (mode == u"recovery") {
        replace_text(window, QStringLiteral("the earlier copy\n"));
        if (tick_and_wait(probe.autosaver(), true) != u"success")
            return 4;
        target = *probe.autosaver().recovery_path();
        QFile::copy(target, before);
        replace_text(window, NEW_TEXT);
        if (!arm_shim())
            return 3;
        outcome = tick_and_wait(probe.autosaver(), true);
    } else if (mode == u"settings") {
        target = probe.preferences().manager().path();
        QFile::copy(target, before);
        if (!arm_shim())
            return 3;
        window.wrap_act->trigger();
        outcome = probe.preferences().manager().path() == target && probe.preferences().manager().last_save_error.isEmpty()
            ? QStringLiteral("success")
            : QStringLiteral("failed");
    } else {
        return 2;
    }
    // Reports queued behind the one waited for.
    QCoreApplication::processEvents();
    for (const test::ScriptedPrompts::Record& record : prompts->records())
        say("prompt", record.kind + QLatin1Char('\t') + record.title + QLatin1Char('\t') + record.text);
    say("result", outcome);
    say("target", target);
    return 0;
}
