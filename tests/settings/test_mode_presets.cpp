// SPDX-License-Identifier: GPL-3.0-or-later
// Writer and Techie Mode in the window: the built-in values, saved presets, damaged preset
// files and their repair, saving a preset, and the commands.
#include "analysis/status_counters.h"
#include "editor/clickable_label.h"
#include "app/notepad.h"
#include "editor/code_editor.h"
#include "settings/preference_table.h"
#include "settings/settings_json.h"
#include "settings/settings_manager.h"
#include "support/fake_keyboard_backend.h"
#include "support/json_files.h"
#include "support/test_files.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QtTest>

#include <sys/stat.h>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// A window in a temporary home on a fake keyboard with `layouts`.
struct Rig {
    // By default the fake keyboard offers US English and Tamil, so Writer Mode has a Tamil layout
    // to switch to. It starts on US English, so any switch shows up in `activations`.
    explicit Rig(InstalledLayouts layouts = {US_ENGLISH, TAMIL})
        : prompts(std::make_shared<ScriptedPrompts>())
        , backend(std::make_shared<FakeKeyboardBackend>())
    {
        backend->layouts = std::move(layouts);
        backend->active = US_ENGLISH.id;
        // The environment roots settings and presets in the temporary home, so every file a test
        // writes disappears with `home`.
        NotepadEnvironment env = home_environment(home.path(), prompts, std::make_shared<RecordingDesktop>());
        // The window gets the fake backend, whose `activations` list records each layout the
        // window switches to.
        env.keyboard = backend;
        // Members are built in their declared order: home, prompts and backend before window. The
        // window is then destroyed first, while its home and fakes still exist.
        window = std::make_unique<Notepad>(std::nullopt, false, env);
    }
    ~Rig()
    {
        // Anything the scripted prompts report at teardown is only printed as a warning; it does
        // not fail the test.
        const QString verdict = prompts->verdict();
        if (!verdict.isEmpty())
            qWarning("%s", qPrintable(verdict));
    }

    NotepadProbe probe() const { return NotepadProbe(*window); }
    QString settings_path() const { return probe().preferences().manager().path(); }
    // The settings are read from disk on each call, so they show what was committed, not what the
    // window holds in memory.
    SettingsDict settings() const { return read_json(settings_path()); }
    // settings_revision rises by one per commit, so comparing it before and after counts saves.
    int revision() const { return settings()["settings_revision"].get<int>(); }
    QString preset(PresetMode mode) const { return probe().presets().preset_path(mode); }
    QString message() const { return window->status->currentMessage(); }
    // Actions are found by objectName, so the names passed must match exactly; "solveli_act" is
    // Writer Mode and "engineer_act" is Techie Mode.
    void trigger(const char* name) const { window->findChild<QAction*>(QLatin1String(name))->trigger(); }

    QTemporaryDir home;
    std::shared_ptr<ScriptedPrompts> prompts;
    std::shared_ptr<FakeKeyboardBackend> backend;
    std::unique_ptr<Notepad> window;
};

} // namespace

class TestModePresets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writer_mode_applies_its_values_and_saves_once()
    {
        Rig rig;
        // The revision is read first so the check further down can prove that applying the mode
        // commits exactly once.
        const int before = rig.revision();
        StatusCounters& counters = rig.probe().counters();
        // Forcing an update first gives the counters known texts before the mode hides some of
        // them.
        counters._update_status_bar();
        QCOMPARE(counters.sentences_label->text(), QStringLiteral("Sentences: 0"));
        QCOMPARE(counters.line_label->text(), QStringLiteral("Ln 1"));
        rig.trigger("solveli_act");

        CodeEditor* editor = rig.window->editor;
        // Writer Mode's built-in values: a 25% margin, double spacing, 24 pt, no line numbers, an
        // auto-hiding scrollbar, a two-minute autosave and no reopening of the last file.
        QCOMPARE(editor->textMarginPercent(), 25);
        QCOMPARE(editor->lineSpacingPercent(), 200.0);
        QCOMPARE(editor->font().pointSize(), 24);
        QVERIFY(!editor->isLineNumbersVisible());
        QVERIFY(editor->isAutoHideScrollbar());
        QVERIFY(rig.window->margin_25_act->isChecked());
        QVERIFY(rig.window->line_spacing_double_act->isChecked());
        QVERIFY(rig.window->autosave_2min_act->isChecked());
        QVERIFY(!rig.window->reopen_last_act->isChecked());
        QVERIFY(rig.probe().autosaver().is_enabled());

        // Only the word counter stays on, and it keeps showing its count.
        QVERIFY(!counters.words_label->isHidden());
        QCOMPARE(counters.words_label->text(), QStringLiteral("Words: 0"));
        // The counters turned off are hidden and keep no number behind them.
        for (QLabel* hidden : std::initializer_list<QLabel*>{counters.sentences_label, counters.chars_label,
                                                             counters.line_label, counters.col_label,
                                                             counters.reading_time_label}) {
            // Being hidden is not enough: the empty text shows that no stale count stays behind
            // either.
            QVERIFY(hidden->isHidden());
            QVERIFY2(hidden->text().isEmpty(), qPrintable(hidden->text()));
        }
        QVERIFY(rig.window->status_words_act->isChecked());
        QVERIFY(!rig.window->status_sentences_act->isChecked());

        // One commit holds all of it.
        const SettingsDict file = rig.settings();
        // Every key below moved in one step of the revision, so the mode wrote the whole set in
        // one commit.
        QCOMPARE(file["settings_revision"].get<int>(), before + 1);
        QCOMPARE(file["text_margin_percent"], SettingsDict(25));
        QCOMPARE(file["line_spacing_preset"], SettingsDict("double"));
        QCOMPARE(file["font_size"], SettingsDict(24));
        QCOMPARE(file["font_weight"], SettingsDict(400));
        QCOMPARE(file["status_show_words"], SettingsDict(true));
        QCOMPARE(file["status_show_sentences"], SettingsDict(false));
        QCOMPARE(file["autosave_interval"], SettingsDict(2));
        QCOMPARE(file["reopen_last_file_on_launch"], SettingsDict(false));

        // The Tamil layout is switched to, and nothing was written as a preset.
        QCOMPARE(rig.backend->activations, QStringList{TAMIL.id});
        // Tamil is index 1 of the installed layouts, and the label names it.
        QCOMPARE(rig.probe().keyboard().current_layout(), 1);
        QCOMPARE(rig.probe().keyboard().layout_label->text(), QStringLiteral("Keyboard: Tamil"));
        QCOMPARE(rig.message(), QStringLiteral("Writer (சொல்வெளி) Mode applied"));
        // Applying built-in values writes no preset file; a preset appears only when one is saved
        // or repaired.
        QVERIFY(!QFile::exists(rig.preset(PresetMode::Writer)));
    }

    void techie_mode_applies_its_values_and_leaves_the_keyboard()
    {
        Rig rig;
        // Writer Mode first, so each Techie value below visibly undoes a Writer one, and the
        // keyboard is on Tamil.
        rig.trigger("solveli_act");
        // Cleared so that only layout switches made by Techie Mode would be seen.
        rig.backend->activations.clear();
        rig.trigger("engineer_act");

        CodeEditor* editor = rig.window->editor;
        // Techie Mode's built-in values: no margin, single spacing, 14 pt, line numbers and a
        // scrollbar that stays.
        QCOMPARE(editor->textMarginPercent(), 0);
        QCOMPARE(editor->lineSpacingPercent(), 100.0);
        QCOMPARE(editor->font().pointSize(), 14);
        QVERIFY(editor->isLineNumbersVisible());
        QVERIFY(!editor->isAutoHideScrollbar());
        QVERIFY(rig.window->unicode_substring_highlight_act->isChecked());
        QVERIFY(rig.window->reopen_last_act->isChecked());
        QVERIFY(!rig.probe().counters().reading_time_label->isHidden());
        // The counters Writer Mode emptied come back with their numbers.
        QCOMPARE(rig.probe().counters().sentences_label->text(), QStringLiteral("Sentences: 0"));
        QCOMPARE(rig.probe().counters().col_label->text(), QStringLiteral("Col 1"));
        // At a margin of 0 no item in the margin action group is checked.
        for (QAction* margin : rig.window->margin_25_act->actionGroup()->actions())
            QVERIFY(!margin->isChecked());
        QCOMPARE(rig.settings()["status_show_col"], SettingsDict(true));
        QCOMPARE(rig.settings()["font_size"], SettingsDict(14));
        // Techie Mode leaves the layout on Tamil; it never switches the keyboard.
        QVERIFY(rig.backend->activations.isEmpty());
        QCOMPARE(rig.message(), QStringLiteral("Techie (நுட்பர்) Mode applied"));
    }

    void writer_mode_without_a_tamil_layout_leaves_the_keyboard()
    {
        // French stands in for any layout other than Tamil. Writer Mode still applies its font and
        // other values but switches nothing.
        Rig rig({US_ENGLISH, FRENCH});
        const QString label = rig.probe().keyboard().layout_label->text();
        rig.trigger("solveli_act");
        QVERIFY(rig.backend->activations.isEmpty());
        QCOMPARE(rig.probe().keyboard().layout_label->text(), label);
        QCOMPARE(rig.window->editor->font().pointSize(), 24);
    }

    void applying_a_mode_leaves_the_document_alone_data()
    {
        // Each mode changes the font, and with it the editor's margins, once on a document
        // without history and once after an edit.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QByteArray>("saved_preset");
        // Each row applies one mode and then the other, so the second trigger always changes the
        // font size and the checks are not made against a no-op.
        QTest::newRow("writer, then techie") << "solveli_act" << "engineer_act" << QByteArray();
        QTest::newRow("techie, then writer") << "engineer_act" << "solveli_act" << QByteArray();
        // With a saved Writer preset the first change comes from the file, at 19 pt and triple
        // spacing, instead of the built-in values.
        QTest::newRow("saved writer, then techie")
            << "solveli_act" << "engineer_act" << QByteArray(R"({"font_size": 19, "line_spacing_preset": "triple"})");
    }

    // A mode reshapes the window, never the text: the document keeps its modified state, its
    // caret and its undo history, and Undo then undoes the writer's own last edit.
    void applying_a_mode_leaves_the_document_alone()
    {
        QFETCH(QString, command);
        QFETCH(QString, then);
        QFETCH(QByteArray, saved_preset);
        Rig rig;
        if (!saved_preset.isEmpty())
            write_bytes(rig.preset(PresetMode::Writer), saved_preset);
        // The text starts with a Tamil word, so caret position 3, counted in UTF-16 units, falls
        // inside that word.
        const QString path = QDir(rig.home.path()).filePath(QStringLiteral("mixed.txt"));
        write_bytes(path, "தமிழ் words\nsecond line\n");
        QVERIFY(rig.probe()._open_file_path(path));
        CodeEditor* editor = rig.window->editor;
        QTextDocument* document = editor->document();

        // The first pass runs on the freshly opened file with no history. The second pass comes
        // after an edit and applies the row's other mode.
        for (const bool edited : {false, true}) {
            if (edited) {
                QTextCursor at_start(document);
                // The edit goes through a QTextCursor on the document, so it is undoable and marks
                // the document modified, as typing would.
                at_start.insertText(QStringLiteral("x"));
            }
            QTextCursor caret(document);
            caret.setPosition(3);
            editor->setTextCursor(caret);
            const QString text = editor->documentText();
            // Undo availability is recorded so the check can show that the mode added no undo step
            // of its own.
            const bool undo = document->isUndoAvailable();

            const int font_size = editor->font().pointSize();
            // The first pass triggers `command` and the second `then`.
            rig.trigger(qPrintable(edited ? then : command));
            // Guards the row: if the font did not change, the checks below would prove nothing
            // about reshaping.
            QVERIFY(editor->font().pointSize() != font_size);

            QCOMPARE(document->isModified(), edited);
            // The title carries an asterisk after the file name exactly when the document is
            // modified.
            QCOMPARE(rig.window->windowTitle().startsWith(QStringLiteral("mixed.txt*")), edited);
            QCOMPARE(document->isUndoAvailable(), undo);
            QCOMPARE(editor->documentText(), text);
            QCOMPARE(editor->textCursor().position(), 3);
        }
        // One Undo takes back the writer's edit, and nothing is left to undo.
        rig.trigger("undo_act");
        // The 'x' is the only undo step, so one Undo brings back the file's text and its clean
        // state.
        QCOMPARE(editor->documentText(), QStringLiteral("தமிழ் words\nsecond line\n"));
        QVERIFY(!document->isModified());
        QVERIFY(!document->isUndoAvailable());
    }

    void a_damaged_preset_is_replaced_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("planted"); // what stands at the preset's name instead of `bytes`
        QTest::addColumn<QString>("reason");
        const QString corrupt = QStringLiteral("Writer Mode preset was corrupt — reset to factory defaults");
        // Valid JSON that is not an object is reported as "invalid", which is kept apart from
        // unparsable "corrupt".
        QTest::newRow("array") << QByteArray("[\"text_margin_percent\", 5]") << QString()
                               << "Writer Mode preset was invalid — reset to factory defaults";
        QTest::newRow("corrupt") << QByteArray("{\"text_margin_percent\": 5,") << QString() << corrupt;
        // The padding alone is PRESET_FILE_SIZE_LIMIT bytes, so together with the JSON around it
        // the file is over the limit.
        QTest::newRow("too large") << QByteArray("{\"pad\": \"" + QByteArray(PRESET_FILE_SIZE_LIMIT, ' ') + "\"}")
                                   << QString() << "Writer Mode preset was too large — reset to factory defaults";
        // The brackets are balanced, so this is well-formed JSON, yet a nesting this deep is
        // expected to be reported as corrupt.
        QTest::newRow("nested 150,000 deep") << QByteArray(150000, '[') + QByteArray(150000, ']') << QString()
                                             << corrupt;
        // The link rows write no bytes. The preset path becomes a symbolic link, either to a text
        // file of the user's or to a FIFO.
        QTest::newRow("link to the writer's novel") << QByteArray() << QStringLiteral("link") << corrupt;
        QTest::newRow("link to a fifo") << QByteArray() << QStringLiteral("fifo") << corrupt;
    }

    void a_damaged_preset_is_replaced()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, planted);
        QFETCH(QString, reason);
        Rig rig;
        const QString novel = rig.home.filePath(QStringLiteral("novel.txt"));
        write_bytes(novel, "Chapter one");
        const QString fifo = rig.home.filePath(QStringLiteral("fifo"));
        // mkfifo returns 0 on success, and the FIFO exists before any link to it is planted.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString preset = rig.preset(PresetMode::Writer);
        // In a fresh home the presets folder may not exist yet, and both planting a link and
        // writing a file need it.
        QDir().mkpath(QFileInfo(preset).path());
        if (planted == u"link")
            QVERIFY(QFile::link(novel, preset));
        else if (planted == u"fifo")
            QVERIFY(QFile::link(fifo, preset));
        else
            write_bytes(preset, bytes);
        // Unsaved text of an untitled document lives through it.
        rig.window->editor->setPlainText(QStringLiteral("typed, never saved"));
        // setPlainText alone leaves the document unmodified, so the flag is set by hand.
        rig.window->editor->document()->setModified(true); // as typing leaves it
        rig.trigger("solveli_act");

        // Writer Mode's built-in values apply despite the damaged file, and the status message
        // names the kind of damage.
        QCOMPARE(rig.window->editor->textMarginPercent(), 25);
        QCOMPARE(rig.message(), reason);
        QCOMPARE(rig.window->editor->toPlainText(), QStringLiteral("typed, never saved"));
        QVERIFY(rig.window->editor->document()->isModified());
        // The repaired file is a regular file of its own; what a link named is as it was.
        QVERIFY(!QFileInfo(preset).isSymLink());
        QCOMPARE(read_bytes(novel), QByteArray("Chapter one"));
        // The FIFO is still there and still not a regular file, so nothing was written into it.
        QVERIFY(QFileInfo::exists(fifo) && !QFileInfo(fifo).isFile());
        // It holds the settings as committed, without this machine's keys.
        const SettingsDict repaired = read_json(preset);
        QVERIFY(repaired.is_object());
        QCOMPARE(repaired["text_margin_percent"], SettingsDict(25));
        QCOMPARE(repaired["font_size"], SettingsDict(24));
        // The preset carries the same revision as the settings file, so it holds the commit just
        // made.
        QCOMPARE(repaired["settings_revision"], rig.settings()["settings_revision"]);
        for (const std::string_view key : machine_local_settings_keys())
            QVERIFY2(!repaired.contains(key), std::string(key).c_str());

        // The next time the repaired preset applies as a saved one.
        rig.trigger("solveli_act");
        // The second trigger reads the repaired file, so the message now speaks of the saved
        // preset.
        QCOMPARE(rig.message(), QStringLiteral("Writer (சொல்வெளி) Mode applied from your saved preset"));
    }

    void a_saved_preset_applies_with_this_machines_keys()
    {
        Rig rig;
        // The two preferences changed here are both missing from the preset written below, which
        // shows how the two kinds of absent key are treated.
        rig.probe().change_preferences([](Preferences& p) {
            p.word_wrap = false;
            p.auto_hide_scrollbar = true;
        });
        // window_size is machine-local. It is saved now so the preset's own size can be shown not
        // to replace it.
        rig.window->resize(700, 500);
        QVERIFY(rig.probe()._save_preferences());
        const SettingsDict own_size = rig.settings()["window_size"];
        const int before = rig.revision();

        // From another machine, lacking "word_wrap" (fixed default: on) and "auto_hide_scrollbar"
        // (keeps the current value).
        write_bytes(rig.preset(PresetMode::Techie), R"({"text_margin_percent": 10, "font_size": 17,
            "line_spacing_preset": "one_half_lines", "autosave_interval": 0, "window_size": [333, 444],
            "last_opened_file": "/elsewhere/notes.txt", "settings_revision": 90})");
        rig.trigger("engineer_act");

        CodeEditor* editor = rig.window->editor;
        QCOMPARE(editor->textMarginPercent(), 10);
        QCOMPARE(editor->font().pointSize(), 17);
        // word_wrap is absent from the preset and resets to its fixed default, on, though the
        // window had it off.
        QVERIFY(editor->isWordWrap());
        // auto_hide_scrollbar is absent too, yet it keeps the window's current value.
        QVERIFY(editor->isAutoHideScrollbar());
        // An autosave interval of 0 turns autosave off.
        QVERIFY(!rig.probe().autosaver().is_enabled());
        QVERIFY(rig.backend->activations.isEmpty());
        QCOMPARE(rig.message(), QStringLiteral("Techie (நுட்பர்) Mode applied from your saved preset"));

        const SettingsDict file = rig.settings();
        // The preset's own settings_revision of 90 is ignored; the file moves on by one from its
        // own revision.
        QCOMPARE(file["settings_revision"].get<int>(), before + 1);
        QCOMPARE(file["text_margin_percent"], SettingsDict(10));
        QCOMPARE(file["line_spacing_preset"], SettingsDict("one_half_lines"));
        QCOMPARE(file["word_wrap"], SettingsDict(true));
        QCOMPARE(file["autosave_interval"], SettingsDict(0));
        // The preset's window_size and last_opened_file are machine-local and are not applied. The
        // last-opened key stays empty because no file was opened in this test.
        QCOMPARE(file["window_size"], own_size);
        QCOMPARE(file["last_opened_file"], SettingsDict(""));
    }

    void saving_a_preset_asks_and_writes_portable_settings()
    {
        Rig rig;
        rig.probe().change_preferences([](Preferences& p) { p.text_margin_percent = 15; });
        const QString path = rig.preset(PresetMode::Writer);
        // The question that follows is answered Yes.
        rig.prompts->answer_button(StandardButton::Yes);
        rig.trigger("save_as_solveli_preset_act");

        const auto& asked = rig.prompts->last();
        QCOMPARE(asked.kind, QStringLiteral("question"));
        QCOMPARE(asked.title, QStringLiteral("Save Writer Mode Preset"));
        QCOMPARE(asked.text, QStringLiteral("This will overwrite the Writer Mode preset with your current "
                                            "settings:\n\n%1\n\nContinue?")
                                 .arg(QDir::toNativeSeparators(path)));
        QCOMPARE(asked.buttons, (QStringList{"Yes", "No"}));
        // "No" is the default button, so accepting the question without choosing does not
        // overwrite the preset.
        QCOMPARE(asked.default_button, QStringLiteral("No"));

        const SettingsDict preset = read_json(path);
        QCOMPARE(preset["text_margin_percent"], SettingsDict(15));
        // The preset and the settings file share one revision: saving a preset also commits the
        // current settings.
        QCOMPARE(preset["settings_revision"], rig.settings()["settings_revision"]);
        QCOMPARE(rig.settings()["text_margin_percent"], SettingsDict(15));
        for (const std::string_view key : machine_local_settings_keys())
            QVERIFY2(!preset.contains(key), std::string(key).c_str());
        QCOMPARE(rig.message(),
                 QStringLiteral("Writer Mode preset saved → %1").arg(QDir::toNativeSeparators(path)));
        QVERIFY(rig.prompts->verdict().isEmpty());
    }

    void saving_a_preset_can_be_declined_or_fail()
    {
        Rig rig;
        const QString path = rig.preset(PresetMode::Techie);
        // Declining writes no file at all.
        rig.prompts->answer_button(StandardButton::No);
        rig.trigger("save_as_engineer_preset_act");
        QCOMPARE(rig.prompts->last().title, QStringLiteral("Save Techie Mode Preset"));
        QVERIFY(!QFile::exists(path));

        // A folder where the file should be: the settings are still saved, the box tells.
        QVERIFY(QDir().mkpath(path));
        // A directory now stands at the preset's path, so writing the preset file must fail.
        const int before = rig.revision();
        rig.probe().change_preferences([](Preferences& p) { p.text_margin_percent = 20; });
        rig.prompts->answer_button(StandardButton::Yes);
        rig.trigger("save_as_engineer_preset_act");
        QCOMPARE(rig.prompts->last().kind, QStringLiteral("critical"));
        QCOMPARE(rig.prompts->last().title, QStringLiteral("Save Failed"));
        QCOMPARE(rig.prompts->last().text,
                 QStringLiteral("Could not write the preset file.\n\n%1").arg(QDir::toNativeSeparators(path)));
        // The settings were committed even though the preset file could not be written.
        QCOMPARE(rig.revision(), before + 1);
        QVERIFY(rig.prompts->verdict().isEmpty());
    }

    void the_menus_offer_the_modes()
    {
        Rig rig;
        QMenu* help = rig.window->menuBar()->findChild<QMenu*>(QStringLiteral("help_menu"));
        QVERIFY(help);
        // The two mode actions are the first two entries of the Help menu, with their Tamil names
        // beside the English ones.
        QCOMPARE(help->actions().at(0)->text(), QStringLiteral("Writer (சொல்வெளி) Mode"));
        QCOMPARE(help->actions().at(1)->text(), QStringLiteral("Techie (நுட்பர்) Mode"));
        QVERIFY(rig.window->solveli_act->toolTip().startsWith(
            QStringLiteral("Configures a set of preferred settings for professional Tamil writers")));
        QVERIFY(rig.window->save_as_engineer_preset_act->toolTip().startsWith(
            QStringLiteral("Save your current settings as the Techie Mode preset.")));
        // The save action's own text is "Writer Mode Preset", without the word "Save".
        QCOMPARE(rig.window->save_as_solveli_preset_act->text(), QStringLiteral("Writer Mode Preset"));
    }
};

QTEST_MAIN(TestModePresets)
#include "test_mode_presets.moc"
