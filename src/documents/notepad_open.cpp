// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: turning a path into the window's document.
#include "app/notepad.h"

#include "documents/autosave_log.h"
#include "documents/decoding.h"
#include "documents/document_loader.h"
#include "documents/sandbox_access.h"
#include "editor/code_editor.h"
#include "ui/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStatusBar>

namespace kavrel {

// Computed once during static initialisation; every save writes this newline, so it is the target
// that the format description and the pending conversions compare the source against.
const QString Notepad::NATIVE_NEWLINE = native_newline();

bool Notepad::_has_wide_ascii_nul_pattern(const QByteArray& raw_bytes, int width)
{
    return has_wide_ascii_nul_pattern(raw_bytes, width);
}

QString Notepad::_detect_newline_style(const QString& text)
{
    return detect_newline_style(text);
}

QString Notepad::_describe_source_format() const
{
    return describe_source_format(current_path.has_value(), _source_encoding, _source_had_bom, _source_newline,
                                  NATIVE_NEWLINE);
}

QStringList Notepad::_pending_conversions() const
{
    return pending_conversions(_source_encoding, _source_had_bom, _source_newline, NATIVE_NEWLINE);
}

// Every save writes UTF-8 without a BOM and with NATIVE_NEWLINE, so any difference from the loaded
// file is announced right after opening, for 8000 ms. An empty notice means saving changes
// nothing.
void Notepad::_warn_if_save_will_convert()
{
    const QString notice = conversion_notice(_pending_conversions());
    if (!notice.isEmpty())
        _show_status(notice, 8000);
}

// On a load failure, nothing of the current document is touched and false is returned. The user
// sees a warning or critical prompt only when notify_errors is set. Failing to get the document
// lock does not fail the open: the file is still shown, just not owned.
bool Notepad::_open_file_path(const QString& path, bool notify_errors, bool show_status)
{
    std::variant<LoadedDocument, UserMessage> loaded =
        load_text_document({path, _home_dir, QDir::currentPath(), _macos_is_sandboxed()});
    if (auto* failure = std::get_if<UserMessage>(&loaded)) {
        if (notify_errors) {
            if (failure->severity == MessageSeverity::Warning)
                prompts().warning(this, failure->title, failure->text);
            else
                prompts().critical(this, failure->title, failure->text);
        }
        return false;
    }
    LoadedDocument& doc = std::get<LoadedDocument>(loaded);

    {
        // The load itself is not an edit: nothing that listens for text changes runs.
        const bool was_blocked = editor->blockSignals(true);
        const auto restore = qScopeGuard([&] { editor->blockSignals(was_blocked); });
        editor->setPlainText(doc.text);
    }
    // The editor now holds the text, so the loaded copy is released.
    doc.text = QString();
    _clear_recovery_file();
    _set_line_spacing_preset(_line_spacing_preset, false, false);

    _source_encoding = doc.encoding;
    _source_had_bom = doc.had_bom;
    _source_newline = doc.newline;
    // current_path is the normalised path used for the title, settings and lock; _grant_path keeps
    // the path actually used for I/O, which sandboxed writes resolve against.
    current_path = doc.path;
    _grant_path = doc.io_path;
    _saves_since_grant = 0;
    // Taken only after current_path is set, since _holds_document_lock treats a window without a
    // path as always owning.
    const bool owns_document = _acquire_document_lock(doc.path);

    editor->document()->setModified(false);
    _update_default_directory(doc.path);
    _update_title();
    _update_status_bar();
    _update_export_menu_visibility();

    if (show_status)
        _show_status(QStringLiteral("Opened: %1").arg(doc.path), 2000);
    // A missing lock is always logged but only prompted about when errors are to be shown, so the
    // silent fallback open in _load_initial_path never shows a dialog.
    if (!owns_document) {
        _write_autosave_log(document_lock_not_acquired_log_message(doc.path));
        if (notify_errors)
            _warn_document_open_elsewhere();
    }
    _warn_if_save_will_convert();
    if (!autosave_enabled)
        _start_autosave();
    return true;
}

void Notepad::open_file()
{
    // False means the user cancelled keeping or discarding the current changes, so nothing is
    // opened.
    if (!_maybe_save_changes())
        return;
    const QString path = prompts().open_file_name(this, QStringLiteral("Open Text File"), default_directory,
                                                  QStringLiteral("Text Files (*.txt);;Markdown Files (*.md);;All Files (*)"));
    // An empty name means the dialog was cancelled.
    if (!path.isEmpty())
        _open_file_path(path, true, true);
}

void Notepad::_load_initial_path(const QString& path)
{
    if (path.isEmpty())
        return;
    // After a successful open, the remembered session file is dropped so that it is never used as
    // a fallback later.
    if (_open_file_path(path, true, true)) {
        _last_session_file.reset();
        return;
    }
    _show_status(QStringLiteral("Could not open %1").arg(path), 3000);
    if (_last_session_file) {
        // std::exchange clears the session file before trying it, so the fallback is tried at most
        // once and never again if it fails too.
        const QString fallback = *std::exchange(_last_session_file, std::nullopt);
        if (_open_file_path(fallback, false, false))
            _show_status(QStringLiteral("Opened last session file: %1").arg(fallback), 3000);
    }
}

} // namespace kavrel
