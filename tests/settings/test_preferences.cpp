// SPDX-License-Identifier: GPL-3.0-or-later
// Preferences between the window and the settings file: start-up load, the corrupt-file
// prompt, the apply step, saving, and two windows in two processes saving at once.
#include "app/notepad.h"
#include "settings/preference_table.h"
#include "editor/code_editor.h"
#include "settings/settings_manager.h"
#include "support/json_files.h"
#include "support/test_files.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QProcess>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// A window whose program folder already holds `settings` as its settings file.
struct Preloaded : WindowFixture {
    // Forwards the raw settings bytes (wrapped in Settings), the scripted prompt answers, an
    // optional file to open and the restore flag to WindowFixture. With the defaults there is no
    // answer script, no named file, and restore is on.
    explicit Preloaded(const QByteArray& settings, std::function<void(ScriptedPrompts&)> answers = {},
                       std::optional<QString> initial_file = std::nullopt, bool restore = true)
        : WindowFixture(Settings{settings}, std::move(answers), std::move(initial_file), restore)
    {
    }
};

// The %1 is filled with the settings path through QString::arg, and each of the three recorded
// prompts in corrupt_file_copy_path_then_exit must match the result exactly, blank lines included.
const char* const kCorruptText = "The settings file below is corrupted.\n\n%1\n\n"
                                 "Do you want to reset settings to defaults, or exit and fix the file manually?";

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data supplies rows to the slot of the
// same name without that suffix, as last_session_reopens_data does for last_session_reopens.
class TestPreferences : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A fixture with no preloaded settings must start without any prompt. The file it leaves must
    // hold every seeded key plus exactly one more, hence the + 1, and settings_revision is 1 after
    // this first write.
    void first_start_seeds_the_file()
    {
        WindowFixture f;
        QVERIFY(f.prompts->records().isEmpty());
        const SettingsDict file = read_json(NotepadProbe(*f.window).preferences().manager().path());
        QVERIFY(file.is_object());
        QCOMPARE(file["settings_revision"].get<int>(), 1);
        QCOMPARE(file.size(), seeded_preference_keys().size() + 1);
        QCOMPARE(file["google_search_url_prefix"].get<std::string>(), std::string(DEFAULT_GOOGLE_SEARCH_URL_PREFIX));
        QCOMPARE(file["word_index_backdrop_opacity_dark"].get<int>(), 78);
        QCOMPARE(file["word_index_halo_opacity_light"].get<int>(), 245);
        QCOMPARE(file["appearance_theme_mode"].get<std::string>(), std::string("follow_os"));
        QCOMPARE(file["appearance_custom_fg"].get<std::string>(), std::string("#f1f3f4"));
    }

    // The first window's save makes the file complete. The second window is preloaded with exactly
    // those bytes, and the check is byte equality, so any rewrite at start-up would fail it, even
    // one that only reformats or reorders.
    void a_complete_correct_file_is_not_rewritten_at_start()
    {
        WindowFixture first;
        QVERIFY(NotepadProbe(*first.window)._save_preferences());
        const QString program = first.home.filePath(QStringLiteral("program/settings.json"));
        const QByteArray before = read_bytes(program);

        Preloaded second(before);
        QCOMPARE(read_bytes(second.settings_path()), before);
    }

    void stored_values_are_corrected_and_applied()
    {
        // Each value here is of the wrong type or out of range. For example, "  Yellow " is
        // trimmed and lower-cased, text opacity 300 becomes 255, word_wrap 0 reads as off, "One
        // Half Lines" becomes one_half_lines, Tamil 175 becomes 150, "300" is read as 300, 12.0 as
        // 12 and 2.9 as 2.
        Preloaded p("{\"word_index_color\": \"  Yellow \", \"word_index_text_opacity\": 300, \"word_wrap\": 0, "
            "\"line_spacing_preset\": \"One Half Lines\", \"text_margin_percent\": 15, "
            "\"tamil_reading_wpm\": 175, \"english_reading_wpm\": \"300\", \"font_size\": 12.0, "
            "\"appearance_custom_bg\": \"#ABCDEF\", \"autosave_interval\": 2.9, "
            "\"window_size\": {\"width\": 1200, \"height\": 800}, \"window_maximized\": true}");
        Notepad& w = *p.window;
        const NotepadProbe probe(w);
        QCOMPARE(probe._preference_values().word_index_color, QStringLiteral("yellow"));
        // These opacities are absent from the file, yet each is still checked against a fixed
        // expected value.
        QCOMPARE(probe._preference_values().word_index_backdrop_opacity_dark, 72);
        QCOMPARE(probe._preference_values().word_index_backdrop_opacity_light, 64);
        QCOMPARE(probe._preference_values().word_index_text_opacity, 255);
        QCOMPARE(probe._preference_values().word_index_halo_opacity_dark, 220);
        QCOMPARE(probe._preference_values().word_index_halo_opacity_light, 230);
        // The editor state and the menu action are both checked, so the test covers the apply step
        // as well as reading.
        QVERIFY(!w.editor->isWordWrap());
        QVERIFY(!w.wrap_act->isChecked());
        QCOMPARE(probe.view().line_spacing_preset(), QStringLiteral("one_half_lines"));
        QVERIFY(w.line_spacing_one_half_act->isChecked());
        QCOMPARE(w.editor->textMarginPercent(), 15);
        QVERIFY(w.margin_15_act->isChecked());
        QCOMPARE(probe._preference_values().tamil_reading_wpm, 150);
        QCOMPARE(probe._preference_values().english_reading_wpm, 300);
        QCOMPARE(w.editor->font().pointSize(), 12);
        QCOMPARE(probe._preference_values().appearance_custom_bg, QStringLiteral("#abcdef"));
        // An autosave_interval of 2.9 yields 2 minutes, so the value is truncated, not rounded.
        QCOMPARE(probe.autosaver().interval_minutes(), 2);
        // A size of 1200×800 is kept, unlike the 200-wide size in the next test.
        QCOMPARE(w.size(), QSize(1200, 800));
        QVERIFY(probe.restore_maximized());

        // The seeding step wrote the corrected colour and opacities back.
        const SettingsDict file = read_json(p.settings_path());
        QCOMPARE(file["word_index_color"].get<std::string>(), std::string("yellow"));
        QCOMPARE(file["word_index_text_opacity"].get<int>(), 255);
        QCOMPARE(file["appearance_custom_bg"].get<std::string>(), std::string("#abcdef"));
        QCOMPARE(file["word_wrap"].get<int>(), 0); // not a seeded key: left as the user wrote it
    }

    void a_small_window_size_is_ignored()
    {
        // A width of 200 is refused even with a usable height of 900. The window falls back to
        // 1000×650, the same width that saving_writes_every_key later finds stored.
        Preloaded p("{\"window_size\": {\"width\": 200, \"height\": 900}}");
        QCOMPARE(p.window->size(), QSize(1000, 650));
    }

    // Eight keys are applied through _apply_settings_dict. The file must stay byte-for-byte the
    // same while the window shows the new values, and is_applying must be false again afterwards.
    void applying_never_writes_the_file()
    {
        WindowFixture f;
        const QString path = NotepadProbe(*f.window).preferences().manager().path();
        const QByteArray before = read_bytes(path);
        const SettingsDict changes = SettingsDict::parse("{\"word_wrap\": false, \"line_numbers_visible\": false, "
            "\"auto_hide_scrollbar\": true, \"text_margin_percent\": 25, \"line_spacing_preset\": \"triple\", "
            "\"font_size\": 30, \"reopen_last_file_on_launch\": false, \"autosave_interval\": 30}");
        NotepadProbe(*f.window)._apply_settings_dict(changes);
        QCOMPARE(read_bytes(path), before);
        QVERIFY(!NotepadProbe(*f.window).preferences().is_applying());
        QVERIFY(!f.window->reopen_last_act->isChecked());
        QCOMPARE(f.window->editor->font().pointSize(), 30);
    }

    void saving_writes_every_key()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        w.line_spacing_double_act->trigger(); // saves at once
        const SettingsDict file = read_json(NotepadProbe(w).preferences().manager().path());
        // The single save triggered above must write every key from preference_keys, not only the
        // one that changed. QVERIFY2 names any key that is missing.
        for (std::string_view key : preference_keys())
            QVERIFY2(file.contains(key), key.data());
        QCOMPARE(file["line_spacing_preset"].get<std::string>(), std::string("double"));
        // Revision 2 is one above the seeding write's 1, so exactly one save has happened since
        // start-up.
        QCOMPARE(file["settings_revision"].get<int>(), 2);
        QCOMPARE(file["window_size"]["width"].get<int>(), 1000);
        // An untitled document is stored as an empty string rather than being left out.
        QCOMPARE(file["last_opened_file"].get<std::string>(), std::string());
    }

    void a_burst_of_zoom_steps_writes_once()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        PreferencesStore& store = NotepadProbe(w).preferences();
        const QString path = store.manager().path();
        const QByteArray before = read_bytes(path);
        // Twenty +1 zoom steps must not touch the file straight away. They only leave the 400 ms
        // deferred-save timer running.
        for (int i = 0; i < 20; ++i)
            NotepadProbe(w).view()._change_font_size(1);
        QCOMPARE(read_bytes(path), before);
        QVERIFY(store.deferred_save_timer()->isActive());
        QCOMPARE(store.deferred_save_timer()->interval(), 400);
        QSignalSpy fired(store.deferred_save_timer(), &QTimer::timeout);
        // This waits up to 2000 ms for the timer to fire. The revision then reads 2, not 21, which
        // shows the burst produced one write.
        QVERIFY(fired.wait(2000));
        const SettingsDict file = read_json(path);
        QCOMPARE(file["settings_revision"].get<int>(), 2);
        // The stored size is compared with whatever point size the editor ended at after the
        // twenty steps, not with a computed number.
        QCOMPARE(file["font_size"].get<int>(), w.editor->font().pointSize());
    }

    void corrupt_file_copy_path_then_exit()
    {
        const QByteArray corrupt = "{ not json";
        // Answers are indices into the button list checked below: 2 is Copy Path and 1 is Exit.
        // Copy Path twice and then Exit gives three identical prompts.
        Preloaded p(corrupt, [](ScriptedPrompts& s) {
            s.answer_choice(2);
            s.answer_choice(2);
            s.answer_choice(1);
        });
        QVERIFY(p.window->startup_cancelled());
        QCOMPARE(p.prompts->records().size(), 3);
        for (const auto& r : p.prompts->records()) {
            QCOMPARE(r.kind, QStringLiteral("choose"));
            QCOMPARE(r.title, QStringLiteral("Corrupted Settings"));
            QCOMPARE(r.text, QString::fromLatin1(kCorruptText).arg(p.settings_path()));
            QCOMPARE(r.buttons, (QStringList{"Reset to Defaults", "Exit", "Copy Path"}));
            QCOMPARE(r.default_button, QStringLiteral("Reset to Defaults"));
        }
        // The Copy Path answers put the settings path on the clipboard and leave a status-bar
        // message.
        QCOMPARE(QGuiApplication::clipboard()->text(), p.settings_path());
        QCOMPARE(p.window->statusBar()->currentMessage(), QStringLiteral("Settings path copied to clipboard"));
        // Choosing Exit leaves the damaged bytes exactly as they were, and no verdict is recorded.
        QCOMPARE(read_bytes(p.settings_path()), corrupt);
        QCOMPARE(p.prompts->verdict(), QString());
    }

    void corrupt_file_reset_to_defaults()
    {
        // A JSON array parses but is not an object, so it takes the same prompt. Answer 0 is Reset
        // to Defaults.
        Preloaded p(QByteArray("[1, 2, 3]"), [](ScriptedPrompts& s) { s.answer_choice(0); });
        QVERIFY(!p.window->startup_cancelled());
        const SettingsDict file = read_json(p.settings_path());
        QVERIFY(file.is_object());
        // After the reset the file is a fresh object at revision 1, and the manager no longer
        // holds a corrupted path.
        QCOMPARE(file["settings_revision"].get<int>(), 1);
        QVERIFY(NotepadProbe(*p.window).preferences().manager().corrupted_settings_path.isEmpty());
        QCOMPARE(p.prompts->verdict(), QString());
    }

    void corrupt_file_whose_reset_fails()
    {
        // A settings file that cannot be replaced, even by root: a folder in its place, which
        // counts as damage. The per-user folder cannot be made either (a file is in its way).
        QTemporaryDir home;
        // mkpath makes settings.json a folder that has a child, so it cannot be removed the way an
        // empty folder can.
        QDir(home.path()).mkpath(QStringLiteral("program/settings.json/inside"));
        const QString settings = home.filePath(QStringLiteral("program/settings.json"));
        // A plain file named .config in the home folder blocks making any folder beneath it.
        write_bytes(home.filePath(QStringLiteral(".config")), "in the way");
        auto prompts = std::make_shared<ScriptedPrompts>();
        // Reset is chosen, and it then fails, so a second, critical prompt follows the choice.
        prompts->answer_choice(0);
        // The window is built directly rather than through a fixture, because this home layout has
        // to exist before the window starts.
        Notepad w(std::nullopt, true, home_environment(home.path(), prompts, std::make_shared<RecordingDesktop>()));

        QVERIFY(w.startup_cancelled());
        // Two records are expected: the corrupt-file choice and the Reset Failed message.
        QCOMPARE(prompts->records().size(), 2);
        const auto& failed = prompts->records().last();
        QCOMPARE(failed.kind, QStringLiteral("critical"));
        QCOMPARE(failed.title, QStringLiteral("Reset Failed"));
        QVERIFY2(failed.text.startsWith(QStringLiteral("Could not reset settings. Please fix or remove the settings "
                                                       "file manually.\n\n%1\n\nError: ")
                                            .arg(settings)),
                 qPrintable(failed.text));
        // The + 7 is the length of "Error: ", so at least one character of error detail must
        // follow it.
        QVERIFY(failed.text.size() > failed.text.indexOf(QStringLiteral("Error: ")) + 7);
    }

    // Columns: the restore flag passed to the window, the file named on start, the stored reopen
    // preference, and the file expected open. A missing named file falls back to the last session
    // only when restore is on.
    void last_session_reopens_data()
    {
        QTest::addColumn<bool>("restore_flag");
        QTest::addColumn<QString>("named");     // "" none, "named.txt" present, "gone.txt" missing
        QTest::addColumn<bool>("preference");
        QTest::addColumn<QString>("opened");    // "last.txt", "named.txt" or "" for untitled

        QTest::newRow("preference on") << true << "" << true << "last.txt";
        QTest::newRow("preference off") << true << "" << false << "";
        QTest::newRow("started empty") << false << "" << true << "";
        QTest::newRow("file named") << true << "named.txt" << true << "named.txt";
        QTest::newRow("named file missing: the last session is the fallback") << true << "gone.txt" << true << "last.txt";
        QTest::newRow("started empty, named file missing: no fallback") << false << "gone.txt" << true << "";
        QTest::newRow("started empty with a file") << false << "named.txt" << true << "named.txt";
    }

    void last_session_reopens()
    {
        QFETCH(bool, restore_flag);
        QFETCH(QString, named);
        QFETCH(bool, preference);
        QFETCH(QString, opened);

        // The docs folder holds last.txt and named.txt. gone.txt is never created, so naming it
        // gives a missing file.
        QTemporaryDir docs;
        const QString last = docs.filePath(QStringLiteral("last.txt"));
        write_bytes(last, "last session");
        write_bytes(docs.filePath(QStringLiteral("named.txt")), "named on the command line");
        // The preloaded settings name last.txt as the last opened file and carry the row's
        // preference.
        const SettingsDict stored{{"last_opened_file", last.toStdString()}, {"reopen_last_file_on_launch", preference}};
        Preloaded p(QByteArray::fromStdString(stored.dump()),
                    [&](ScriptedPrompts&) {},
                    named.isEmpty() ? std::nullopt : std::optional<QString>(docs.filePath(named)), restore_flag);
        Notepad& w = *p.window;
        const NotepadProbe probe(w);

        // An empty expected name means no current path, that is, an untitled document.
        QCOMPARE(probe.document().current_path,
                 opened.isEmpty() ? std::nullopt : std::optional<QString>(docs.filePath(opened)));
        QVERIFY(!probe.last_session_file()); // used or forgotten once start-up is over
        // A missing named file is reported; the fallback itself opens silently.
        QCOMPARE(p.prompts->records().size(), named == QLatin1String("gone.txt") ? 1 : 0);
        // The preference itself is never touched by the launch.
        QCOMPARE(w.reopen_last_act->isChecked(), preference);
        // A save after launch must write the stored preference back unchanged, whatever the
        // restore flag was.
        QVERIFY(probe._save_preferences());
        QCOMPARE(read_json(p.settings_path())["reopen_last_file_on_launch"].get<bool>(), preference);
    }

    // The first failure shows the status message. The second, with an empty reason, shows nothing
    // after the message is cleared, yet it still records "unknown error" as the last error.
    void failed_writes_are_reported_once()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        PreferencesStore& store = NotepadProbe(w).preferences();
        store._report_settings_save_failure(QStringLiteral("disk full"));
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Could not save settings — see Help › Debug Info for details"));
        w.statusBar()->clearMessage();
        store._report_settings_save_failure(QString());
        QCOMPARE(w.statusBar()->currentMessage(), QString());
        QCOMPARE(store.last_save_error(), QStringLiteral("unknown error"));
        // The next good write re-arms the warning.
        QVERIFY(NotepadProbe(w)._save_preferences());
        // After the good write, save_warned is false again.
        QVERIFY(!store.save_warned());
    }

    void closing_with_a_reset_pending_writes_nothing()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        PreferencesStore& store = NotepadProbe(w).preferences();
        const QString path = store.manager().path();
        // "{}" is written straight through the manager, and a reset is then marked pending.
        QVERIFY(store.manager().save(SettingsDict::object()));
        store.mark_reset_pending();
        // While the reset is pending, _save_preferences reports false and closing writes nothing,
        // so the file stays "{}".
        QVERIFY(!NotepadProbe(w)._save_preferences());
        QVERIFY(w.close());
        QCOMPARE(read_bytes(path), QByteArray("{}"));
    }

    void closing_writes_the_preferences()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        // The margin is set to 20 here, and it is the close that must put 20 into the file.
        probe.view()._set_text_margin_percent(20, false, false);
        QVERIFY(w.close());
        QCOMPARE(read_json(probe.preferences().manager().path())["text_margin_percent"].get<int>(), 20);
    }

    // Both child processes load the same complete file. The margin child sets 15 and the font
    // child adds 4. Both changes must survive, and the revision must rise by 2, one per save.
    void two_windows_in_two_processes_keep_both_changes()
    {
        WindowFixture first; // makes the file complete, so neither child needs to seed it
        QVERIFY(NotepadProbe(*first.window)._save_preferences());
        const QString program = first.home.filePath(QStringLiteral("program"));
        const QString path = NotepadProbe(*first.window).preferences().manager().path();
        const int revision = read_json(path)["settings_revision"].get<int>();
        const int font_size = read_json(path)["font_size"].get<int>();

        QProcess margin, font;
        // Each child gets the offscreen platform, HOME set to the fixture's home, and arguments
        // naming the program folder, the home folder and its action.
        for (auto [process, action] : {std::pair{&margin, "margin"}, std::pair{&font, "font"}}) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("HOME"), first.home.path());
            process->setProcessEnvironment(env);
            process->start(QStringLiteral(PREFERENCES_CHILD), {program, first.home.path(), QLatin1String(action)});
        }
        // Both windows have loaded the same file before either saves.
        for (QProcess* p : {&margin, &font}) {
            // Each child prints "ready" once it has loaded. QTRY_VERIFY polls, with up to 100 ms
            // of waiting per try and 30 s in all.
            QTRY_VERIFY_WITH_TIMEOUT(p->canReadLine() || (p->waitForReadyRead(100) && p->canReadLine()), 30000);
            QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
        }
        // "go" is sent only after both children are ready, so both saves start from the same
        // loaded state.
        margin.write("go\n");
        font.write("go\n");
        for (QProcess* p : {&margin, &font}) {
            QVERIFY(p->waitForFinished(30000));
            QCOMPARE(p->exitCode(), 0);
        }
        const SettingsDict file = read_json(path);
        QCOMPARE(file["text_margin_percent"].get<int>(), 15);
        QCOMPARE(file["font_size"].get<int>(), font_size + 4);
        QCOMPARE(file["settings_revision"].get<int>(), revision + 2);
    }

    void exit_at_a_corrupt_file_ends_the_real_start_up()
    {
        // A real start-up runs in a child process against a damaged file. The child prints its
        // prompt count, and it must exit normally with code 0 after one prompt, leaving the file
        // untouched.
        QTemporaryDir home;
        write_bytes(home.filePath(QStringLiteral("program/settings.json")), "{ broken");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(PREFERENCES_CHILD),
                    {home.filePath(QStringLiteral("program")), home.path(), QStringLiteral("exit-at-corrupt")});
        QVERIFY(child.waitForFinished(30000)); // a shown window would keep the event loop running
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("prompts=1"));
        QCOMPARE(read_bytes(home.filePath(QStringLiteral("program/settings.json"))), QByteArray("{ broken"));
    }
};

// QTEST_MAIN builds a full application object, which these window, clipboard and status-bar tests
// use.
QTEST_MAIN(TestPreferences)
#include "test_preferences.moc"
