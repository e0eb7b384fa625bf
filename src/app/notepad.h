// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/document_loader.h"
#include "editor/editor_host.h"
#include "platform/platform_integration.h"
#include "settings/app_data.h"
#include "settings/preference_schema.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QKeySequence;
class QMenu;
class QShortcut;
class QSplitter;
class QTimer;
class QStatusBar;
class QTextBrowser;

namespace kavrel {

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
