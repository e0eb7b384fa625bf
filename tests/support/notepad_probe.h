// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/mixed_forms_notice.h"
#include "analysis/status_counters.h"
#include "analysis/word_highlighter.h"
#include "app/notepad.h"
#include "appearance/theme_controller.h"
#include "documents/autosaver.h"
#include "documents/background_load.h"
#include "documents/disk_watch.h"
#include "documents/document_state.h"
#include "documents/recovery_offer.h"
#include "editor/editor_view.h"
#include "editor/word_index_settings.h"
#include "markdown/markdown_editing.h"
#include "markdown/markdown_preview.h"
#include "markdown/pdf_export.h"
#include "keyboard/keyboard_switcher.h"
#include "find/find_replace.h"
#include "settings/mode_presets.h"
#include "settings/preferences_store.h"

#include <QMenu>

namespace kavrel {

// The tests' one way into a window's private parts: its areas, and the window-level steps
// that cross them. Nothing in the program uses it.
class NotepadProbe {
public:
    // Tests hold windows as they like; the probe reaches into them either way.
    explicit NotepadProbe(const Notepad& window)
        : w(const_cast<Notepad&>(window))
    {
    }

    // --- The areas
    DocumentState& document() const { return *w._document; }
    Autosaver& autosaver() const { return *w._autosaver; }
    DiskWatch& disk_watch() const { return *w._disk_watch; }
    EditorView& view() const { return *w._view; }
    StatusCounters& counters() const { return *w._counters; }
    MixedFormsNotice& forms_notice() const { return *w._forms_notice; }
    WordHighlighter& highlighter() const { return *w._highlighter; }
    WordIndexSettings& word_index() const { return *w._word_index; }
    ThemeController& theme() const { return *w._theme; }
    FindReplace& find() const { return *w._find; }
    PreferencesStore& preferences() const { return *w._preferences; }
    MarkdownEditing& markdown() const { return *w._markdown; }
    MarkdownPreview& markdown_preview() const { return *w._markdown_preview; }
    PdfExport& pdf_export() const { return *w._pdf_export; }
    RecoveryOffer& recovery_offer() const { return *w._recovery_offer; }
    KeyboardSwitcher& keyboard() const { return *w._keyboard; }
    ModePresets& presets() const { return *w._presets; }
    // The load of a large file still under way; null when none is.
    BackgroundLoad* background_open() const { return w._background_open.get(); }

    // --- The steps that cross areas
    bool _open_file_path(const QString& path, bool notify_errors = true, bool show_status = true) const
    {
        return w._open_file_path(path, notify_errors, show_status);
    }
    void _load_initial_path(const QString& path) const { w._load_initial_path(path); }
    bool _maybe_save_changes() const { return w._maybe_save_changes(); }
    void _update_default_directory(const QString& directory) const { w._update_default_directory(directory); }
    QString _io_path(const QString& path) const { return w._io_path(path); }
    bool _save_preferences() const { return w._save_preferences(); }
    void _apply_settings_dict(const SettingsDict& dict) const { w._apply_settings_dict(dict); }
    Preferences _preference_values() const { return w._preference_values(); }
    // Changes the live preferences as `change` says and applies them, like a settings file read
    // at start-up; nothing is saved.
    template <typename Change> void change_preferences(Change change) const
    {
        Preferences p = w._preference_values();
        change(p);
        const auto applying = w._preferences->applying();
        w._apply_preferences(p);
    }
    void set_document_writer(std::function<void(const QString&, const QString&)> writer) const
    {
        w._document_writer = std::move(writer);
    }

    // --- Window state
    const QString& default_directory() const { return w.default_directory; }
    void set_default_directory(const QString& folder) const { w.default_directory = folder; }
    const std::optional<QString>& last_session_file() const { return w._last_session_file; }
    bool restore_maximized() const { return w._restore_maximized; }
    void set_restore_maximized(bool maximized) const { w._restore_maximized = maximized; }
    void set_last_session_file(const QString& path) const { w._last_session_file = path; }
    bool restore_last_session() const { return w._restore_last_session; }
    QMenu* status_bar_menu() const { return w._status_bar_menu; }

private:
    Notepad& w;
};

} // namespace kavrel
