// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/notepad.h"

#include "analysis/status_counters.h"
#include "analysis/mixed_forms_notice.h"
#include "analysis/word_highlighter.h"
#include "app/kavrel_application.h"
#include "app/startup.h"
#include "app/window_title.h"
#include "appearance/theme_controller.h"
#include "documents/autosaver.h"
#include "documents/disk_watch.h"
#include "documents/background_load.h"
#include "documents/document_state.h"
#include "documents/recovery_offer.h"
#include "documents/sandbox_access.h"
#include "editor/clickable_label.h"
#include "editor/code_editor.h"
#include "editor/editor_view.h"
#include "editor/word_index_settings.h"
#include "markdown/markdown_editing.h"
#include "markdown/markdown_preview.h"
#include "markdown/markdown_renderer.h"
#include "markdown/pdf_export.h"
#include "keyboard/keyboard_backend.h"
#include "keyboard/keyboard_switcher.h"
#include "find/find_replace.h"
#include "platform/platform_integration.h"
#include "platform/xdg_places.h"
#include "platform/app_data.h"
#include "settings/mode_presets.h"
#include "settings/preferences_store.h"
#include "settings/settings_manager.h"
#include "ui/desktop.h"
#include "ui/file_dialog_guard.h"
#include "ui/qt_prompts.h"
#include "ui/read_only_document_accessible.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcessEnvironment>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>

namespace kavrel {

// The build order matters: the areas come before the status bar, which adds the labels they own,
// and before the commands and wiring that reach them; preferences load before the initial file is
// opened.
Notepad::Notepad(std::optional<QString> initial_file, bool restore_last_session, NotepadEnvironment environment)
    : _prompts(environment.prompts ? std::move(environment.prompts) : std::make_shared<QtPrompts>()),
      _desktop(environment.desktop ? std::move(environment.desktop) : std::make_shared<SystemDesktop>()),
      _program_path(environment.program_path.isEmpty() ? QCoreApplication::applicationFilePath()
                                                      : environment.program_path),
      _home_dir(environment.home_dir.isEmpty() ? QDir::homePath() : environment.home_dir)
{
    // The bare window.
    setWindowTitle(QStringLiteral("Untitled - Kavrel"));
    resize(DEFAULT_WINDOW_SIZE);
    setMinimumWidth(520);

    // Start-up arguments.
    _initial_file = std::move(initial_file);
    _restore_last_session = restore_last_session;
    _restore_flag = restore_last_session;
    // A large initial file is read and decoded on a thread of its own while the window is built.
    _background_open = std::move(environment.initial_load);
    // A load handed in through `environment` is kept; otherwise one is tried only for a named
    // file, and for a small file _background_open stays empty so the file opens directly later.
    if (!_background_open && _initial_file) {
        _background_open = BackgroundLoad::start_if_large(
            {*_initial_file, _home_dir, QDir::currentPath(), _macos_is_sandboxed()});
    }

    // Editor and preview side by side; the preview waits hidden until asked for.
    editor = new CodeEditor(this);
    preview = new QTextBrowser(this);
    preview->setObjectName(QStringLiteral("markdownPreview"));
    present_as_read_only_document(preview, QStringLiteral("Preview"));
    preview->hide();
    editor_splitter = new QSplitter(Qt::Horizontal, this);
    editor_splitter->addWidget(editor);
    editor_splitter->addWidget(preview);
    // Neither pane collapses when dragged, and equal stretch factors split extra width evenly
    // while the preview shows.
    editor_splitter->setCollapsible(0, false);
    editor_splitter->setCollapsible(1, false);
    editor_splitter->setStretchFactor(0, 1);
    editor_splitter->setStretchFactor(1, 1);
    setCentralWidget(editor_splitter);
    // statusBar() creates the bar on first use; it must exist here because _create_areas hands
    // `status` to several areas.
    status = statusBar();

    // The per-user settings follow the desktop's XDG_CONFIG_HOME for the user's own home; a
    // window given another home keeps them under that home.
    const QString config_home =
        environment.home_dir.isEmpty() ? xdg_places(QProcessEnvironment::systemEnvironment(), _home_dir).config_home
                                       : QString();
    // The areas with their state and timers, the status bar's labels in their order, then the
    // commands, menus, wiring and extra shortcuts.
    _create_areas(environment.program_dir.isEmpty() ? QCoreApplication::applicationDirPath() : environment.program_dir,
                  config_home, environment.keyboard ? std::move(environment.keyboard) : make_keyboard_backend());
    // This runs after the areas, since the bar adds the labels they own.
    _build_status_bar();
    _create_actions();
    _create_menus();
    _connect_signals();
    _install_shortcuts();

    // Preferences; the user may refuse to go on past a corrupt settings file.
    if (!_load_preferences()) {
        // Returning here leaves the window unfinished: the counters are not updated, no initial
        // file is opened, and the title stays "Untitled - Kavrel".
        _startup_cancelled = true;
        return;
    }
    // These run after the preferences are applied, so the counters, export commands and preview
    // reflect the loaded settings for the still-untitled document.
    _counters->_update_status_bar();
    _update_export_menu_visibility();
    _markdown_preview->_update_markdown_preview_availability();

    // The file named at start-up.
    if (_initial_file)
        _load_initial_path(*_initial_file);

    // The modified flag is cleared after any load, so a freshly started window counts as
    // unmodified and _maybe_save_changes will not ask until the user edits.
    editor->document()->setModified(false);
    _update_title();
}

Notepad::~Notepad()
{
    // The editor outlives the areas (it goes with the widgets): nothing it reports from here on
    // may reach them.
    disconnect(editor, nullptr, this, nullptr);
}

// The order of creation matters: the keyboard switcher is needed by the file-dialog guard,
// _prompts is swapped for that guard before any other area takes *_prompts, and _document precedes
// the areas that hold a reference to it.
void Notepad::_create_areas(const QString& program_dir, const QString& config_home,
                            std::shared_ptr<KeyboardBackend> keyboard)
{
    // Keyboard switching stops while any file dialog is open, whoever opens it.
    _keyboard = std::make_unique<KeyboardSwitcher>(std::move(keyboard), this, status);
    // The hooks hold a QPointer, not the switcher itself, because the guard may live on in shared
    // prompts after this window; in that case the hooks do nothing.
    const QPointer<KeyboardSwitcher> switcher(_keyboard.get());
    auto file_dialogs = std::make_shared<FileDialogGuard>(
        std::move(_prompts),
        [switcher] {
            if (switcher)
                switcher->_pre_file_dialog();
        },
        [switcher] {
            if (switcher)
                switcher->_post_file_dialog();
        });
    // From here on _prompts is the guard, and the original prompts sit inside it as inner().
    _prompts = file_dialogs;

    _document = std::make_unique<DocumentState>(_home_dir);
    _preferences = std::make_unique<PreferencesStore>(SettingsPlaces{program_dir, _home_dir, host_os(), config_home});
    default_directory = _default_start_directory();
    // The log path is fetched through a lambda on each use rather than copied now, because the
    // preferences have not been loaded yet.
    _autosaver = std::make_unique<Autosaver>(
        editor->document(), *_document, [this] { return _preferences->manager().log_path(); }, *_prompts, *_desktop,
        _home_dir, this);
    _disk_watch = std::make_unique<DiskWatch>(editor, *_document, *_prompts, this);
    _view = std::make_unique<EditorView>(editor, *_prompts, this);
    _counters = std::make_unique<StatusCounters>(editor, status, this);
    _highlighter = std::make_unique<WordHighlighter>(editor, status);
    _forms_notice = std::make_unique<MixedFormsNotice>(editor->document());
    connect(_forms_notice.get(), &MixedFormsNotice::status_message, this, &Notepad::_show_status);
    _word_index = std::make_unique<WordIndexSettings>(editor);
    // The lambda reads the snapshot when called; if the running application is not a
    // KavrelApplication, the cast gives null and the theme gets nullopt.
    _theme = std::make_unique<ThemeController>(editor, [] {
        const auto* app = qobject_cast<const KavrelApplication*>(QCoreApplication::instance());
        return app ? app->_kavrel_os_palette : std::nullopt;
    });
    _recovery_offer = std::make_unique<RecoveryOffer>(*_prompts, *_desktop, app_data_dir(_home_dir, _macos_is_sandboxed()),
                                                      _program_path, this);

    // Boxes of the real Qt prompts take the dialog style sheet of the moment; the prompts may
    // be shared beyond this window's life, and then show plain boxes.
    if (auto* qt_prompts = dynamic_cast<QtPrompts*>(&file_dialogs->inner())) {
        qt_prompts->set_style_sheet_provider([window = QPointer<const Notepad>(this)] {
            return window ? window->_theme->_make_dialog_stylesheet() : QString();
        });
    }
    // These providers capture plain `this`, unlike the prompts' provider, because each is held by
    // an area that is a member of this window.
    _counters->set_dialog_style_sheet([this] { return _theme->_make_dialog_stylesheet(); });
    _markdown = std::make_unique<MarkdownEditing>(editor, *_prompts, this);
    _markdown->set_dialog_style_sheet([this] { return _theme->_make_dialog_stylesheet(); });
    // The renderer is created before the preview and the PDF export, which both take it by
    // reference.
    _markdown_renderer = std::make_unique<MarkdownRenderer>();
    _markdown_preview =
        std::make_unique<MarkdownPreview>(editor, preview, editor_splitter, *_desktop, *_markdown_renderer, this);
    // Each area reads the path, dark mode, style sheet or stored settings through a lambda when it
    // needs them, so it sees current values rather than those of this moment.
    _markdown_preview->set_document_path([this] { return _document->current_path; });
    _markdown_preview->set_dark_mode([this] { return _theme->_is_dark_mode_active(); });
    _keyboard->set_dialog_style_sheet([this] { return _theme->_make_dialog_stylesheet(); });
    _keyboard->set_stored_settings([this] { return _preferences->manager().load(); });
    _find = std::make_unique<FindReplace>(editor, status, *_prompts, *_desktop, this);
    _find->set_dialog_style_sheet([this] { return _theme->_make_dialog_stylesheet(); });
    _pdf_export = std::make_unique<PdfExport>(editor, *_document, *_prompts, *_desktop, *_markdown_renderer, this);
    // The start folder works the same way: later _update_default_directory calls are seen by the
    // export.
    _pdf_export->set_default_directory([this] { return default_directory; });
    _pdf_export->set_dialog_style_sheet([this] { return _theme->_make_dialog_stylesheet(); });

    // ModePresets reaches the window only through these callbacks.
    ModePresets::Window presets;
    presets.values = [this] { return _preference_values(); };
    presets.apply = [this](const Preferences& p) { _apply_preferences(p); };
    // Autosave runs only for a positive interval, and an unset interval counts as 0; for example,
    // 5 starts it, while 0 or nullopt stops it.
    presets.settle = [this] {
        if (_autosaver->interval_minutes().value_or(0) > 0)
            _autosaver->_start_autosave();
        else
            _autosaver->_stop_autosave();
        _counters->_update_status_bar();
    };
    presets.save = [this] { return _save_preferences(); };
    presets.switch_to_tamil = [this] { return _keyboard->_switch_to_tamil_choice(); };
    // The data folder is worked out on each call from the home folder and the sandbox state.
    _presets = std::make_unique<ModePresets>(
        *_preferences, *_prompts, this, [this] { return app_data_dir(_home_dir, _macos_is_sandboxed()); },
        std::move(presets));
}

void Notepad::_build_status_bar()
{
    // Where the platform has a Tamil-capable family, it follows the application's own, so
    // Latin text keeps the application's look and Tamil text still renders.
    const QFont app_font = QApplication::font();
    // An empty list leaves the status bar's default font alone.
    const QStringList families = app_shell_platform().status_bar_font_families(app_font.family());
    if (!families.isEmpty()) {
        QFont font = status->font();
        font.setFamilies(families);
        // pointSize() is -1 for a font sized in pixels, so only a point size is carried over; a
        // pixel-sized font leaves the bar's own size in place.
        if (app_font.pointSize() > 0)
            font.setPointSize(app_font.pointSize());
        status->setFont(font);
    }
    layout_label = _keyboard->layout_label;
    // Permanent widgets line up left to right in the order they are added, so this list is the
    // on-screen order, with the layout label rightmost.
    for (QWidget* label :
         std::initializer_list<QWidget*>{_counters->reading_time_label, _highlighter->word_match_label,
                                         _counters->words_label, _counters->sentences_label, _counters->chars_label,
                                         _counters->line_label, _counters->col_label, layout_label})
        status->addPermanentWidget(label);
}

// A timeout of 0 keeps the message until another one replaces it.
void Notepad::_show_status(const QString& text, int timeout_ms)
{
    status->showMessage(text, timeout_ms);
}

// While a load is pending, the title only names the loading file; otherwise it combines the path,
// the modified flag, whether this window lacks the document lock, any recorded damage and whether
// the disk-change bar shows.
void Notepad::_update_title()
{
    if (_background_open) {
        setWindowTitle(loading_window_title(_background_open->path()));
        return;
    }
    setWindowTitle(window_title(_document->current_path, editor->document()->isModified(),
                                !_document->_holds_document_lock(), _document->damage().has_value(),
                                _disk_watch && _disk_watch->shows_bar()));
}

bool Notepad::_maybe_save_changes()
{
    // An unmodified document, or an untitled one holding only whitespace (say, a few blank lines
    // typed into a new window), may be discarded without asking.
    if (!editor->document()->isModified())
        return true;
    if (!_document->current_path && editor->documentText().trimmed().isEmpty())
        return true;
    // Yes is the default button. Yes returns save_file's result, so a failed or cancelled save
    // stops the caller; any other answer gives false.
    const StandardButton answer =
        _prompts->question(this, QStringLiteral("Unsaved Changes"),
                           QStringLiteral("The document has unsaved changes. Do you want to save them?"),
                           StandardButton::Yes | StandardButton::No | StandardButton::Cancel, StandardButton::Yes);
    switch (answer) {
    case StandardButton::Yes:
        return save_file();
    case StandardButton::No:
        return true;
    default:
        return false;
    }
}

void Notepad::new_file()
{
    // The question comes first: a running load is dropped and the recovery copy cleared only once
    // the user agrees, so cancelling loses nothing.
    if (!_maybe_save_changes())
        return;
    _abandon_background_open();
    _autosaver->_clear_recovery_file();
    editor->clear();
    // The current line-spacing preset is applied again to the emptied document.
    _view->_set_line_spacing_preset(_view->line_spacing_preset(), false, false);
    _document->reset_to_untitled();
    _disk_watch->document_matches_disk();
    // The flag is cleared after the editor is emptied, so the new document starts unmodified.
    editor->document()->setModified(false);
    _update_title();
    _counters->_update_status_bar();
    _update_export_menu_visibility();
    _markdown_preview->_update_markdown_preview_availability();
    _show_status(QStringLiteral("New document"), 2000);
}

void Notepad::new_window()
{
    const std::optional<QString> error = _desktop->start_detached(_program_path, {QLatin1String(NEW_WINDOW_FLAG)});
    // A failure comes back as a message and is shown in a box; success is only noted in the status
    // bar.
    if (error) {
        _prompts->critical(this, QStringLiteral("New Window Failed"),
                           QStringLiteral("Could not open a new window:\n%1").arg(*error));
        return;
    }
    _show_status(QStringLiteral("Opened a new Kavrel window"), 2000);
}

void Notepad::_open_in_new_window(const QString& path)
{
    // The path is absolute, so the new window never reads it as one of its options.
    const std::optional<QString> error = _desktop->start_detached(_program_path, {path});
    // Unlike new_window, a failure here only reaches the status bar, for six seconds.
    if (error) {
        _show_status(QStringLiteral("Could not open %1 in a new window: %2").arg(QFileInfo(path).fileName(), *error),
                     6000);
        return;
    }
    _show_status(QStringLiteral("Opened %1 in a new Kavrel window").arg(QFileInfo(path).fileName()), 3000);
}

void Notepad::open_requested_file(const QString& path)
{
    // If the user cancels or the save fails, the request is dropped and the current document
    // stays.
    if (_maybe_save_changes())
        _open_file_path(path);
}

void Notepad::open_handed_over_copy(const QString& path)
{
    _recovery_offer->open_handed_over(path);
}

void Notepad::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Work left behind by windows that ended without saving is offered once the window shows.
    if (!_recovery_offer->offered()) {
        // A zero timer defers the offer until the show has been handled. The window counts as
        // empty only with no start-up load pending, no path, no modification and no text, all
        // measured when the timer fires.
        QTimer::singleShot(0, this, [this] {
            _recovery_offer->offer(!_awaiting_background_open && !_document->current_path && !editor->document()->isModified()
                                   && editor->documentText().isEmpty());
        });
    }
    // Maximizing is applied once: the flag is cleared, so later shows keep whatever state the user
    // chose.
    if (_restore_maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
        _restore_maximized = false;
    }
}

void Notepad::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open when the user cancels or the save fails.
    if (!_maybe_save_changes()) {
        event->ignore();
        return;
    }
    // Past the question, the document is either saved or knowingly discarded, so its lock and
    // recovery copy are released.
    _document->_release_document_lock();
    _autosaver->_clear_recovery_file();
    // Saving is skipped while a reset is pending, so closing does not write the window's current
    // values back.
    if (!_preferences->reset_pending())
        _save_preferences();
    _abandon_background_open();
    event->accept();
}

} // namespace kavrel
