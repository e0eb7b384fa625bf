// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: writing the document.
#include "app/notepad.h"

#include "documents/atomic_write.h"
#include "documents/autosave_log.h"
#include "documents/file_error.h"
#include "documents/paths.h"
#include "documents/sandbox_access.h"
#include "documents/saving.h"
#include "editor/code_editor.h"
#include "ui/prompts.h"

#include <QDir>

#include <exception>

namespace kavrel {

bool Notepad::save_file()
{
    if (!current_path)
        return save_file_as(_suggest_filename());
    return _write_to_path(*current_path);
}

QString Notepad::_suggest_filename() const
{
    // The plain-text form reads a no-break space as a space, so it separates words here.
    return suggest_filename(editor->toPlainText());
}

bool Notepad::save_file_as(const QString& suggested)
{
    const QString initial = save_as_initial_path(suggested, current_path, default_directory);
    const QString chosen =
        prompts().save_file_name(this, QStringLiteral("Save File As"), initial,
                                 QStringLiteral("Text Files (*.txt);;Markdown Files (*.md);;All Files (*)"));
    if (chosen.isEmpty())
        return false;

    const std::optional<QString> old_path = current_path;
    const std::optional<QString> old_grant = _grant_path;
    const int old_saves_since_grant = _saves_since_grant;
    // The dialog's exact string is the grant; the path proper is kept in normalised form like
    // every other, so that it names the file the same way for the title, settings and lock.
    current_path = normalize_path(chosen, _home_dir, QDir::currentPath()).value_or(chosen);
    _grant_path = chosen;
    _saves_since_grant = 0;

    if (!_write_to_path(chosen, false)) {
        current_path = old_path;
        _grant_path = old_grant;
        _saves_since_grant = old_saves_since_grant;
        _update_title();
        _update_export_menu_visibility();
        return false;
    }
    _update_export_menu_visibility();
    if (!_acquire_document_lock(*current_path)) {
        _write_autosave_log(document_lock_not_acquired_after_save_as_log_message(*current_path));
        _warn_document_open_elsewhere();
    }
    _update_title();
    return true;
}

QString Notepad::_io_path(const QString& path) const
{
    return sandbox_io_path(path, _grant_path, _macos_is_sandboxed(), _home_dir, QDir::currentPath());
}

bool Notepad::_write_to_path(const QString& path, bool allow_save_as)
{
    // A background write still in flight sees a newer generation and drops its result.
    ++_save_generation;
    try {
        QString target = path;
        if (_macos_is_sandboxed()) {
            target = _io_path(path);
            ++_saves_since_grant;
        }
        const QString text = editor->documentText();
        if (_document_writer)
            _document_writer(target, text);
        else
            atomic_write_text(target, text);
    } catch (const FileError& error) {
        return _report_save_failure(path, error, allow_save_as);
    } catch (const std::exception& error) {
        return _report_save_failure(path, FileError(FileError::Kind::Other, QString::fromLocal8Bit(error.what()), path),
                                    allow_save_as);
    }

    // What is on disk now is what every save writes.
    _source_encoding = QStringLiteral("utf-8");
    _source_had_bom = false;
    _source_newline = NATIVE_NEWLINE;
    editor->document()->setModified(false);
    _autosave_failure_reported = false;
    if (!_holds_document_lock())
        _write_autosave_log(manual_save_without_ownership_log_message(current_path.value_or(path)));
    _clear_recovery_file();
    _update_default_directory(path);
    _update_title();
    _show_status(QStringLiteral("Saved: %1").arg(path), 2000);
    if (!autosave_enabled)
        _start_autosave();
    return true;
}

bool Notepad::_report_save_failure(const QString& path, const FileError& exc, bool allow_save_as)
{
    const QString title = QStringLiteral("Save Failed");
    const SaveFailureMessage message =
        save_failure_message(path, exc.is_permission_denied(), exc.message(), _macos_is_sandboxed(), allow_save_as);
    if (message.offer_save_as) {
        const int choice = prompts().choose(this, PromptIcon::Critical, title, message.text,
                                            {{QStringLiteral("Save As…"), ChoiceRole::Accept, {}},
                                             {QStringLiteral("Close"), ChoiceRole::Reject, {}}},
                                            0);
        return choice == 0 && save_file_as();
    }
    prompts().question(this, title, message.text, StandardButton::Close, StandardButton::Close, PromptIcon::Critical);
    return false;
}

void Notepad::_update_default_directory(const QString& directory)
{
    if (directory.isEmpty())
        return;
    const std::optional<QString> folder = start_folder_for(directory, _home_dir, QDir::currentPath());
    if (!folder)
        return;
    // A container folder means nothing to the user and cannot be browsed from outside.
    if (_macos_is_sandboxed() && _is_container_path(*folder))
        return;
    if (*folder == default_directory)
        return;
    default_directory = *folder;
    _save_preferences();
}

} // namespace kavrel
