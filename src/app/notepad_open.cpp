// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: turning a path into the window's document.
#include "app/notepad.h"

#include "markdown/markdown_preview.h"

#include "analysis/status_counters.h"
#include "documents/autosave_log.h"
#include "documents/autosaver.h"
#include "documents/background_load.h"
#include "documents/decoding.h"
#include "documents/disk_watch.h"
#include "documents/document_loader.h"
#include "documents/document_lock.h"
#include "documents/document_state.h"
#include "documents/sandbox_access.h"
#include "editor/code_editor.h"
#include "editor/editor_view.h"
#include "platform/app_data.h"
#include "platform/regular_file.h"
#include "ui/prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAction>
#include <QSignalBlocker>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>

#include <utility>

namespace kavrel {

void Notepad::_warn_if_save_will_convert()
{
    const QString notice = conversion_notice(_document->_pending_conversions());
    if (!notice.isEmpty())
        _show_status(notice, 8000);
}

void Notepad::_warn_document_open_elsewhere()
{
    const QString name = _document->current_path ? QFileInfo(*_document->current_path).fileName() : QString();
    _prompts->warning(this, QStringLiteral("Already Open"),
                      document_open_elsewhere_text(name, _document->_document_lock_owner_pid()));
}

bool Notepad::_open_file_path(const QString& path, bool notify_errors, bool show_status)
{
    _abandon_background_open();
    return _open_loaded(load_text_document({path, _home_dir, QDir::currentPath(), _macos_is_sandboxed()}),
                        notify_errors, show_status);
}

bool Notepad::_open_loaded(std::variant<LoadedDocument, UserMessage> loaded, bool notify_errors, bool show_status)
{
    if (auto* failure = std::get_if<UserMessage>(&loaded)) {
        if (notify_errors) {
            if (failure->severity == MessageSeverity::Warning)
                _prompts->warning(this, failure->title, failure->text);
            else
                _prompts->critical(this, failure->title, failure->text);
        }
        return false;
    }
    LoadedDocument& doc = std::get<LoadedDocument>(loaded);

    {
        // The load itself is not an edit: nothing that listens for text changes runs.
        const QSignalBlocker blocker(editor);
        if (doc.streamed)
            ; // the text came into the editor as it was decoded
        else if (doc.pieces.empty())
            editor->setPlainText(doc.text);
        else
            editor->setPlainTextPieces(doc.pieces);
    }
    doc.text = QString();
    // Counted before the spacing lays the visible editor's blocks out anew, which gives every
    // block a layout: the counters' pass over the text then does not stack on top of those.
    _counters->_update_status_bar();
    _autosaver->_clear_recovery_file();
    _view->_set_line_spacing_preset(_view->line_spacing_preset(), false, false);

    _document->set_source_format({doc.encoding, doc.had_bom, doc.newline});
    _document->set_path(doc.path, doc.io_path);
    _document->set_damage(doc.damage, doc.io_path);
    _document->set_disk_snapshot(std::move(doc.disk));
    _disk_watch->document_matches_disk();
    _autosaver->forget_external_change();
    const bool owns_document = _document->_acquire_document_lock(doc.path);

    editor->document()->setModified(false);
    _update_default_directory(doc.path);
    _update_title();
    _update_export_menu_visibility();
    _markdown_preview->_update_markdown_preview_availability();

    if (show_status)
        _show_status(QStringLiteral("Opened: %1").arg(doc.path), 2000);
    if (!owns_document) {
        _autosaver->_write_autosave_log(document_lock_not_acquired_log_message(doc.path));
        if (notify_errors)
            _warn_document_open_elsewhere();
    }
    if (doc.damage && notify_errors) {
        _prompts->warning(this, QStringLiteral("Damaged Text"),
                          damaged_text_warning(QFileInfo(doc.path).fileName(), *doc.damage,
                                               app_data_dir(_home_dir, _macos_is_sandboxed())));
    }
    _warn_if_save_will_convert();
    if (const QString nuls = nul_characters_notice(doc.nul_count); show_status && !nuls.isEmpty()) {
        // Said after the conversions notice, which it then carries on.
        const QString conversions = conversion_notice(_document->_pending_conversions());
        _show_status(conversions.isEmpty() ? nuls : nuls + QStringLiteral(". ") + conversions, 8000);
    }
    if (!_autosaver->is_enabled())
        _autosaver->_start_autosave();
    return true;
}

void Notepad::_open_recovered_copy(const QString& path)
{
    _abandon_background_open();
    // A copy is the program's own file: a regular file, never a link, read without blocking.
    const RegularFileRead read = read_regular_file(path, MAX_OPEN_FILE_BYTES, FinalLink::Refuse);
    if (read.status != RegularFileStatus::Ok) {
        _show_status(QStringLiteral("Could not read the unsaved copy %1").arg(path), 5000);
        return;
    }
    const QByteArray& bytes = read.bytes;
    const std::optional<DecodedText> decoded = decode_text_bytes(bytes);
    QString text = decoded ? decoded->text : decode_utf8_lenient(bytes).text;
    unify_newlines(text);
    {
        const QSignalBlocker blocker(editor);
        editor->setPlainText(text);
    }
    _view->_set_line_spacing_preset(_view->line_spacing_preset(), false, false);
    // Untitled and modified: the next save asks where, and closing asks first.
    _document->reset_to_untitled();
    _disk_watch->document_matches_disk();
    _autosaver->adopt_recovery_copy(path);
    editor->document()->setModified(true);
    _update_title();
    _counters->_update_status_bar();
    _update_export_menu_visibility();
    _markdown_preview->_update_markdown_preview_availability();
    if (!_autosaver->is_enabled())
        _autosaver->_start_autosave();
    _show_status(QStringLiteral("Recovered unsaved work"), 3000);
}

void Notepad::_reload_from_disk()
{
    if (!_document->current_path || _awaiting_background_open || _background_reload)
        return;
    const LoadRequest request{_document->disk_path(), _home_dir, QDir::currentPath(), _macos_is_sandboxed()};
    // A large file is read and decoded on a thread, as an open reads it; the editor keeps the
    // text it has until the new one is all there.
    if (QFileInfo(request.path).size() >= BACKGROUND_LOAD_MIN_BYTES && !request.sandboxed) {
        _background_reload = std::make_unique<BackgroundLoad>(request);
        _background_reload_revision = editor->document()->revision();
        connect(_background_reload.get(), &BackgroundLoad::finished, this, &Notepad::_finish_background_reload);
        if (_background_reload->is_finished())
            QMetaObject::invokeMethod(this, &Notepad::_finish_background_reload, Qt::QueuedConnection);
        return;
    }
    _apply_reload(load_text_document(request));
}

void Notepad::_finish_background_reload()
{
    if (!_background_reload || !_background_reload->is_finished())
        return;
    const QString path = _background_reload->path();
    std::variant<LoadedDocument, UserMessage> loaded = _background_reload->take_result();
    _background_reload.reset();
    // Another document came in meanwhile: this one's file is no concern of the window any more.
    if (path != _document->disk_path())
        return;
    // Typed into while the file was being read: the writer's text stays, and the bar tells.
    if (editor->document()->revision() != _background_reload_revision) {
        _disk_watch->check_now();
        return;
    }
    _apply_reload(std::move(loaded));
}

void Notepad::_apply_reload(std::variant<LoadedDocument, UserMessage> loaded)
{
    const QString name = QFileInfo(_document->current_path.value_or(QString())).fileName();
    if (const auto* failure = std::get_if<UserMessage>(&loaded)) {
        _show_status(QStringLiteral("Could not reload %1: %2").arg(name, failure->title), 5000);
        return;
    }
    LoadedDocument& doc = std::get<LoadedDocument>(loaded);

    const QTextCursor caret = editor->textCursor();
    const int paragraph = caret.blockNumber();
    const int column = caret.positionInBlock();
    const int scroll = editor->verticalScrollBar()->value();
    {
        // One edit, so that one Undo gives the text as it was before the reload.
        QTextCursor all(editor->document());
        all.beginEditBlock();
        all.select(QTextCursor::Document);
        all.removeSelectedText();
        if (doc.pieces.empty()) {
            all.insertText(doc.text);
        } else {
            for (QString& piece : doc.pieces) {
                all.insertText(piece);
                piece = QString();
            }
        }
        all.endEditBlock();
    }
    doc.text = QString();
    const QTextBlock block =
        editor->document()->findBlockByNumber(std::min(paragraph, editor->document()->blockCount() - 1));
    QTextCursor restored(block);
    restored.setPosition(block.position() + std::min(column, std::max(0, block.length() - 1)));
    editor->setTextCursor(restored);
    editor->verticalScrollBar()->setValue(scroll);

    _document->set_source_format({doc.encoding, doc.had_bom, doc.newline});
    _document->set_damage(doc.damage, doc.io_path);
    _document->set_disk_snapshot(std::move(doc.disk));
    _disk_watch->document_matches_disk();
    _autosaver->forget_external_change();
    editor->document()->setModified(false);
    _update_title();
    _autosaver->_write_autosave_log(
        QStringLiteral("RELOADED: changed by another program.  path=%1").arg(quote_path_for_log(_document->current_path)));
    _show_status(reloaded_from_disk_status(name), 5000);
}

void Notepad::open_file()
{
    if (!_maybe_save_changes())
        return;
    const QString path =
        _prompts->open_file_name(this, QStringLiteral("Open Text File"), default_directory,
                                 QStringLiteral("Text Files (*.txt);;Markdown Files (*.md);;All Files (*)"));
    if (!path.isEmpty())
        _open_file_path(path, true, true);
}

void Notepad::_load_initial_path(const QString& path, StartupOpen kind)
{
    if (path.isEmpty())
        return;
    if (!_background_open || _background_open->path() != path) {
        _abandon_background_open();
        _background_open =
            BackgroundLoad::start_if_large({path, _home_dir, QDir::currentPath(), _macos_is_sandboxed()});
    }
    if (_background_open) {
        // The text comes in through the event loop, after the window is on screen, however soon
        // the load ends (a load that ended already told no one).
        _background_open_kind = kind;
        connect(_background_open.get(), &BackgroundLoad::pieces_ready, this, &Notepad::_take_background_pieces);
        connect(_background_open.get(), &BackgroundLoad::finished, this, &Notepad::_finish_background_open);
        if (_background_open->is_finished())
            QMetaObject::invokeMethod(this, &Notepad::_finish_background_open, Qt::QueuedConnection);
        _set_loading_state(true);
        _show_status(QStringLiteral("Loading %1…").arg(path), 0);
        return;
    }
    const bool told = kind == StartupOpen::Initial;
    _after_startup_open(path, kind, _open_file_path(path, told, told));
}

void Notepad::_finish_background_open()
{
    if (!_awaiting_background_open || !_background_open)
        return;
    const QString path = _background_open->path();
    const StartupOpen kind = _background_open_kind;
    std::variant<LoadedDocument, UserMessage> loaded = _background_open->take_result();
    if (auto* doc = std::get_if<LoadedDocument>(&loaded); doc && doc->streamed) {
        _append_background_pieces(doc->pieces); // the rest, after those taken as they came
        _background_text_shown = false;
    }
    _abandon_background_open();
    const bool told = kind == StartupOpen::Initial;
    _after_startup_open(path, kind, _open_loaded(std::move(loaded), told, told));
}

void Notepad::_take_background_pieces()
{
    if (!_awaiting_background_open || !_background_open)
        return;
    std::vector<QString> pieces = _background_open->take_pieces();
    _append_background_pieces(pieces);
}

void Notepad::_append_background_pieces(std::vector<QString>& pieces)
{
    if (pieces.empty())
        return;
    // Not an edit: nothing that listens for text changes runs, as for any open.
    const QSignalBlocker blocker(editor);
    if (!_background_text_shown)
        editor->setPlainTextPieces(pieces);
    else
        editor->appendPlainTextPieces(pieces);
    _background_text_shown = true;
}

void Notepad::_abandon_background_open()
{
    if (!_background_open)
        return;
    const bool was_showing = _awaiting_background_open;
    _background_open.reset(); // stops the reading and waits for its thread
    // Text shown of a load that did not end as that document is void: a damaged or mixed file
    // read by the whole-file rules, a file that cannot be opened, or another open or New.
    if (std::exchange(_background_text_shown, false)) {
        const QSignalBlocker blocker(editor);
        editor->setPlainText(QString());
    }
    if (was_showing) {
        _set_loading_state(false);
        status->clearMessage();
    }
}

void Notepad::_set_loading_state(bool loading)
{
    _awaiting_background_open = loading;
    // Nothing may change or write the document until its text is all in: the editor takes no
    // input, the commands that edit, save or export it are off, and autosave writes nothing.
    editor->setReadOnly(loading);
    for (QAction* command : std::as_const(_document_commands))
        command->setEnabled(!loading);
    _autosaver->hold_writes(loading);
    _update_title();
}

void Notepad::_after_startup_open(const QString& path, StartupOpen kind, bool opened)
{
    if (kind == StartupOpen::LastSession)
        return;
    if (kind == StartupOpen::LastSessionFallback) {
        if (opened)
            _show_status(QStringLiteral("Opened last session file: %1").arg(path), 3000);
        return;
    }
    if (opened) {
        _last_session_file.reset();
        return;
    }
    _show_status(QStringLiteral("Could not open %1").arg(path), 3000);
    if (_last_session_file)
        _load_initial_path(*std::exchange(_last_session_file, std::nullopt), StartupOpen::LastSessionFallback);
}

} // namespace kavrel
