// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: preferences in and out of the settings file, and the apply step across the areas.
#include "app/notepad.h"

#include "analysis/status_counters.h"
#include "analysis/word_highlighter.h"
#include "appearance/theme_controller.h"
#include "documents/autosaver.h"
#include "documents/document_state.h"
#include "documents/paths.h"
#include "documents/sandbox_access.h"
#include "editor/code_editor.h"
#include "editor/editor_view.h"
#include "editor/word_index_settings.h"
#include "keyboard/keyboard_switcher.h"
#include "markdown/markdown_preview.h"
#include "find/find_replace.h"
#include "settings/preference_schema.h"
#include "settings/preference_table.h"
#include "settings/preferences_store.h"
#include "settings/settings_manager.h"
#include "ui/check_marks.h"
#include "ui/prompts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>

namespace kavrel {

// --- The apply step ---------------------------------------------------------------------

void Notepad::_apply_settings_dict(const SettingsDict& dict)
{
    // A transaction: no handler reached from here may write a half-applied window.
    const auto applying = _preferences->applying();
    // The dictionary is read together with the window's present values; the guard above lives
    // until this call returns, so the whole apply step runs inside it.
    _apply_preferences(read_preferences(dict, _preference_values()));
}

// Each area takes the whole struct and picks out its own fields; _preference_values reads the same
// areas back in a matching list, so an area added here needs its store_preferences call there as
// well.
void Notepad::_apply_preferences(const Preferences& p)
{
    // The caller starts the autosave timer.
    _autosaver->apply_interval(p.autosave_interval);
    _view->apply_preferences(p);
    _counters->apply_preferences(p);
    _theme->apply_preferences(p);
    _highlighter->apply_preferences(p);
    _word_index->apply_preferences(p);
    _keyboard->apply_preferences(p);
    _find->apply_preferences(p);

    // _carried keeps the full struct, including fields no area holds, such as the last opened
    // file, so that _preference_values starts from it and those fields survive the next save.
    _carried = p;
    // The reopen flag lives on the window itself, and set_checked_quietly brings the menu check
    // mark in line with it rather than a plain setChecked.
    _restore_last_session = p.reopen_last_file_on_launch;
    set_checked_quietly(reopen_last_act, _restore_last_session);
    // Last: the pane, shown only for a Markdown document, renders with everything above applied.
    _markdown_preview->apply_preferences(p);
}

// --- Start-up load -----------------------------------------------------------------------

bool Notepad::_load_preferences()
{
    // Returns false when the user picks Exit or the reset cannot be written; true once preferences
    // are applied and autosave has started.
    SettingsManager& settings = _preferences->manager();
    SettingsDict dict = settings.load();

    // A non-empty corrupted_settings_path after load means the file could not be read, and the
    // user must decide before anything is applied.
    if (!settings.corrupted_settings_path.isEmpty()) {
        const QString path = settings.corrupted_settings_path;
        const QString text = QStringLiteral("The settings file below is corrupted.\n\n%1\n\n"
                                            "Do you want to reset settings to defaults, or exit and fix the file "
                                            "manually?")
                                 .arg(path);
        const QList<Choice> choices{{QStringLiteral("Reset to Defaults"), ChoiceRole::Accept, {}},
                                    {QStringLiteral("Exit"), ChoiceRole::Reject, {}},
                                    {QStringLiteral("Copy Path"), ChoiceRole::Action, QStringLiteral("edit-copy")}};
        // Only Copy Path loops: choice 2 copies the path and asks again, choice 0 resets, and any
        // other index returns false.
        for (;;) {
            const int chosen =
                _prompts->choose(this, PromptIcon::Warning, QStringLiteral("Corrupted Settings"), text, choices, 0);
            if (chosen == 2) {
                QApplication::clipboard()->setText(path);
                _show_status(QStringLiteral("Settings path copied to clipboard"), 2500);
                continue;
            }
            if (chosen != 0)
                return false;
            break;
        }
        // The reset writes an empty object over the file; if even that fails, start-up stops
        // rather than run with settings it cannot save.
        if (!settings.save(SettingsDict::object())) {
            const QString error = settings.last_save_error;
            _prompts->critical(this, QStringLiteral("Reset Failed"),
                               QStringLiteral("Could not reset settings. Please fix or remove the settings file "
                                              "manually.\n\n%1\n\nError: %2")
                                   .arg(path, error));
            return false;
        }
        // Clearing the marker and loading again gives dict the freshly written empty object.
        settings.corrupted_settings_path.clear();
        dict = settings.load();
        _show_status(QStringLiteral("Settings reset to defaults"), 2500);
    }

    // Read once: the machine's own keys (start folder, size, maximised state) are used here,
    // the others applied below.
    const Preferences stored = read_preferences(dict, _preference_values());
    // An empty stored folder falls back to the default start directory; otherwise the stored text
    // goes through expand_user with _home_dir.
    default_directory = stored.default_directory.isEmpty() ? _default_start_directory()
                                                           : expand_user(stored.default_directory, _home_dir);
    // In the sandbox a stored folder inside the app container is replaced by the default as well.
    if (_macos_is_sandboxed() && _is_container_path(default_directory))
        default_directory = _default_start_directory();
    // window_size is optional: with none stored the window keeps the size it has.
    if (stored.window_size)
        resize(*stored.window_size);
    // The maximised state is only recorded here, not applied to the window.
    _restore_maximized = stored.window_maximized;

    // The cache is set before the apply and again at the end, since seeding may replace dict with
    // what was written.
    _preferences->set_cache(dict);
    {
        // The block ends the applying guard before seeding commits anything.
        const auto applying = _preferences->applying();
        _apply_preferences(stored);
    }

    // Seeding: write back the corrected values of keys a hand-edited or old file lacks.
    const Preferences applied = _preference_values();
    // Only the keys from seeded_preference_values are overwritten; other keys in the file stay,
    // and dict takes the on-disk result only when the commit reports it was written.
    if (needs_seeding(dict, applied)) {
        SettingsDict seeded = dict;
        const SettingsDict values = seeded_preference_values(applied);
        for (auto it = values.begin(); it != values.end(); ++it)
            seeded[it.key()] = it.value();
        if (auto [written, on_disk] = _preferences->_commit_settings(seeded); written)
            dict = on_disk;
    }

    // Reopen the last document, unless this launch was asked to start empty.
    if (_restore_flag && _restore_last_session && !stored.last_opened_file.isEmpty()) {
        // When a file was named at launch, the last session file is only remembered in
        // _last_session_file, not opened.
        if (_initial_file && !_initial_file->isEmpty())
            _last_session_file = stored.last_opened_file;
        else
            _load_initial_path(stored.last_opened_file, StartupOpen::LastSession);
    }

    _preferences->set_cache(dict);
    // Autosave starts only here, after the apply and any reopen.
    _autosaver->_start_autosave();
    return true;
}

// --- The live values ---------------------------------------------------------------------

Preferences Notepad::_preference_values() const
{
    // Each area overwrites its own fields on top of the carried struct with its live values.
    Preferences p = _carried;
    // The autosaver's interval replaces the carried one only when it reports a value.
    if (const std::optional<int> interval = _autosaver->interval_minutes())
        p.autosave_interval = *interval;
    _view->store_preferences(p);
    _counters->store_preferences(p);
    _theme->store_preferences(p);
    _highlighter->store_preferences(p);
    _word_index->store_preferences(p);
    _keyboard->store_preferences(p);
    _find->store_preferences(p);
    _markdown_preview->store_preferences(p);
    p.reopen_last_file_on_launch = _restore_last_session;
    return p;
}

// --- Saving ------------------------------------------------------------------------------

bool Notepad::_save_preferences()
{
    // Returns false without writing when the store says saving is not possible.
    if (!_preferences->can_save())
        return false;
    try {
        const SettingsDict& cache = _preferences->cache();
        // A cache that is not an object is replaced by an empty one; otherwise keys in the cache
        // that Preferences does not cover are written back with the rest.
        SettingsDict d = cache.is_object() ? cache : SettingsDict::object();
        Preferences p = _preference_values();

        // The write keeps the size within what reading accepts.
        p.window_size = isMinimized() && normalGeometry().isValid() ? normalGeometry().size() : size();
        p.window_maximized = isMaximized();
        p.default_directory = default_directory;

        // With a path, the grant string wins over the path; with none, the old value is kept when
        // reopen is off or a background open is pending, and cleared only when reopen is on and
        // nothing is loading.
        if (_document->current_path)
            p.last_opened_file = _document->_grant_path.value_or(*_document->current_path);
        else if (!_restore_last_session || _awaiting_background_open) // a file still loading keeps the old one
            p.last_opened_file = json_text(d.value("last_opened_file", SettingsDict("")));
        else
            p.last_opened_file.clear();

        write_preferences(p, d);
        return _preferences->write(d);
    } catch (const std::exception& e) {
        // Any standard exception from building or writing is reported and becomes false instead of
        // escaping to the caller.
        _preferences->_report_settings_save_failure(QString::fromUtf8(e.what()));
        return false;
    }
}

void Notepad::_on_reopen_last_toggled(bool checked)
{
    // The flag is set before saving so that _preference_values reports the new state.
    _restore_last_session = checked;
    _save_preferences();
}

} // namespace kavrel
