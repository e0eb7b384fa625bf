// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: writing the document.
#include "app/notepad.h"

#include "markdown/markdown_preview.h"

#include "documents/atomic_write.h"
#include "documents/autosave_log.h"
#include "documents/autosaver.h"
#include "documents/disk_snapshot.h"
#include "documents/disk_watch.h"
#include "documents/document_state.h"
#include "platform/file_error.h"
#include "documents/paths.h"
#include "documents/sandbox_access.h"
#include "documents/saving.h"
#include "editor/code_editor.h"
#include "ui/prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <exception>

namespace kavrel {

bool Notepad::save_file()
{
    if (_awaiting_background_open) // a half-loaded document is never written
        return false;
    if (!_document->current_path)
        return save_file_as(_suggest_filename());
    return _write_to_path(*_document->current_path);
}

QString Notepad::_suggest_filename() const
{
    // The plain-text form reads a no-break space as a space, so it separates words here.
    return suggest_filename(editor->toPlainText());
}

bool Notepad::save_file_as(const QString& suggested)
{
    if (_awaiting_background_open)
        return false;
    DocumentState& document = *_document;
    const QString initial = save_as_initial_path(suggested, document.current_path, default_directory);
    const QString chosen =
        _prompts->save_file_name(this, QStringLiteral("Save File As"), initial,
                                 QStringLiteral("Text Files (*.txt);;Markdown Files (*.md);;All Files (*)"));
    if (chosen.isEmpty())
        return false;

    const std::optional<QString> old_path = document.current_path;
    const std::optional<QString> old_grant = document._grant_path;
    const int old_saves_since_grant = document._saves_since_grant;
    // The dialog's exact string is the grant; the path proper is kept in normalised form like
    // every other, so that it names the file the same way for the title, settings and lock.
    document.set_path(normalize_path(chosen, _home_dir, QDir::currentPath()).value_or(chosen), chosen);

    if (!_write_to_path(chosen, false)) {
        document.current_path = old_path;
        document._grant_path = old_grant;
        document._saves_since_grant = old_saves_since_grant;
        _update_title();
        _update_export_menu_visibility();
        _markdown_preview->_update_markdown_preview_availability();
        return false;
    }
    _update_export_menu_visibility();
    _markdown_preview->_update_markdown_preview_availability();
    if (!document._acquire_document_lock(*document.current_path)) {
        _autosaver->_write_autosave_log(document_lock_not_acquired_after_save_as_log_message(*document.current_path));
        _warn_document_open_elsewhere();
    }
    _update_title();
    return true;
}

QString Notepad::_io_path(const QString& path) const
{
    return sandbox_io_path(path, _document->_grant_path, _macos_is_sandboxed(), _home_dir, QDir::currentPath());
}

Notepad::ChangedFileAnswer Notepad::_ask_about_changed_file()
{
    const QString name = _document->current_path ? QFileInfo(*_document->current_path).fileName() : QString();
    const int choice = _prompts->choose(this, PromptIcon::Warning, QStringLiteral("Changed on Disk"),
                                        changed_on_disk_question(name),
                                        {{QStringLiteral("Overwrite"), ChoiceRole::Action, {}},
                                         {QStringLiteral("Save As…"), ChoiceRole::Accept, {}},
                                         {QStringLiteral("Cancel"), ChoiceRole::Reject, {}}},
                                        2);
    if (choice == 0)
        return ChangedFileAnswer::Overwrite;
    if (choice == 1)
        return ChangedFileAnswer::SaveAs;
    return ChangedFileAnswer::Cancel;
}

bool Notepad::_write_to_path(const QString& path, bool allow_save_as)
{
    // Never over a version of the file that this window has not seen without asking first.
    bool replace_foreign_link = false;
    const QString normalized = normalize_path(path, _home_dir, QDir::currentPath()).value_or(path);
    if (_document->has_snapshot_of(normalized)) {
        const DiskVerdict verdict = _document->check_disk();
        if (verdict.change == DiskChange::Touched) {
            _document->renew_disk_stamp(verdict.now);
        } else if (verdict.change == DiskChange::Changed) {
            switch (_ask_about_changed_file()) {
            case ChangedFileAnswer::Overwrite:
                // A link that another program put where the file was is replaced, not written
                // through: the file it leads to was never opened here.
                replace_foreign_link = verdict.now.via_link && !_document->disk_snapshot()->stamp.via_link;
                break;
            case ChangedFileAnswer::SaveAs:
                return save_file_as();
            case ChangedFileAnswer::Cancel:
                return false;
            }
        }
    }

    // A background write still in flight sees a newer generation and drops its result.
    _document->next_save_generation();
    std::optional<DiskSnapshot> written;
    try {
        const bool sandboxed = _macos_is_sandboxed();
        QString target = path;
        if (sandboxed) {
            target = _io_path(path);
            ++_document->_saves_since_grant;
        }
        // A file read with damaged bytes keeps its original before anything replaces it.
        if (const std::optional<QString> kept = _document->keep_original_before_write(target))
            _autosaver->_write_autosave_log(damaged_original_kept_log_message(*kept));
        if (replace_foreign_link && QFileInfo(target).isSymLink() && !QFile::remove(target))
            throw FileError(FileError::Kind::Other,
                            QStringLiteral("Could not remove the link that replaced %1").arg(QDir::toNativeSeparators(target)),
                            target);
        const QString text = editor->documentText();
        if (_document_writer) {
            _document_writer(target, text);
            written = snapshot_after_write(target, text);
        } else if (sandboxed) {
            // No temporary file may be made beside the user's file here: written in place.
            QStringList routes;
            const auto record =
                qScopeGuard([&] { _autosaver->_log_sandbox_save(QStringLiteral("manual"), target, routes); });
            _sandbox_write_text(target, text, {}, &routes);
            written = snapshot_after_write(target, text);
        } else {
            written = atomic_write_observed(target, text);
        }
    } catch (const FileError& error) {
        return _report_save_failure(path, error, allow_save_as);
    } catch (const std::exception& error) {
        return _report_save_failure(path, FileError(FileError::Kind::Other, QString::fromLocal8Bit(error.what()), path),
                                    allow_save_as);
    }

    // What is on disk now is what every save writes, and what this window has seen there.
    _document->mark_written();
    _document->set_disk_snapshot(written);
    _disk_watch->document_matches_disk();
    _autosaver->forget_external_change();
    editor->document()->setModified(false);
    _autosaver->manual_save_succeeded();
    if (!_document->_holds_document_lock())
        _autosaver->_write_autosave_log(
            manual_save_without_ownership_log_message(_document->current_path.value_or(path)));
    _autosaver->_clear_recovery_file();
    _update_default_directory(path);
    _update_title();
    _show_status(QStringLiteral("Saved: %1").arg(path), 2000);
    if (!_autosaver->is_enabled())
        _autosaver->_start_autosave();
    return true;
}

bool Notepad::_report_save_failure(const QString& path, const FileError& exc, bool allow_save_as)
{
    const QString title = QStringLiteral("Save Failed");
    const SaveFailureMessage message =
        save_failure_message(path, exc.is_permission_denied(), exc.message(), _macos_is_sandboxed(), allow_save_as);
    if (message.offer_save_as) {
        const int choice = _prompts->choose(this, PromptIcon::Critical, title, message.text,
                                            {{QStringLiteral("Save As…"), ChoiceRole::Accept, {}},
                                             {QStringLiteral("Close"), ChoiceRole::Reject, {}}},
                                            0);
        return choice == 0 && save_file_as();
    }
    _prompts->question(this, title, message.text, StandardButton::Close, StandardButton::Close, PromptIcon::Critical);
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
