// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/autosaver.h"

#include "documents/atomic_write.h"
#include "documents/autosave_files.h"
#include "documents/autosave_log.h"
#include "documents/disk_snapshot.h"
#include "documents/document_state.h"
#include "documents/document_text.h"
#include "documents/recovery_copies.h"
#include "documents/sandbox_access.h"
#include "documents/saving.h"
#include "platform/monotonic_clock.h"
#include "platform/app_data.h"
#include "ui/check_marks.h"
#include "ui/desktop.h"
#include "ui/prompts.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTextDocument>
#include <QTimer>

#include <exception>
#include <system_error>
#include <thread>

namespace kavrel {
namespace {

constexpr int kWatchdogIntervalMs = 60000;

// Any exception of a background write as the one error type the window reports.
FileError as_file_error(std::exception_ptr error, const QString& path)
{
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

// The first way a sandboxed write reported, which its record shows; none when it raised
// before reporting any.
std::optional<QString> first_route(const QStringList& routes)
{
    return routes.isEmpty() ? std::nullopt : std::optional(routes.first());
}

// Runs `work` on a thread of its own that nobody waits for. False when no thread could be
// started.
bool run_detached(std::function<void()> work)
{
    try {
        std::thread(std::move(work)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace

Autosaver::Autosaver(QTextDocument* text, DocumentState& document, std::function<QString()> log_path,
                     Prompts& prompts, Desktop& desktop, QString home_dir, QWidget* dialog_parent)
    : _text(text)
    , _document(document)
    , _log_path(std::move(log_path))
    , _prompts(prompts)
    , _desktop(desktop)
    , _home_dir(std::move(home_dir))
    , _dialog_parent(dialog_parent)
{
    // Workers emit from their own threads; every report is handled here, on this object's.
    connect(this, &Autosaver::_autosave_succeeded, this, &Autosaver::_on_autosave_success, Qt::QueuedConnection);
    connect(this, &Autosaver::_autosave_failed, this, &Autosaver::_on_autosave_failure, Qt::QueuedConnection);
    connect(this, &Autosaver::_autosave_superseded, this, &Autosaver::_on_autosave_superseded, Qt::QueuedConnection);
    connect(this, &Autosaver::_recovery_succeeded, this, &Autosaver::_on_recovery_success, Qt::QueuedConnection);
    connect(this, &Autosaver::_recovery_failed, this, &Autosaver::_on_recovery_failure, Qt::QueuedConnection);
    connect(this, &Autosaver::_autosave_held, this, &Autosaver::_on_autosave_held, Qt::QueuedConnection);

    autosave_timer = new QTimer(this);
    autosave_timer->setSingleShot(false);
    connect(autosave_timer, &QTimer::timeout, this, &Autosaver::_autosave);

    _autosave_watchdog = new QTimer(this);
    _autosave_watchdog->setSingleShot(false);
    _autosave_watchdog->setInterval(kWatchdogIntervalMs);
    connect(_autosave_watchdog, &QTimer::timeout, this, &Autosaver::_autosave_watchdog_check);
    _autosave_watchdog->start();

    // Every change of the text, loads included, so that an autosave that finishes can tell
    // whether what it wrote is still what the editor holds.
    connect(_text, &QTextDocument::contentsChanged, this, [this] { ++_document_edits; });
}

QString Autosaver::_document_text() const
{
    return separators_to_line_feeds(_text->toRawText());
}

Autosaver::~Autosaver()
{
    // Background writers that report from now on find nobody.
    _background_link.cut();
}

void Autosaver::set_interval_commands(QActionGroup* group)
{
    _interval_commands = group;
    // Choosing the checked entry again restarts the interval, so `triggered`, not `toggled`.
    connect(group, &QActionGroup::triggered, this,
            [this](QAction* action) { _set_autosave_interval(action->data().toInt()); });
}

// --- Starting, stopping, the interval ------------------------------------------------------

void Autosaver::apply_interval(int minutes)
{
    _autosave_interval_minutes = minutes;
    _update_autosave_menu(minutes);
}

void Autosaver::_start_autosave()
{
    const int minutes = _autosave_interval_minutes.value_or(5);
    if (minutes <= 0)
        return;
    autosave_timer->start(minutes * 60000);
    autosave_enabled = true;
}

void Autosaver::_stop_autosave()
{
    autosave_timer->stop();
    autosave_enabled = false;
}

void Autosaver::_set_autosave_interval(int minutes)
{
    _autosave_interval_minutes = minutes;
    Q_EMIT preferences_changed();
    _update_autosave_menu(minutes);
    if (minutes > 0) {
        autosave_timer->start(minutes * 60000);
        autosave_enabled = true;
        Q_EMIT status_message(QStringLiteral("Auto-save enabled (%1 min)").arg(minutes), 2000);
    } else {
        _stop_autosave();
        Q_EMIT status_message(QStringLiteral("Auto-save disabled"), 2000);
    }
}

void Autosaver::_update_autosave_menu(int minutes)
{
    check_group_entries(_interval_commands, [minutes](const QVariant& data) { return data.toInt() == minutes; });
}

// --- The tick and its background write -----------------------------------------------------

void Autosaver::_autosave()
{
    if (_writes_held)
        return;
    QTextDocument* document = _text;
    if (!_document.current_path) {
        if (document->isModified())
            _recovery_write();
        return;
    }
    if (!document->isModified())
        return;
    // Another window owns the file: never overwrite it behind that window's back.
    if (!_document._holds_document_lock()) {
        _recovery_write();
        return;
    }
    if (_autosave_in_progress)
        return;
    // Never over a version of the file that this window has not seen.
    const DiskVerdict verdict = _document.check_disk();
    if (verdict.change == DiskChange::Touched) {
        _document.renew_disk_stamp(verdict.now);
    } else if (verdict.change != DiskChange::Unchanged) {
        _hold_for_external_change();
        return;
    }

    const QString path = *_document.current_path;
    // A file read with damaged bytes keeps its original before anything replaces it; where
    // that cannot be done, the file is not written at all.
    try {
        if (const std::optional<QString> kept = _document.keep_original_before_write(path))
            _write_autosave_log(damaged_original_kept_log_message(*kept));
    } catch (const FileError& error) {
        _on_autosave_failure(error);
        return;
    }
    const QString text = _document_text();
    // Inside the sandbox the file is written in place through its grant; what the record of
    // that write says about the window is taken here, not read from the worker.
    const bool sandboxed = _macos_is_sandboxed();
    const QString io_path =
        sandboxed ? sandbox_io_path(path, _document._grant_path, true, _home_dir, QDir::currentPath()) : path;
    const bool keyed_on_grant = io_path == _document._grant_path;
    const bool owns_lock = _document._holds_document_lock();
    // The document stays marked modified while the write runs: until the file holds the text,
    // closing, New and Open must still ask about it. The success report clears the mark if
    // nothing was typed in the meantime.
    _autosave_snapshot_edits = _document_edits;
    _autosave_in_progress = true;
    _autosave_started_at = monotonic_seconds();
    const qint64 generation = _document.next_save_generation();

    auto writer = _autosave_writer;
    const std::optional<DiskSnapshot> known = _document.disk_snapshot();
    const bool started = run_detached([link = _background_link.handle(), writer, text, path, generation, sandboxed,
                                       io_path, keyed_on_grant, owns_lock, known] {
        // At the switch, under the document's lock on its file: only the newest save commits,
        // and only over the version of the file that the window has seen.
        bool disk_changed = false;
        const CommitGate gate = [&](const std::function<DiskSnapshot()>& commit) -> std::optional<DiskSnapshot> {
            return link
                .with([&](Autosaver& a) -> std::optional<DiskSnapshot> {
                    if (!a._document.is_current_generation(generation))
                        return std::nullopt;
                    return a._document.write_if_unchanged(sandboxed ? io_path : path, known, commit, disk_changed);
                })
                .value_or(std::nullopt);
        };
        // The test writers and the sandbox's write in place decide in their veto, and what they
        // left is recorded after.
        const std::function<bool()> veto = [&] {
            return link
                .with([&](Autosaver& a) {
                    if (!a._document.is_current_generation(generation))
                        return false;
                    if (a._document.disk_changed_since(sandboxed ? io_path : path, known)) {
                        disk_changed = true;
                        return false;
                    }
                    return true;
                })
                .value_or(false);
        };
        const auto record = [&](const QString& target) {
            const DiskSnapshot written = snapshot_after_write(target, text);
            link.with([&](Autosaver& a) { a._document.record_written(target, written); });
        };
        try {
            bool committed = false;
            if (sandboxed) {
                const int writes =
                    link.with([](Autosaver& a) { return ++a._document._saves_since_grant; }).value_or(0);
                QStringList routes;
                // Recorded however the write ends.
                const auto log_record = qScopeGuard([&] {
                    link.with([&](Autosaver& a) {
                        a._write_autosave_log(sandbox_save_log_message(QStringLiteral("autosave"), first_route(routes),
                                                                       keyed_on_grant, owns_lock, writes, io_path));
                    });
                });
                committed = writer ? writer(io_path, text, veto) : _sandbox_write_text(io_path, text, veto, &routes);
                if (committed)
                    record(io_path);
            } else if (writer) {
                committed = writer(path, text, veto);
                if (committed)
                    record(path);
            } else {
                committed = atomic_write_observed(path, text, gate).has_value();
            }
            link.with([committed, disk_changed](Autosaver& a) {
                if (committed)
                    Q_EMIT a._autosave_succeeded();
                else if (disk_changed)
                    Q_EMIT a._autosave_held();
                else
                    Q_EMIT a._autosave_superseded();
            });
        } catch (...) {
            const FileError error = as_file_error(std::current_exception(), path);
            link.with([&error](Autosaver& a) { Q_EMIT a._autosave_failed(error); });
        }
    });
    if (!started)
        Q_EMIT _autosave_failed(
            FileError(FileError::Kind::Other, QStringLiteral("Could not start the autosave thread"), path));
}

void Autosaver::_hold_for_external_change()
{
    _recovery_write();
    if (!_external_change_reported) {
        _external_change_reported = true;
        const QString name = QFileInfo(_document.current_path.value_or(QString())).fileName();
        _write_autosave_log(QStringLiteral("EXTERNAL CHANGE: autosave wrote the recovery copy only.  path=%1")
                                .arg(quote_path_for_log(_document.current_path)));
        Q_EMIT status_message(QStringLiteral("Not auto-saved: %1 was changed by another program; your text is kept "
                                             "in a recovery copy")
                                  .arg(name),
                              10000);
    }
    Q_EMIT external_change_found();
}

void Autosaver::_on_autosave_held()
{
    _autosave_in_progress = false;
    _autosave_started_at = 0.0;
    _hold_for_external_change();
    Q_EMIT background_write_ended();
}

void Autosaver::_on_autosave_success()
{
    _autosave_failure_reported = false;
    _autosave_in_progress = false;
    _autosave_started_at = 0.0;
    if (_document_edits == _autosave_snapshot_edits)
        _text->setModified(false);
    // The file holds the replacement characters now.
    _document.set_damage(std::nullopt, QString());
    Q_EMIT title_changed();
    Q_EMIT status_message(QStringLiteral("Auto-saved"), 1500);
    Q_EMIT background_write_ended();
}

void Autosaver::_on_autosave_superseded()
{
    _autosave_in_progress = false;
    _autosave_started_at = 0.0;
    _write_autosave_log(autosave_superseded_log_message(_document.current_path));
    Q_EMIT background_write_ended();
}

void Autosaver::_on_autosave_failure(const FileError& exc)
{
    _autosave_in_progress = false;
    _autosave_started_at = 0.0;
    _text->setModified(true);
    _write_autosave_log(autosave_failed_log_message(exc, _document.current_path));
    const std::optional<QString> copy = _write_failure_copy(_document_text());
    _stop_autosave();
    Q_EMIT background_write_ended();
    if (_autosave_failure_reported)
        return;
    _autosave_failure_reported = true;

    const AutosaveFailureMessage message =
        autosave_failure_message(_document.current_path.value_or(QString()), exc.is_permission_denied(),
                                 _macos_is_sandboxed(), exc.message(), copy);
    const QString title = QStringLiteral("Auto-save Failed");
    if (message.offer_save_as) {
        const int choice = _prompts.choose(_dialog_parent, PromptIcon::Warning, title, message.text,
                                           {{QStringLiteral("Save As…"), ChoiceRole::Accept, {}},
                                            {QStringLiteral("Close"), ChoiceRole::Reject, {}}},
                                           0);
        if (choice == 0)
            Q_EMIT save_as_requested();
        return;
    }
    _prompts.question(_dialog_parent, title, message.text, StandardButton::Close, StandardButton::Close,
                      PromptIcon::Warning);
}

std::optional<QString> Autosaver::_existing_app_data_dir() const
{
    const QString folder = app_data_dir(_home_dir, _macos_is_sandboxed());
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    return folder;
}

std::optional<QString> Autosaver::_write_failure_copy(const QString& text)
{
    try {
        const std::optional<QString> folder = _existing_app_data_dir();
        if (!folder)
            throw FileError(FileError::Kind::Other, QStringLiteral("The app data folder could not be created"),
                            app_data_dir(_home_dir, _macos_is_sandboxed()));
        const QString target = QDir::toNativeSeparators(
            QDir(*folder).filePath(failure_copy_name(_document.current_path, QDateTime::currentDateTime())));
        replace_owned_file_text(target, text);
        // While this window runs, start-up in other windows leaves the copy alone.
        note_window_copy(*folder, QCoreApplication::applicationPid(), target);
        _write_autosave_log(failure_copy_log_message(target));
        return target;
    } catch (...) {
        _write_autosave_log(failure_copy_failed_log_message(as_file_error(std::current_exception(), QString())));
        return std::nullopt;
    }
}

// --- Recovery copies -----------------------------------------------------------------------

void Autosaver::_recovery_write()
{
    if (_recovery_in_progress)
        return;
    if (!_recovery_path) {
        const std::optional<QString> folder = _existing_app_data_dir();
        if (!folder)
            return;
        _recovery_path = QDir::toNativeSeparators(
            QDir(*folder).filePath(recovery_file_name(QCoreApplication::applicationPid(), random_recovery_number())));
    }
    const QString path = *_recovery_path;
    const QString text = _document_text();
    _recovery_in_progress = true;
    const bool started = run_detached([link = _background_link.handle(), path, text] {
        bool written = false;
        try {
            written = replace_owned_file_text(path, text);
        } catch (...) {
            written = false;
        }
        link.with([written, &path](Autosaver& a) {
            if (written)
                Q_EMIT a._recovery_succeeded(path);
            else
                Q_EMIT a._recovery_failed();
        });
    });
    if (!started)
        _recovery_in_progress = false;
}

void Autosaver::_on_recovery_success(const QString& path)
{
    _recovery_in_progress = false;
    // The stretch of work this copy belonged to has ended (saved, opened over, replaced) while
    // it was being written: the copy is obsolete.
    if (_recovery_path != path)
        QFile::remove(path);
}

void Autosaver::_on_recovery_failure()
{
    _recovery_in_progress = false;
}

void Autosaver::_clear_recovery_file()
{
    // Cleared first, so that a write still under way deletes its own result when it reports.
    const std::optional<QString> old = std::exchange(_recovery_path, std::nullopt);
    if (old)
        QFile::remove(*old);
}

void Autosaver::adopt_recovery_copy(const QString& path)
{
    _clear_recovery_file();
    _recovery_path = path;
}

// --- The recovery folder commands ----------------------------------------------------------

void Autosaver::_view_recovery_folder()
{
    const QString title = QStringLiteral("Recovery Folder");
    const std::optional<QString> folder = _existing_app_data_dir();
    if (!folder) {
        _prompts.warning(_dialog_parent, title,
                         QStringLiteral("Could not access the recovery folder:\n%1")
                             .arg(QStringLiteral("Could not create %1")
                                      .arg(QDir::toNativeSeparators(app_data_dir(_home_dir, _macos_is_sandboxed())))));
        return;
    }
    const QString shown = QDir::toNativeSeparators(*folder);
    try {
        if (!_desktop.open_folder(shown))
            _prompts.information(_dialog_parent, title, QStringLiteral("Recovery folder location:\n%1").arg(shown));
    } catch (const FileError& e) {
        _prompts.warning(_dialog_parent, title,
                         QStringLiteral("Could not open the recovery folder:\n%1").arg(e.message()));
    }
}

void Autosaver::_empty_recovery_folder()
{
    const QString folder = app_data_dir(_home_dir, _macos_is_sandboxed());
    const StandardButton answer =
        _prompts.question(_dialog_parent, QStringLiteral("Empty Recovery Folder"), empty_recovery_folder_question(),
                          StandardButton::Yes | StandardButton::Cancel, StandardButton::Cancel, PromptIcon::Warning);
    if (answer != StandardButton::Yes)
        return;
    if (!QFileInfo(folder).isDir()) {
        Q_EMIT status_message(QStringLiteral("Recovery folder is already empty"), 2000);
        return;
    }
    const TimedMessage message = recovery_folder_emptied_message(empty_recovery_folder(folder, _recovery_path));
    Q_EMIT status_message(message.text, message.timeout_ms);
}

// --- Watchdog and log ----------------------------------------------------------------------

void Autosaver::_autosave_watchdog_check()
{
    const double now = monotonic_seconds();
    if (!autosave_watchdog_due(_autosave_in_progress, _autosave_started_at, now, _autosave_interval_minutes))
        return;
    const double elapsed = now - _autosave_started_at;
    _autosave_in_progress = false;
    _autosave_started_at = 0.0;
    _text->setModified(true);
    // The hung write can no longer commit, whenever it wakes up.
    _document.next_save_generation();
    _write_autosave_log(watchdog_log_message(elapsed, autosave_watchdog_threshold_seconds(_autosave_interval_minutes),
                                             _document.current_path));
    Q_EMIT status_message(QStringLiteral(
                              "Auto-save watchdog triggered — check today's autosave log in Help › Debug Info"),
                          5000);
}

void Autosaver::_log_sandbox_save(const QString& kind, const QString& io_path, const QStringList& routes) const
{
    _write_autosave_log(sandbox_save_log_message(kind, first_route(routes), io_path == _document._grant_path,
                                                 _document._holds_document_lock(),
                                                 _document._saves_since_grant.load(), io_path));
}

void Autosaver::_write_autosave_log(const QString& message) const
{
    write_autosave_log(_log_path(), message);
}

} // namespace kavrel
