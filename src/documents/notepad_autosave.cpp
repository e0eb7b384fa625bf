// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: autosave, recovery copies, failure copies, the watchdog and the autosave log.
#include "app/notepad.h"

#include "documents/atomic_write.h"
#include "documents/autosave_files.h"
#include "documents/autosave_log.h"
#include "documents/file_error.h"
#include "documents/sandbox_access.h"
#include "editor/code_editor.h"
#include "platform/monotonic_clock.h"
#include "settings/settings_manager.h"
#include "ui/desktop.h"
#include "ui/prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <exception>
#include <system_error>
#include <thread>

namespace kavrel {
namespace {

// The watchdog looks once a minute; autosave_watchdog_due decides from the interval whether a
// write is overdue.
constexpr int kWatchdogIntervalMs = 60000;

// Pairs each interval in minutes with the menu command shown checked for it; 0 is autosave off.
constexpr std::pair<int, const char*> kIntervalCommands[] = {
    {0, "autosave_disabled_act"}, {2, "autosave_2min_act"}, {5, "autosave_5min_act"},
    {15, "autosave_15min_act"},   {30, "autosave_30min_act"},
};

// Any exception of a background write as the one error type the window reports.
FileError as_file_error(std::exception_ptr error, const QString& path)
{
    // Rethrowing is the only way to inspect an exception_ptr. A FileError keeps its own kind and
    // path; anything else becomes Kind::Other tied to `path`.
    try {
        std::rethrow_exception(error);
    } catch (const FileError& e) {
        return e;
    } catch (const std::exception& e) {
        return FileError(FileError::Kind::Other, QString::fromLocal8Bit(e.what()), path);
    } catch (...) {
        return FileError(FileError::Kind::Other, QStringLiteral("unknown error"), path);
    }
}

// The app data folder, or none when it does not exist and could not be created.
std::optional<QString> existing_app_data_dir(const QString& home)
{
    const QString folder = Notepad::_get_app_data_dir(home);
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    return folder;
}

// Runs `work` on a thread of its own that nobody waits for. False when no thread could be
// started.
bool run_detached(std::function<void()> work)
{
    // std::thread throws std::system_error when no thread can be started. After detach, the worker
    // may reach the window only through the background link.
    try {
        std::thread(std::move(work)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace

void Notepad::_connect_autosave_signals()
{
    // Workers emit from their own threads; every report is handled here, on the window's.
    connect(this, &Notepad::_autosave_succeeded, this, &Notepad::_on_autosave_success, Qt::QueuedConnection);
    connect(this, &Notepad::_autosave_failed, this, &Notepad::_on_autosave_failure, Qt::QueuedConnection);
    connect(this, &Notepad::_autosave_superseded, this, &Notepad::_on_autosave_superseded, Qt::QueuedConnection);
    connect(this, &Notepad::_recovery_succeeded, this, &Notepad::_on_recovery_success, Qt::QueuedConnection);
    connect(this, &Notepad::_recovery_failed, this, &Notepad::_on_recovery_failure, Qt::QueuedConnection);

    // The timer repeats but is not started here; _start_autosave and _set_autosave_interval give
    // it its interval.
    autosave_timer = new QTimer(this);
    autosave_timer->setSingleShot(false);
    connect(autosave_timer, &QTimer::timeout, this, &Notepad::_autosave);
    autosave_enabled = false;

    // The watchdog runs from the start, whether or not autosave is enabled.
    _autosave_watchdog = new QTimer(this);
    _autosave_watchdog->setSingleShot(false);
    _autosave_watchdog->setInterval(kWatchdogIntervalMs);
    connect(_autosave_watchdog, &QTimer::timeout, this, &Notepad::_autosave_watchdog_check);
    _autosave_watchdog->start();

    // Every change of the text, loads included, so that an autosave that finishes can tell
    // whether what it wrote is still what the editor holds.
    connect(editor->document(), &QTextDocument::contentsChanged, this, [this] { ++_document_edits; });
}

// --- Starting, stopping, the interval ------------------------------------------------------

void Notepad::_start_autosave()
{
    // With no interval chosen, five minutes applies. Zero or less returns without touching the
    // timer or the flag.
    const int minutes = _autosave_interval_minutes.value_or(5);
    if (minutes <= 0)
        return;
    autosave_timer->start(minutes * 60000);
    autosave_enabled = true;
}

void Notepad::_stop_autosave()
{
    autosave_timer->stop();
    autosave_enabled = false;
}

void Notepad::_set_autosave_interval(int minutes)
{
    // The preference is stored and the menu synced before the timer changes; for example, 15
    // restarts the timer at 900000 ms.
    _autosave_interval_minutes = minutes;
    _save_preferences();
    _update_autosave_menu(minutes);
    if (minutes > 0) {
        autosave_timer->start(minutes * 60000);
        autosave_enabled = true;
        _show_status(QStringLiteral("Auto-save enabled (%1 min)").arg(minutes), 2000);
    } else {
        _stop_autosave();
        _show_status(QStringLiteral("Auto-save disabled"), 2000);
    }
}

void Notepad::_update_autosave_menu(int minutes)
{
    // A value with no command, such as 7, leaves every interval unchecked.
    for (const auto& [value, name] : kIntervalCommands)
        _sync_action_checked(_command(name), value == minutes);
}

// --- The tick and its background write -----------------------------------------------------

void Notepad::_autosave()
{
    QTextDocument* document = editor->document();
    // An untitled document has no file, so its unsaved text can only go to a recovery copy.
    if (!current_path) {
        if (document->isModified())
            _recovery_write();
        return;
    }
    if (!document->isModified())
        return;
    // Another window owns the file: never overwrite it behind that window's back.
    if (!_holds_document_lock()) {
        _recovery_write();
        return;
    }
    // At most one autosave runs at a time; a tick during one is skipped, not queued.
    if (_autosave_in_progress)
        return;

    const QString text = editor->documentText();
    const QString path = *current_path;
    // The document stays marked modified while the write runs: until the file holds the text,
    // closing, New and Open must still ask about it. The success report clears the mark if
    // nothing was typed in the meantime.
    _autosave_snapshot_edits = _document_edits;
    _autosave_in_progress = true;
    _autosave_started_at = monotonic_seconds();
    // Raising the generation makes every older background write stale, so its still_current check
    // refuses the commit.
    const qint64 generation = ++_save_generation;

    // The writer is copied into the thread, so a hook replaced later does not change this write.
    // An empty writer means atomic_write_text.
    auto writer = _autosave_writer;
    // Path and text go in by value, and the window is reached only through the link handle. Its
    // with() returns an optional, and when that optional is empty the commit is refused.
    const bool started = run_detached([link = _background_link.handle(), writer, text, path, generation] {
        // Asked just before the file is replaced: only the newest save may commit.
        const auto still_current = [&link, generation] {
            return link.with([generation](Notepad& w) { return w._save_generation.load() == generation; })
                .value_or(false);
        };
        // A false result from the writer is reported as superseded; any exception is turned into a
        // FileError and reported as a failure.
        try {
            const bool committed = writer ? writer(path, text, still_current) : atomic_write_text(path, text, still_current);
            link.with([committed](Notepad& w) {
                if (committed)
                    Q_EMIT w._autosave_succeeded();
                else
                    Q_EMIT w._autosave_superseded();
            });
        } catch (...) {
            const FileError error = as_file_error(std::current_exception(), path);
            link.with([&error](Notepad& w) { Q_EMIT w._autosave_failed(error); });
        }
    });
    if (!started)
        Q_EMIT _autosave_failed(FileError(FileError::Kind::Other, QStringLiteral("Could not start the autosave thread"), path));
}

void Notepad::_on_autosave_success()
{
    _autosave_failure_reported = false;
    _autosave_in_progress = false;
    _autosave_started_at = 0.0;
    // The mark clears only if nothing changed since the write began. For example, if the snapshot
    // count was 12 and typing raised it to 14, the document stays modified and the next tick
    // writes again.
    if (_document_edits == _autosave_snapshot_edits)
        editor->document()->setModified(false);
    _update_title();
    _show_status(QStringLiteral("Auto-saved"), 1500);
}

void Notepad::_on_autosave_superseded()
{
    // A superseded write never committed, so the modified mark is left as it is.
    _autosave_in_progress = false;
    _autosave_started_at = 0.0;
    _write_autosave_log(autosave_superseded_log_message(current_path));
}

void Notepad::_on_autosave_failure(const FileError& exc)
{
    _autosave_in_progress = false;
    _autosave_started_at = 0.0;
    // The document is marked modified again, the text goes to a failure copy, and autosave stops.
    // Only the first failure since the last success shows a prompt.
    editor->document()->setModified(true);
    _write_autosave_log(autosave_failed_log_message(exc, current_path));
    const std::optional<QString> copy = _write_failure_copy(editor->documentText());
    _stop_autosave();
    if (_autosave_failure_reported)
        return;
    _autosave_failure_reported = true;

    const AutosaveFailureMessage message = autosave_failure_message(
        current_path.value_or(QString()), exc.is_permission_denied(), _macos_is_sandboxed(), exc.message(), copy);
    const QString title = QStringLiteral("Auto-save Failed");
    // Choice 0 is the first button, Save As.
    if (message.offer_save_as) {
        const int choice = prompts().choose(this, PromptIcon::Warning, title, message.text,
                                            {{QStringLiteral("Save As…"), ChoiceRole::Accept, {}},
                                             {QStringLiteral("Close"), ChoiceRole::Reject, {}}},
                                            0);
        if (choice == 0)
            save_file_as();
        return;
    }
    prompts().question(this, title, message.text, StandardButton::Close, StandardButton::Close, PromptIcon::Warning);
}

std::optional<QString> Notepad::_write_failure_copy(const QString& text)
{
    // Returns the copy's path for the failure message, or none. Every error, including a missing
    // folder, is logged rather than thrown.
    try {
        const std::optional<QString> folder = existing_app_data_dir(_home_dir);
        if (!folder)
            throw FileError(FileError::Kind::Other, QStringLiteral("The app data folder could not be created"),
                            _get_app_data_dir(_home_dir));
        const QString target =
            QDir::toNativeSeparators(QDir(*folder).filePath(failure_copy_name(current_path, QDateTime::currentDateTime())));
        atomic_write_text(target, text);
        _write_autosave_log(failure_copy_log_message(target));
        return target;
    } catch (...) {
        _write_autosave_log(failure_copy_failed_log_message(as_file_error(std::current_exception(), QString())));
        return std::nullopt;
    }
}

// --- Recovery copies -----------------------------------------------------------------------

void Notepad::_recovery_write()
{
    // One recovery write runs at a time. The path is drawn once and reused by later ticks, so each
    // tick overwrites the same copy until _clear_recovery_file drops it.
    if (_recovery_in_progress)
        return;
    if (!_recovery_path) {
        const std::optional<QString> folder = existing_app_data_dir(_home_dir);
        // Without an app data folder no recovery copy is made, and no message is shown.
        if (!folder)
            return;
        _recovery_path = QDir::toNativeSeparators(QDir(*folder).filePath(
            recovery_file_name(QCoreApplication::applicationPid(), random_recovery_number())));
    }
    const QString path = *_recovery_path;
    const QString text = editor->documentText();
    _recovery_in_progress = true;
    const bool started = run_detached([link = _background_link.handle(), path, text] {
        bool written = false;
        // Errors are swallowed; a failed recovery copy only clears the in-progress flag.
        try {
            written = atomic_write_text(path, text);
        } catch (...) {
            written = false;
        }
        link.with([written, &path](Notepad& w) {
            if (written)
                Q_EMIT w._recovery_succeeded(path);
            else
                Q_EMIT w._recovery_failed();
        });
    });
    // No thread started, so the flag is cleared and the next tick can try again.
    if (!started)
        _recovery_in_progress = false;
}

void Notepad::_on_recovery_success(const QString& path)
{
    _recovery_in_progress = false;
    // The stretch of work this copy belonged to has ended (saved, opened over, replaced) while
    // it was being written: the copy is obsolete.
    if (_recovery_path != path)
        QFile::remove(path);
}

void Notepad::_on_recovery_failure()
{
    _recovery_in_progress = false;
}

void Notepad::_clear_recovery_file()
{
    // Cleared first, so that a write still under way deletes its own result when it reports.
    const std::optional<QString> old = std::exchange(_recovery_path, std::nullopt);
    // A copy still being written is removed by _on_recovery_success when it reports, because the
    // path no longer matches.
    if (old)
        QFile::remove(*old);
}

// --- The recovery folder commands ----------------------------------------------------------

void Notepad::_view_recovery_folder()
{
    const QString title = QStringLiteral("Recovery Folder");
    const std::optional<QString> folder = existing_app_data_dir(_home_dir);
    if (!folder) {
        prompts().warning(this, title,
                          QStringLiteral("Could not access the recovery folder:\n%1")
                              .arg(QStringLiteral("Could not create %1")
                                       .arg(QDir::toNativeSeparators(_get_app_data_dir(_home_dir)))));
        return;
    }
    const QString shown = QDir::toNativeSeparators(*folder);
    try {
        if (!desktop().open_folder(shown))
            prompts().information(this, title, QStringLiteral("Recovery folder location:\n%1").arg(shown));
    } catch (const FileError& e) {
        prompts().warning(this, title, QStringLiteral("Could not open the recovery folder:\n%1").arg(e.message()));
    }
}

void Notepad::_empty_recovery_folder()
{
    const QString folder = _get_app_data_dir(_home_dir);
    const StandardButton answer =
        prompts().question(this, QStringLiteral("Empty Recovery Folder"), empty_recovery_folder_question(),
                           StandardButton::Yes | StandardButton::Cancel, StandardButton::Cancel, PromptIcon::Warning);
    if (answer != StandardButton::Yes)
        return;
    // The folder is checked only after the user agrees, and a missing folder counts as already
    // empty.
    if (!QFileInfo(folder).isDir()) {
        _show_status(QStringLiteral("Recovery folder is already empty"), 2000);
        return;
    }
    const TimedMessage message = recovery_folder_emptied_message(empty_recovery_folder(folder, _recovery_path));
    _show_status(message.text, message.timeout_ms);
}

// --- Watchdog and log ----------------------------------------------------------------------

void Notepad::_autosave_watchdog_check()
{
    const double now = monotonic_seconds();
    // Once the write in progress is judged hung, its state is dropped so the next tick can start a
    // new write, and the document is marked modified because nothing was saved.
    if (!autosave_watchdog_due(_autosave_in_progress, _autosave_started_at, now, _autosave_interval_minutes))
        return;
    const double elapsed = now - _autosave_started_at;
    _autosave_in_progress = false;
    _autosave_started_at = 0.0;
    editor->document()->setModified(true);
    // The hung write can no longer commit, whenever it wakes up.
    ++_save_generation;
    _write_autosave_log(
        watchdog_log_message(elapsed, autosave_watchdog_threshold_seconds(_autosave_interval_minutes), current_path));
    _show_status(QStringLiteral("Auto-save watchdog triggered — check today's autosave log in Help › Debug Info"), 5000);
}

void Notepad::_write_autosave_log(const QString& message) const
{
    // Log entries go to the log path the settings name.
    write_autosave_log(settings->log_path(), message);
}

} // namespace kavrel
