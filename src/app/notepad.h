// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/text_counts.h"
#include "analysis/words.h"
#include "documents/document_loader.h"
#include "documents/file_error.h"
#include "documents/worker_link.h"
#include "editor/editor_host.h"
#include "platform/platform_integration.h"
#include "settings/app_data.h"
#include "settings/preference_schema.h"

#include <QColor>
#include <QLockFile>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextEdit>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QKeySequence;
class QLabel;
class QMenu;
class QShortcut;
class QSplitter;
class QTimer;
class QStatusBar;
class QTextBrowser;

namespace kavrel {

class ClickableLabel;
class CodeEditor;
class Desktop;
class FileError;
class Prompts;
class SettingsManager;

// What the window takes from the process around it. Tests replace every part; the defaults
// are the real dialogs, the real desktop and the running program.
struct NotepadEnvironment {
    std::shared_ptr<Prompts> prompts;  // default: the real Qt dialogs
    std::shared_ptr<Desktop> desktop;  // default: the system's
    QString program_path;              // default: the running executable
    QString home_dir;                  // default: the user's home folder
    QString program_dir;               // default: the running executable's folder (settings beside it)
};

// The main window: one per process, one document at a time. It reads widget state, calls
// the pure functions of each subsystem, applies their results and asks the user.
class Notepad : public QMainWindow, public EditorHost {
    Q_OBJECT

Q_SIGNALS:
    // Emitted by the background writers (autosave and recovery copies); delivered to the
    // window's thread by queued connections.
    void _autosave_succeeded();
    void _autosave_failed(const kavrel::FileError& error);
    void _autosave_superseded();
    void _recovery_succeeded(const QString& path);
    void _recovery_failed();

public:
    explicit Notepad(std::optional<QString> initial_file = std::nullopt, bool restore_last_session = true,
                     NotepadEnvironment environment = {});
    ~Notepad() override;

    // --- Lifecycle and title
    void new_file();
    // True when the caller may discard or replace the current document; false when the user
    // cancelled or the save failed.
    bool _maybe_save_changes();
    void _update_title();
    void new_window();

    // --- Opening files
    static constexpr qint64 _MAX_OPEN_FILE_BYTES = MAX_OPEN_FILE_BYTES;
    static const QString NATIVE_NEWLINE;
    // Replaces the document by the file at `path`; true when it did. With `notify_errors`
    // false every failure is silent; with `show_status` false no "Opened" message.
    bool _open_file_path(const QString& path, bool notify_errors = true, bool show_status = true);
    void open_file();
    void _load_initial_path(const QString& path);
    static bool _has_wide_ascii_nul_pattern(const QByteArray& raw_bytes, int width);
    static QString _detect_newline_style(const QString& text);
    QString _describe_source_format() const;
    QStringList _pending_conversions() const;
    void _warn_if_save_will_convert();

    // --- Saving
    bool save_file();
    // Save As; `suggested` is a file-name stem without extension for the dialog to start at.
    bool save_file_as(const QString& suggested = QString());
    // A file-name stem from the document's first words, or "".
    QString _suggest_filename() const;
    // The exact path string for a sandboxed write of `path`: the granted spelling when it
    // names the same file, else `path` (outside the sandbox always `path`).
    QString _io_path(const QString& path) const;
    // The manual save of the document to `path`; reports a failure itself and returns false.
    bool _write_to_path(const QString& path, bool allow_save_as = true);
    // The "Save Failed" box. True only when the user took the offered Save As and it saved.
    bool _report_save_failure(const QString& path, const FileError& exc, bool allow_save_as = true);
    // Makes the folder of the last opened or saved file (or the folder given) the start folder.
    void _update_default_directory(const QString& directory);
    // Writes the document's text to a path for a manual save, throwing FileError on failure:
    // the atomic writer when empty. Tests put a failing writer here.
    std::function<void(const QString& path, const QString& text)> _document_writer;

    // --- Settings store
    static constexpr QLatin1String USER_DOCUMENTS_DIR_NAME = APP_DATA_DIR_NAME;
    static constexpr QLatin1String _LEGACY_USER_DOCUMENTS_DIR_NAME = LEGACY_APP_DATA_DIR_NAME;
    // The app data folder under `home` (empty: the user's home), created when possible.
    static QString _get_app_data_dir(const QString& home = QString());
    std::unique_ptr<SettingsManager> settings;

    // --- Preferences: the apply step, start-up load, saving and the cross-window merge
    static int _normalize_reading_speed(const SettingsDict& value, int default_wpm);
    static int _normalize_opacity(const SettingsDict& value, int default_value);
    static QString _normalize_word_index_color(const SettingsDict& value);
    static QString _normalize_word_index_alignment(const SettingsDict& value);
    static WordIndexVisualPreset _word_index_visual_preset_for_color(const SettingsDict& color);
    static QString _normalize_theme_mode(const SettingsDict& value);
    static QString _normalize_hex_color(const SettingsDict& value, const QString& default_color);
    static QString _normalize_search_url_prefix(const SettingsDict& value, const QString& default_prefix);
    static QString _normalize_line_spacing_preset(const SettingsDict& value);
    static int _line_spacing_percent_for_preset(const SettingsDict& preset);
    // Sets a checkable command without running its handler; a missing command is ignored.
    static void _sync_action_checked(QAction* action, bool wanted);
    // Pushes a settings dictionary into the live window. Never touches the disk, and nothing
    // saves while it runs.
    void _apply_settings_dict(const SettingsDict& dict);
    void _apply_settings_dict_inner(const SettingsDict& dict);
    // False when the user chose to exit at a corrupt settings file (start-up is cancelled).
    bool _load_preferences();
    // Writes the window's state, merged with what other windows wrote; true when written.
    bool _save_preferences();
    // (written, the dictionary now on disk) or (false, the unchanged cache).
    std::pair<bool, SettingsDict> _commit_settings(const SettingsDict& dict);
    void _report_settings_save_failure(const QString& error);
    void _on_reopen_last_toggled(bool checked);
    // Restarts the deferred save: a burst of zoom steps or divider drags writes once.
    void _schedule_preferences_save();
    static QString _platform_default_font_family();
    // The corrected live values of the keys that start-up seeds.
    SettingsDict _preference_values() const;

    SettingsDict _settings_cache = SettingsDict::object();
    bool _settings_reset_pending = false;
    bool _applying_preferences = false;
    bool _settings_save_warned = false;
    QString _last_settings_save_error;
    QTimer* _font_size_save_timer = nullptr;
    // The launch's own wish: false for a window started empty, whatever the preference says.
    bool _restore_flag = true;

    // Preference-backed fields of the subsystems that use them.
    std::optional<int> _autosave_interval_minutes;
    bool _status_show_words = true;
    bool _status_show_sentences = true;
    bool _status_show_chars = true;
    bool _status_show_line = true;
    bool _status_show_col = true;
    bool _reading_time_enabled = false;
    int _tamil_reading_wpm = 150;
    int _english_reading_wpm = 250;
    bool _quick_switch_enabled = true;
    bool _force_anjal_english = true;
    QString _appearance_theme_mode = QStringLiteral("follow_os");
    QString _appearance_custom_bg = QStringLiteral("#202124");
    QString _appearance_custom_fg = QStringLiteral("#f1f3f4");
    bool _unicode_substring_highlight = false;
    bool _word_index_enabled = false;
    bool _word_index_adaptive_density = true;
    int _word_index_backdrop_opacity_dark = 78;
    int _word_index_backdrop_opacity_light = 70;
    int _word_index_text_opacity = 255;
    int _word_index_halo_opacity_dark = 230;
    int _word_index_halo_opacity_light = 245;
    QString _word_index_color = QStringLiteral("white");
    QString _word_index_alignment = QStringLiteral("right");
    int _word_index_top_margin = 20;
    QString _google_search_url_prefix = QString::fromLatin1(DEFAULT_GOOGLE_SEARCH_URL_PREFIX);
    QString _sorkuvai_search_url_prefix = QString::fromLatin1(DEFAULT_SORKUVAI_SEARCH_URL_PREFIX);
    bool _markdown_preview_visible = false;
    QList<int> _preview_split_sizes;

    // --- Commands, menus and shortcuts
    void _create_actions();
    void _create_menus();
    void _connect_signals();
    void _install_shortcuts();
    // Shows the export commands that suit the open document's extension.
    void _update_export_menu_visibility();

    QAction* new_act = nullptr;
    QAction* new_window_act = nullptr;
    QAction* open_act = nullptr;
    QAction* save_act = nullptr;
    QAction* save_as_act = nullptr;
    QAction* export_text_pdf_act = nullptr;
    QAction* export_md_pdf_act = nullptr;
    QAction* exit_act = nullptr;
    QAction* undo_act = nullptr;
    QAction* redo_act = nullptr;
    QAction* cut_act = nullptr;
    QAction* copy_act = nullptr;
    QAction* paste_act = nullptr;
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
    QAction* reopen_last_act = nullptr;
    QMenu* file_menu = nullptr;
    QMenu* _status_bar_menu = nullptr;
    QList<QShortcut*> _font_shortcuts;
    QList<QShortcut*> _plain_paste_shortcuts;

    // --- Font size and the Font dialog
    static constexpr int MIN_FONT_POINT_SIZE = 6;
    static constexpr int MAX_FONT_POINT_SIZE = 100;
    // One zoom step (+1 or -1) from the keys.
    void _change_font_size(int step);
    // One clamped size change of `steps` points; the preferences follow 400 ms later.
    void _apply_font_size_delta(int steps);
    void change_font();
    bool editor_change_font_size(int step) override;
    bool editor_apply_font_size_delta(int steps) override;

    // --- Line spacing and margins
    // One of the preset keys ("condensed", "single_line", "one_half_lines", "double", "triple").
    QString _line_spacing_preset = QStringLiteral("single_line");
    // Normalises and stores the preset, applies its percentage, sets the Line Spacing check
    // marks, then saves the preferences and shows "Line spacing: {name}" when asked to.
    void _set_line_spacing_preset(const QString& preset, bool save = true, bool show_status = true);
    // Whole-number percent kept within 50..300 (no number: 100), handed to the editor.
    void _apply_line_spacing_to_document(double percent);
    // Checks the one Line Spacing entry of the normalised preset and unchecks the others.
    void _update_line_spacing_menu(const QString& preset);
    // 0, 5, 10, 15, 20 or 25 (anything else: 0) to the editor, the Margins check marks, the
    // status message and the preferences.
    void _set_text_margin_percent(double percent, bool save = true, bool show_status = true);

    // --- Editor view
    bool _auto_hide_scrollbar = false;
    void _toggle_wrap(bool checked);
    void _toggle_line_numbers(bool checked);
    void _toggle_auto_hide_scrollbar(bool checked);

    // --- Word index overlay
    // Pushes the stored overlay look to the editor: the five opacities, the colour, the
    // alignment, the adaptive-density flag, then the top margin.
    void _apply_word_index_preferences();
    // The "Word Index Overlay" command's handler: stores the wish, shows or hides the overlay
    // and saves the preferences.
    void _toggle_word_index(bool checked);
    // A click on the word counter flips the command, which runs _toggle_word_index.
    void _toggle_word_index_from_status_label();
    bool editor_extract_word_spans(QStringView text, std::vector<WordSpan>& spans) override;

    // --- Word match highlighting
    static constexpr int _HIGHLIGHT_MATCH_LIMIT = 1000;
    // True for a non-empty text without white space (in the Unicode sense).
    static bool _is_single_word(const QString& text);
    // Restarts the 80 ms wait before the selection is judged.
    void _schedule_word_highlight_update();
    // The timer's slot: highlights the occurrences of a selected single word, or removes them.
    void _update_word_highlights();
    // Finds and paints the occurrences of `word`; the number of matches (at most the limit).
    int _apply_word_highlights(const QString& word);
    // Gives the editor back exactly the extra selections it had before the highlights.
    void _clear_word_highlights();
    // Removes the highlights and empties the match label.
    void _drop_word_highlights();
    // "Matches: N", "Matches: N+" when capped, or empty without a word.
    void _update_word_match_status(const std::optional<QString>& word, int count);
    void _clear_word_highlight_on_navigation();
    void _clear_word_highlight_on_blur();
    void _toggle_unicode_substring_highlight(bool enabled);
    bool editor_clear_word_highlight_on_navigation() override;
    bool editor_clear_word_highlight_on_blur() override;

    QTimer* _word_highlight_timer = nullptr;
    std::optional<QString> _current_highlight_word;
    QList<QTextEdit::ExtraSelection> _word_highlight_selections;
    QList<QTextEdit::ExtraSelection> _base_extra_selections;
    bool _word_highlight_capped = false;

    // --- Theme
    // The dark-mode decision: whether the editor shows a dark palette for the stored mode.
    bool _is_dark_mode_active() const;
    // Whether the system shows a dark appearance: the toolkit's colour scheme where this Qt
    // reports one, else the palette taken at start-up, else the current palette. Light
    // without an application object.
    bool _is_os_dark_mode() const;
    // Installs the application palette for the stored mode (and, where the platform's menus
    // need it, their style sheet), then repaints the editor. Does nothing without an
    // application object.
    void _apply_theme_preferences();
    static QString _make_menu_stylesheet(const QColor& background, const QColor& hover_background,
                                         const QColor& border, const QColor& text,
                                         const QColor& selection_background, const QColor& selection_text);
    // The style sheet for a dialog built now; the dialog keeps it when the theme changes later.
    QString _make_dialog_stylesheet() const;
    // Follows the system's new appearance when the stored mode is "follow_os".
    void _on_os_color_scheme_changed();
    // Connects the toolkit's colour-scheme notification where this Qt has one.
    void _connect_theme_signals();
    // Gives the boxes of real Qt prompts the dialog style sheet of the moment.
    void _connect_prompt_style_sheet();
    // How dialogs and menus follow the theme on this platform; tests put another platform's here.
    ThemePlatformRules _theme_platform_rules = app_shell_platform().theme_rules();

    // --- Status bar counters and reading time
    // Width samples of the word, sentence, character and reading-time labels: the normal set,
    // then the set reserved while a selection is counted.
    static constexpr const char* _COUNTER_WIDTHS[2][4] = {
        {"Words: 000000", "Sentences: 00000", "Chars: 0000000", "Read: 000 min | Ta 100% En 100%"},
        {"Words: 000000 of 000000", "Sentences: 00000 of 00000", "Chars: 0000000 of 0000000",
         "Read (sel): 000 min | Ta 100% En 100%"},
    };
    // The word and count functions, reachable through the window.
    static bool _is_word_char(char32_t ch);
    static std::vector<WordSpan> _extract_word_spans(QStringView text);
    static QStringList _extract_word_tokens(QStringView text);
    // "tamil", "english" or "other".
    static QString _classify_word_script(QStringView word);
    static qsizetype _count_sentences(QStringView text);
    // The reading-time text of `words` at the window's normalised reading speeds.
    QString _reading_time_body(const QStringList& words) const;
    CounterFlags _status_counter_flags() const;
    CountsRecord _count_text(QStringView text, CounterFlags flags) const;
    // The two reading speeds as the normaliser keeps them.
    ReadingSpeeds _reading_speeds() const;
    // Every U+2029 paragraph separator becomes a line feed.
    static QString _normalize_selected_text(QString text);
    // The editor selection's text so normalised; "" without a selection.
    QString _get_selected_text() const;
    // Construction: the status bar's font, the labels with their minimum widths, in order.
    void _build_status_bar();
    void _on_text_changed();
    // Restarts the 250 ms wait before the document is recounted.
    void _schedule_status_update();
    // Brings the document counts up to date (counting only when the revision, the flags or the
    // speeds changed), recounts a counted selection, repaints the labels and the cursor labels.
    void _update_status_bar();
    // Counts the document under `flags` unless _doc_counts already holds exactly that count.
    void _refresh_document_counts(CounterFlags flags);
    void _on_selection_changed_counts();
    void _update_selection_counts();
    void _recount_selection(CounterFlags flags);
    // A selection from position 0 to the end of the document (judged by the cursor alone).
    bool _selection_is_whole_document() const;
    void _render_counter_labels();
    // Reserves the selection (wide) or normal widths; does nothing when they are in place.
    void _apply_counter_widths(bool wide);
    void _update_cursor_position_status();
    // "words", "sentences", "chars", "line" or "col"; anything else is ignored.
    void _toggle_status_item(const QString& item, bool visible);
    void _show_reading_time_dialog();

    QLabel* reading_time_label = nullptr;
    QLabel* word_match_label = nullptr;
    ClickableLabel* words_label = nullptr;
    ClickableLabel* count_label = nullptr; // the same label as words_label
    QLabel* sentences_label = nullptr;
    QLabel* chars_label = nullptr;
    QLabel* line_label = nullptr;
    QLabel* col_label = nullptr;
    QLabel* layout_label = nullptr;
    QAction* status_words_act = nullptr;
    QAction* status_sentences_act = nullptr;
    QAction* status_chars_act = nullptr;
    QAction* reading_time_act = nullptr;
    QAction* status_line_act = nullptr;
    QAction* status_col_act = nullptr;
    // The counts of the whole document and of the counted selection; a whole-document selection
    // shares the document's record.
    std::shared_ptr<const CountsRecord> _doc_counts;
    std::shared_ptr<const CountsRecord> _sel_counts;
    // What _doc_counts was made under.
    std::optional<CounterFlags> _doc_counts_flags;
    std::optional<int> _doc_revision;
    std::optional<ReadingSpeeds> _doc_counts_speeds;
    std::optional<bool> _counter_widths_wide;
    QTimer* _status_update_timer = nullptr;
    QTimer* _selection_count_timer = nullptr;

    // --- Widgets
    CodeEditor* editor = nullptr;
    QTextBrowser* preview = nullptr;
    QSplitter* editor_splitter = nullptr;
    QStatusBar* status = nullptr;

    // --- Document and its format state
    QString default_directory;
    std::optional<QString> current_path;
    std::optional<QString> _grant_path;
    int _saves_since_grant = 0;
    QString _source_encoding;
    bool _source_had_bom = false;
    QString _source_newline;
    std::atomic<qint64> _save_generation{0};

    // --- Start-up
    std::optional<QString> _initial_file;
    bool _restore_last_session = true;
    std::optional<QString> _last_session_file;
    bool _restore_maximized = false;
    bool _startup_cancelled = false;

    // --- Seams
    Prompts& prompts() const { return *_prompts; }
    Desktop& desktop() const { return *_desktop; }
    const QString& home_dir() const { return _home_dir; }

    // --- Autosave, recovery and watchdog
    // Starts the repeating autosave timer at the interval (5 minutes where none was ever set),
    // restarting it when it runs; with the interval 0 nothing changes.
    void _start_autosave();
    void _stop_autosave();
    // Stores the interval in minutes (0, 2, 5, 15 or 30; 0 disables), saves the preferences,
    // sets the menu's marks and starts or stops autosave, saying so in the status bar.
    void _set_autosave_interval(int minutes);
    // Checks the one Auto-Save Interval entry of `minutes` and unchecks the others.
    void _update_autosave_menu(int minutes);
    // The timer's slot: a recovery copy for an untitled document or one another window owns,
    // else a background write of the document's own file.
    void _autosave();
    // The background writes' reports, on the window's thread.
    void _on_autosave_success();
    void _on_autosave_superseded();
    void _on_autosave_failure(const FileError& exc);
    // Keeps `text` in a failure copy in the app data folder; the path written, or none.
    std::optional<QString> _write_failure_copy(const QString& text);
    void _recovery_write();
    void _on_recovery_success(const QString& path);
    void _on_recovery_failure();
    // Forgets the recovery copy of the current stretch of work and deletes it.
    void _clear_recovery_file();
    void _view_recovery_folder();
    void _empty_recovery_folder();
    void _autosave_watchdog_check();
    // Appends one line to today's autosave log. Safe from any thread; never fails visibly.
    void _write_autosave_log(const QString& message) const;
    // Creates the autosave timer and the watchdog and connects the background writers' reports.
    void _connect_autosave_signals();

    QTimer* autosave_timer = nullptr;
    bool autosave_enabled = false;
    bool _autosave_in_progress = false;
    double _autosave_started_at = 0.0;
    bool _autosave_failure_reported = false;
    std::optional<QString> _recovery_path;
    bool _recovery_in_progress = false;
    QTimer* _autosave_watchdog = nullptr;
    // Writes an autosave snapshot (path, text, veto) on the background thread and returns
    // whether it committed, throwing FileError on failure: the atomic writer when empty. Tests
    // put a slow or failing writer here.
    std::function<bool(const QString& path, const QString& text, const std::function<bool()>& should_commit)>
        _autosave_writer;
    // Content changes of the document so far, and their number when the running autosave took
    // its snapshot.
    quint64 _document_edits = 0;
    quint64 _autosave_snapshot_edits = 0;
    // How background writers reach the window; cut when the window goes.
    WorkerLink<Notepad> _background_link{this};
    QAction* view_recovery_folder_act = nullptr;
    QAction* empty_recovery_act = nullptr;
    QAction* autosave_disabled_act = nullptr;
    QAction* autosave_2min_act = nullptr;
    QAction* autosave_5min_act = nullptr;
    QAction* autosave_15min_act = nullptr;
    QAction* autosave_30min_act = nullptr;

    // --- Document lock
    // The lock file of the document at `path` in the app data folder under `home` (empty: the
    // user's home); creates the folder of locks. Throws FileError when that cannot be done.
    static QString _document_lock_path(const QString& path, const QString& home = QString());
    // Releases the lock held, then tries once, without waiting, to lock `path`. True when the
    // window now owns the document, which includes the case where no lock can be made at all.
    bool _acquire_document_lock(const QString& path);
    void _release_document_lock();
    // True for an untitled document, for an owned one and where no lock could be made.
    bool _holds_document_lock() const;
    // The process id recorded in the lock file, or none.
    std::optional<qint64> _document_lock_owner_pid() const;
    // The "Already Open" warning.
    void _warn_document_open_elsewhere();

    // Kept after a refused attempt too, so that the owner's process id can be read.
    std::unique_ptr<QLockFile> _document_lock;
    // No lock could be made for the open document; the window counts as its owner.
    bool _document_lock_unavailable = false;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void _show_status(const QString& text, int timeout_ms);
    // The command named `name` (its object name), or null while it does not exist.
    QAction* _command(const char* name) const;
    QAction* _new_action(QAction* Notepad::*field, const QString& name, const QString& label,
                         const QKeySequence& shortcut);
    QAction* _new_action(QAction* Notepad::*field, const QString& name, const QString& label);
    QAction* _new_toggle(QAction* Notepad::*field, const QString& name, const QString& label, bool checked,
                         const QKeySequence& shortcut);
    QAction* _new_toggle(QAction* Notepad::*field, const QString& name, const QString& label, bool checked);

    std::shared_ptr<Prompts> _prompts;
    std::shared_ptr<Desktop> _desktop;
    QString _program_path;
    QString _home_dir;
};

} // namespace kavrel
