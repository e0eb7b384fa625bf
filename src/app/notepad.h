// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/preferences.h"
#include "settings/settings_dict.h"

#include <QMainWindow>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QAction;
class QActionGroup;
class QKeySequence;
class QLabel;
class QMenu;
class QShortcut;
class QSplitter;
class QStatusBar;
class QTextBrowser;

namespace kavrel {

class Autosaver;
class BackgroundLoad;
class CodeEditor;
class Desktop;
class DiskWatch;
class DocumentState;
class EditorView;
class FileError;
struct LoadedDocument;
class MarkdownEditing;
class MarkdownPreview;
class MarkdownRenderer;
class MixedFormsNotice;
class PdfExport;
class ModePresets;
class KeyboardBackend;
class KeyboardSwitcher;
class FindReplace;
class PreferencesStore;
class Prompts;
class RecoveryOffer;
class StatusCounters;
class ThemeController;
struct UserMessage;
class WordHighlighter;
class WordIndexSettings;

// What the window takes from the process around it. Tests replace every part; the defaults
// are the real dialogs, the real desktop and the running program.
struct NotepadEnvironment {
    std::shared_ptr<Prompts> prompts;  // default: the real Qt dialogs
    std::shared_ptr<Desktop> desktop;  // default: the system's
    QString program_path;              // default: the running executable
    QString home_dir;                  // default: the user's home folder
    QString program_dir;               // default: the running executable's folder (settings beside it)
    std::shared_ptr<KeyboardBackend> keyboard; // default: the platform's keyboard layouts
    // The initial file's load, started before the application object (see run_kavrel); by
    // default the window starts it itself when the file is large.
    std::shared_ptr<BackgroundLoad> initial_load;
};

// The main window: one per process, one document at a time. It builds the areas (document
// and autosave, the recovery offer, editor view, counters, highlighting, word index, theme,
// find and replace, Markdown editing, keyboard switching, preferences), owns the commands and menus, wires the areas together and runs the steps
// that cross them: opening, writing, asking about unsaved changes, applying and saving the
// preferences, closing.
// docs/architecture.md names the area class of every feature.
class Notepad : public QMainWindow {
    Q_OBJECT

public:
    explicit Notepad(std::optional<QString> initial_file = std::nullopt, bool restore_last_session = true,
                     NotepadEnvironment environment = {});
    ~Notepad() override;

    // False when the user chose to exit at a corrupt settings file: the window must not be shown.
    bool startup_cancelled() const { return _startup_cancelled; }

    // --- Commands
    void new_file();
    void new_window();
    // Opens `path` in a new window of the program (a link from the preview).
    void _open_in_new_window(const QString& path);
    void open_file();
    bool save_file();
    // Save As; `suggested` is a file-name stem without extension for the dialog to start at.
    bool save_file_as(const QString& suggested = QString());
    // An operating-system request to open `path`: asks about unsaved changes first.
    void open_requested_file(const QString& path);
    // Continues the unsaved copy another window's "Recover Unsaved Work" handed over; this
    // window then offers no copies itself.
    void open_handed_over_copy(const QString& path);
    // Help › About.
    void show_about();

    QAction* new_act = nullptr;
    QAction* new_window_act = nullptr;
    QAction* open_act = nullptr;
    QAction* save_act = nullptr;
    QAction* save_as_act = nullptr;
    QAction* export_text_pdf_act = nullptr;
    QAction* export_md_pdf_act = nullptr;
    QAction* exit_act = nullptr;
    QAction* view_recovery_folder_act = nullptr;
    QAction* empty_recovery_act = nullptr;
    QAction* undo_act = nullptr;
    QAction* redo_act = nullptr;
    QAction* cut_act = nullptr;
    QAction* copy_act = nullptr;
    QAction* paste_act = nullptr;
    QAction* find_act = nullptr;
    QAction* find_next_act = nullptr;
    QAction* replace_act = nullptr;
    QAction* replace_all_act = nullptr;
    QAction* search_web_act = nullptr;
    QAction* select_all_act = nullptr;
    QAction* font_act = nullptr;
    QAction* wrap_act = nullptr;
    QAction* line_spacing_condensed_act = nullptr;
    QAction* line_spacing_single_act = nullptr;
    QAction* line_spacing_one_half_act = nullptr;
    QAction* line_spacing_double_act = nullptr;
    QAction* line_spacing_triple_act = nullptr;
    QAction* margin_5_act = nullptr;
    QAction* margin_10_act = nullptr;
    QAction* margin_15_act = nullptr;
    QAction* margin_20_act = nullptr;
    QAction* margin_25_act = nullptr;
    QAction* margin_reset_act = nullptr;
    QAction* line_numbers_act = nullptr;
    QAction* auto_hide_scrollbar_act = nullptr;
    QAction* word_index_act = nullptr;
    QAction* unicode_substring_highlight_act = nullptr;
    QAction* status_words_act = nullptr;
    QAction* status_sentences_act = nullptr;
    QAction* status_chars_act = nullptr;
    QAction* reading_time_act = nullptr;
    QAction* status_line_act = nullptr;
    QAction* status_col_act = nullptr;
    QAction* reopen_last_act = nullptr;
    QAction* autosave_disabled_act = nullptr;
    QAction* autosave_2min_act = nullptr;
    QAction* autosave_5min_act = nullptr;
    QAction* autosave_15min_act = nullptr;
    QAction* autosave_30min_act = nullptr;
    // Edit and Markdown: the editing commands.
    QAction* goto_act = nullptr;
    QAction* time_date_act = nullptr;
    QAction* collapse_blank_lines_act = nullptr;
    QAction* insert_blank_lines_act = nullptr;
    QAction* normalize_unicode_act = nullptr;
    QAction *insert_h1_act = nullptr, *insert_h2_act = nullptr, *insert_h3_act = nullptr;
    QAction *insert_h4_act = nullptr, *insert_h5_act = nullptr, *insert_h6_act = nullptr;
    QAction *insert_ul_act = nullptr, *insert_ol_act = nullptr, *insert_checkbox_act = nullptr;
    QAction *insert_emphasis_act = nullptr, *insert_strong_act = nullptr, *insert_strong_emphasis_act = nullptr;
    QAction *insert_highlight_act = nullptr, *insert_strikethrough_act = nullptr;
    QAction *insert_quote_act = nullptr, *insert_code_block_act = nullptr;
    QAction *insert_image_act = nullptr, *insert_hyperlink_act = nullptr;
    QAction *insert_hr_act = nullptr, *insert_table_act = nullptr;
    QAction* keyboards_act = nullptr;
    QAction* markdown_preview_act = nullptr;
    QAction* markdown_refresh_preview_act = nullptr;
    // Writer and Techie Mode, and saving the settings as either preset.
    QAction* solveli_act = nullptr;
    QAction* engineer_act = nullptr;
    QAction* save_as_solveli_preset_act = nullptr;
    QAction* save_as_engineer_preset_act = nullptr;
    QAction* appearance_act = nullptr;
    // Help: Debug Info, the project page, About.
    QAction* debug_info_act = nullptr;
    QAction* releases_act = nullptr;
    QAction* about_act = nullptr;

    // --- Widgets
    CodeEditor* editor = nullptr;
    QTextBrowser* preview = nullptr;
    QSplitter* editor_splitter = nullptr;
    QStatusBar* status = nullptr;
    QMenu* file_menu = nullptr;
    QLabel* layout_label = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class NotepadProbe;

    // --- Construction: areas, commands, menus, wiring
    void _create_areas(const QString& program_dir, const QString& config_home, std::shared_ptr<KeyboardBackend> keyboard);
    void _build_status_bar();
    void _create_actions();
    void _create_menus();
    void _connect_signals();
    void _install_shortcuts();
    // A command stored in `field`, named `name` (the field's name) so tests and tools find it.
    QAction* _new_action(QAction* Notepad::*field, const char* name, const QString& label,
                         const QKeySequence& shortcut = {});
    // The same for a command marked as one that changes, saves or exports the document: the
    // loading state turns every such command off (`_document_commands`).
    QAction* _new_doc_action(QAction* Notepad::*field, const char* name, const QString& label,
                             const QKeySequence& shortcut = {});
    QAction* _new_toggle(QAction* Notepad::*field, const char* name, const QString& label, bool checked,
                         const QKeySequence& shortcut = {});
    // One entry of a one-of-N menu: its command, name, label and the value it stands for.
    struct GroupEntry {
        QAction* Notepad::*field;
        const char* name;
        const char* label;
        QVariant value;
    };
    // An exclusive group of checkable commands, each carrying its value as data.
    QActionGroup* _new_group(std::initializer_list<GroupEntry> entries);

    // --- Lifecycle and title
    // True when the caller may discard or replace the current document; false when the user
    // cancelled or the save failed.
    bool _maybe_save_changes();
    void _update_title();
    void _show_status(const QString& text, int timeout_ms);
    // Shows the export commands that suit the open document's extension.
    void _update_export_menu_visibility();

    // --- Opening
    // Replaces the document by the file at `path`; true when it did. With `notify_errors`
    // false every failure is silent; with `show_status` false no "Opened" message.
    bool _open_file_path(const QString& path, bool notify_errors = true, bool show_status = true);
    // The window's half of an open: the read and decoded file becomes the document, or the
    // reason it cannot is reported (when `notify_errors`). True when the document was replaced.
    bool _open_loaded(std::variant<LoadedDocument, UserMessage> loaded, bool notify_errors, bool show_status);
    // What a file opened at start-up is: the one the launch names (told of every failure, then
    // falling back to the last session's file), the last session's own (silent), or that fallback.
    enum class StartupOpen { Initial, LastSession, LastSessionFallback };
    // Opens a file at start-up. A large one loads on a thread while the window shows that it
    // is loading; its result then opens as any other. A small one opens at once.
    void _load_initial_path(const QString& path, StartupOpen kind = StartupOpen::Initial);
    // What follows a start-up open: for the launch's file, the status message and fallback of a
    // failure, or forgetting the fallback; for the fallback, the message that it opened.
    void _after_startup_open(const QString& path, StartupOpen kind, bool opened);
    void _finish_background_open();
    // Drops a load still running, and the loading state with it; for every other change of the
    // document and for closing.
    void _abandon_background_open();
    // Puts the pieces the load has decoded so far after those already in the editor.
    void _take_background_pieces();
    void _append_background_pieces(std::vector<QString>& pieces);
    // The loading state: title, read-only editor, the commands that change or write the
    // document off, autosave held.
    void _set_loading_state(bool loading);
    void _warn_if_save_will_convert();
    // The "Already Open" warning.
    void _warn_document_open_elsewhere();
    // Replaces the text by what another program left in the document's file, as one undo step,
    // keeping the caret's paragraph and the scroll position; a large file is read on a thread.
    void _reload_from_disk();
    void _finish_background_reload();
    void _apply_reload(std::variant<LoadedDocument, UserMessage> loaded);
    // Takes a recovery copy of this process as an untitled, modified document.
    void _open_recovered_copy(const QString& path);

    // --- Saving
    // A file-name stem from the document's first words, or "".
    QString _suggest_filename() const;
    // The exact path string for a sandboxed write of `path`: the granted spelling when it
    // names the same file, else `path` (outside the sandbox always `path`).
    QString _io_path(const QString& path) const;
    // The manual save of the document to `path`; reports a failure itself and returns false.
    // When `path` is the document's file and another program changed it since it was read or
    // written here, asks first.
    bool _write_to_path(const QString& path, bool allow_save_as = true);
    enum class ChangedFileAnswer { Overwrite, SaveAs, Cancel };
    // "Changed on Disk": Overwrite, Save As… or Cancel.
    ChangedFileAnswer _ask_about_changed_file();
    // The "Save Failed" box. True only when the user took the offered Save As and it saved.
    bool _report_save_failure(const QString& path, const FileError& exc, bool allow_save_as = true);
    // Makes the folder of the last opened or saved file (or the folder given) the start folder.
    void _update_default_directory(const QString& directory);

    // --- Preferences
    // False when the user chose to exit at a corrupt settings file (start-up is cancelled).
    bool _load_preferences();
    // Pushes a settings dictionary into the live window. Never touches the disk, and nothing
    // saves while it runs.
    void _apply_settings_dict(const SettingsDict& dict);
    // The apply step proper: every area takes its part of `preferences`.
    void _apply_preferences(const Preferences& preferences);
    // Writes the window's state, merged with what other windows wrote; true when written.
    bool _save_preferences();
    // The live, corrected value of every preference, gathered from the areas.
    Preferences _preference_values() const;
    void _on_reopen_last_toggled(bool checked);

    // --- Appearance
    // The Appearance dialog; after OK its choices are stored, applied and saved in one go.
    void _show_appearance_dialog();

    // --- Help (app/notepad_help.cpp)
    void _open_project_page();
    // The Debug Info dialog over the window's state now.
    void _show_debug_info();

    // --- Seams
    std::shared_ptr<Prompts> _prompts;
    std::shared_ptr<Desktop> _desktop;
    QString _program_path;
    QString _home_dir;
    // Writes the document's text to a path for a manual save, throwing FileError on failure:
    // the atomic writer when empty. Tests put a failing writer here.
    std::function<void(const QString& path, const QString& text)> _document_writer;

    // --- Areas. Declared in the order they may depend on each other: the document first, so
    // that it outlives the autosave that writes it from background threads.
    std::unique_ptr<DocumentState> _document;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<Autosaver> _autosaver;
    std::unique_ptr<DiskWatch> _disk_watch;
    std::unique_ptr<EditorView> _view;
    std::unique_ptr<StatusCounters> _counters;
    std::unique_ptr<WordHighlighter> _highlighter;
    // Says once that the document mixes the two Unicode forms of a letter.
    std::unique_ptr<MixedFormsNotice> _forms_notice;
    std::unique_ptr<WordIndexSettings> _word_index;
    std::unique_ptr<ThemeController> _theme;
    std::unique_ptr<MarkdownEditing> _markdown;
    // The thread that makes Markdown pages, for the preview and the PDF export; it goes after them.
    std::unique_ptr<MarkdownRenderer> _markdown_renderer;
    std::unique_ptr<MarkdownPreview> _markdown_preview;
    std::unique_ptr<RecoveryOffer> _recovery_offer;
    std::unique_ptr<KeyboardSwitcher> _keyboard;
    std::unique_ptr<FindReplace> _find;
    std::unique_ptr<PdfExport> _pdf_export;
    std::unique_ptr<ModePresets> _presets;

    // The applied values, the base that the areas' own values overwrite when they are gathered
    // again, so that saving writes back as they came the keys no area keeps.
    Preferences _carried;
    QString default_directory;
    QMenu* _status_bar_menu = nullptr;
    QList<QShortcut*> _font_shortcuts;
    QList<QShortcut*> _plain_paste_shortcuts;
    // The commands made by `_new_doc_action`, in the order made.
    QList<QAction*> _document_commands;

    // --- Start-up
    std::optional<QString> _initial_file;
    // The launch's own wish: false for a window started empty, whatever the preference says.
    bool _restore_flag = true;
    bool _restore_last_session = true;
    std::optional<QString> _last_session_file;
    std::shared_ptr<BackgroundLoad> _background_open;
    bool _awaiting_background_open = false;
    bool _background_text_shown = false; // pieces of the loading file are in the editor
    StartupOpen _background_open_kind = StartupOpen::Initial;
    // The reload of a large file still being read, and the document's revision when it began.
    std::unique_ptr<BackgroundLoad> _background_reload;
    int _background_reload_revision = 0;
    bool _restore_maximized = false;
    bool _startup_cancelled = false;
};

} // namespace kavrel
