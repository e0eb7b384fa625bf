// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/notepad.h"

#include "app/startup.h"
#include "app/window_title.h"
#include "documents/sandbox_access.h"
#include "editor/code_editor.h"
#include "settings/settings_manager.h"
#include "ui/desktop.h"
#include "ui/qt_prompts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>

namespace kavrel {

Notepad::Notepad(std::optional<QString> initial_file, bool restore_last_session, NotepadEnvironment environment)
    : _prompts(environment.prompts ? std::move(environment.prompts) : std::make_shared<QtPrompts>()),
      _desktop(environment.desktop ? std::move(environment.desktop) : std::make_shared<SystemDesktop>()),
      _program_path(environment.program_path.isEmpty() ? QCoreApplication::applicationFilePath()
                                                      : environment.program_path),
      _home_dir(environment.home_dir.isEmpty() ? QDir::homePath() : environment.home_dir)
{
    // 1. The bare window.
    setWindowTitle(QStringLiteral("Untitled - Kavrel"));
    resize(1000, 650);
    setMinimumWidth(520);
    _connect_prompt_style_sheet();

    // 2. Places and start-up arguments.
    settings = std::make_unique<SettingsManager>(SettingsPlaces{
        environment.program_dir.isEmpty() ? QCoreApplication::applicationDirPath() : environment.program_dir,
        _home_dir});
    default_directory = _default_start_directory();
    _restore_maximized = false;
    _initial_file = std::move(initial_file);
    _restore_last_session = restore_last_session;
    _restore_flag = restore_last_session;
    _last_session_file.reset();

    // 3. Editor and preview side by side; the preview waits hidden until asked for.
    editor = new CodeEditor(this);
    preview = new QTextBrowser(this);
    preview->setObjectName(QStringLiteral("markdownPreview"));
    preview->setOpenExternalLinks(true);
    preview->hide();
    editor_splitter = new QSplitter(Qt::Horizontal, this);
    editor_splitter->addWidget(editor);
    editor_splitter->addWidget(preview);
    editor_splitter->setCollapsible(0, false);
    editor_splitter->setCollapsible(1, false);
    editor_splitter->setStretchFactor(0, 1);
    editor_splitter->setStretchFactor(1, 1);
    setCentralWidget(editor_splitter);

    // 5. Status bar: its font, the counter labels and the keyboard layout label.
    status = statusBar();
    _build_status_bar();

    // 8. Preference-backed state and its timers.
    _status_update_timer = new QTimer(this);
    _status_update_timer->setSingleShot(true);
    connect(_status_update_timer, &QTimer::timeout, this, [this] { _update_status_bar(); });
    _selection_count_timer = new QTimer(this);
    _selection_count_timer->setSingleShot(true);
    _selection_count_timer->setInterval(250);
    connect(_selection_count_timer, &QTimer::timeout, this, [this] { _update_selection_counts(); });
    _word_highlight_timer = new QTimer(this);
    _word_highlight_timer->setSingleShot(true);
    _word_highlight_timer->setInterval(80);
    connect(_word_highlight_timer, &QTimer::timeout, this, [this] { _update_word_highlights(); });
    _font_size_save_timer = new QTimer(this);
    _font_size_save_timer->setSingleShot(true);
    _font_size_save_timer->setInterval(400);
    connect(_font_size_save_timer, &QTimer::timeout, this, [this] { _save_preferences(); });
    _settings_cache = SettingsDict::object();
    _settings_reset_pending = false;
    _applying_preferences = false;
    _settings_save_warned = false;
    _save_generation = 0;
    _source_encoding.clear();
    _source_had_bom = false;
    _source_newline.clear();

    // 9. Commands and menus, the signal wiring, the extra shortcuts.
    _create_actions();
    _create_menus();
    _connect_signals();
    _install_shortcuts();

    // 10. Preferences; the user may refuse to go on past a corrupt settings file.
    _startup_cancelled = false;
    if (!_load_preferences()) {
        _startup_cancelled = true;
        return;
    }

    // 11.
    _update_status_bar();
    _update_export_menu_visibility();

    // 12. The file named at start-up.
    if (_initial_file)
        _load_initial_path(*_initial_file);

    // 13.
    editor->document()->setModified(false);
    _update_title();
}

Notepad::~Notepad() = default;

void Notepad::_show_status(const QString& text, int timeout_ms)
{
    status->showMessage(text, timeout_ms);
}

void Notepad::_update_title()
{
    setWindowTitle(window_title(current_path, editor->document()->isModified(), !_holds_document_lock()));
}

bool Notepad::_maybe_save_changes()
{
    if (!editor->document()->isModified())
        return true;
    if (!current_path && editor->documentText().trimmed().isEmpty())
        return true;
    const StandardButton answer =
        prompts().question(this, QStringLiteral("Unsaved Changes"),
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
    if (!_maybe_save_changes())
        return;
    _clear_recovery_file();
    editor->clear();
    _set_line_spacing_preset(_line_spacing_preset, false, false);
    current_path.reset();
    _grant_path.reset();
    _release_document_lock();
    _source_encoding.clear();
    _source_had_bom = false;
    _source_newline.clear();
    editor->document()->setModified(false);
    _update_title();
    _update_status_bar();
    _update_export_menu_visibility();
    _show_status(QStringLiteral("New document"), 2000);
}

void Notepad::new_window()
{
    const std::optional<QString> error = desktop().start_detached(_program_path, {QLatin1String(NEW_WINDOW_FLAG)});
    if (error) {
        prompts().critical(this, QStringLiteral("New Window Failed"),
                           QStringLiteral("Could not open a new window:\n%1").arg(*error));
        return;
    }
    _show_status(QStringLiteral("Opened a new Kavrel window"), 2000);
}

void Notepad::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (_restore_maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
        _restore_maximized = false;
    }
}

void Notepad::closeEvent(QCloseEvent* event)
{
    if (!_maybe_save_changes()) {
        event->ignore();
        return;
    }
    _release_document_lock();
    _clear_recovery_file();
    if (!_settings_reset_pending)
        _save_preferences();
    event->accept();
}

} // namespace kavrel
