// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/document_state.h"

#include "documents/decoding.h"
#include "documents/document_lock.h"
#include "platform/file_error.h"
#include "documents/sandbox_access.h"
#include "platform/app_data.h"
#include "platform/regular_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace kavrel {

// The format a file has right after any save; mark_written adopts it once a save has landed.
SourceFormat SourceFormat::as_saved()
{
    return {QStringLiteral("utf-8"), false, native_newline()};
}

DocumentState::DocumentState(QString home_dir)
    : _home_dir(std::move(home_dir))
{
}

DocumentState::~DocumentState() = default;

// Resetting the counter ties _saves_since_grant to this grant, so it counts only writes made
// through the new `grant`. The disk snapshot is left as it is, so callers set it separately.
void DocumentState::set_path(const QString& path, const std::optional<QString>& grant)
{
    current_path = path;
    _grant_path = grant;
    _saves_since_grant = 0;
}

// The snapshot is cleared through set_disk_snapshot, so the mutex guards it and its two recorded
// paths are emptied with it. The lock is released last, which also drops any assumed ownership.
void DocumentState::reset_to_untitled()
{
    current_path.reset();
    _grant_path.reset();
    _saves_since_grant = 0;
    _source_format = {};
    _damage.reset();
    _damaged_original.reset();
    set_disk_snapshot(std::nullopt);
    _release_document_lock();
}

// Returns a copy taken under the mutex, so a background writer replacing the snapshot cannot tear
// what the caller reads.
std::optional<DiskSnapshot> DocumentState::disk_snapshot() const
{
    const std::lock_guard hold(_disk_mutex);
    return _disk_snapshot;
}

// Both path forms are taken from the current path before the mutex is locked. Call this after
// set_path; otherwise the snapshot is tied to the previous file. A null snapshot records empty
// paths, which check_disk and has_snapshot_of treat as no snapshot.
void DocumentState::set_disk_snapshot(std::optional<DiskSnapshot> snapshot)
{
    const QString path = snapshot ? current_path.value_or(QString()) : QString();
    const QString io_path = snapshot ? disk_path() : QString();
    const std::lock_guard hold(_disk_mutex);
    _disk_snapshot = std::move(snapshot);
    _disk_snapshot_path = path;
    _disk_snapshot_io_path = io_path;
}

// The empty-path test keeps the snapshot of an untitled document, whose recorded path is empty,
// from matching an empty argument.
bool DocumentState::has_snapshot_of(const QString& normalized_path) const
{
    const std::lock_guard hold(_disk_mutex);
    return _disk_snapshot && !_disk_snapshot_path.isEmpty() && _disk_snapshot_path == normalized_path;
}

// Only the stamp is replaced. With no snapshot there is nothing to renew and the call does
// nothing.
void DocumentState::renew_disk_stamp(const DiskStamp& stamp)
{
    const std::lock_guard hold(_disk_mutex);
    if (_disk_snapshot)
        _disk_snapshot->stamp = stamp;
}

// Inside the sandbox the granted spelling wins. A sandboxed document without a grant falls back to
// the normalised path.
QString DocumentState::disk_path() const
{
    if (!current_path)
        return QString();
    if (_macos_is_sandboxed() && _grant_path)
        return *_grant_path;
    return *current_path;
}

// Compares against the I/O path recorded with the snapshot, not the current disk_path(). This
// means a path change after the snapshot was taken can never compare the old snapshot with another
// file.
DiskVerdict DocumentState::check_disk() const
{
    if (!current_path)
        return {};
    const std::lock_guard hold(_disk_mutex);
    if (!_disk_snapshot || _disk_snapshot_io_path.isEmpty())
        return {};
    return check_disk_snapshot(*_disk_snapshot, _disk_snapshot_io_path);
}

// Prefers the live snapshot when it describes `io_path`, since a write after `known` was taken may
// have renewed it. For example, an autosave that began with snapshot A, while a manual save
// meanwhile recorded B, is checked against B. With no reference at all, nothing counts as changed.
bool DocumentState::disk_changed_since(const QString& io_path, const std::optional<DiskSnapshot>& known) const
{
    const std::lock_guard hold(_disk_mutex);
    const bool same_file = _disk_snapshot && _disk_snapshot_io_path == io_path;
    const std::optional<DiskSnapshot>& against = same_file ? _disk_snapshot : known;
    if (!against)
        return false;
    const DiskChange change = check_disk_snapshot(*against, io_path).change;
    return change == DiskChange::Changed || change == DiskChange::Deleted;
}

// A write to another path, for example after the document moved, leaves the snapshot alone.
void DocumentState::record_written(const QString& io_path, const DiskSnapshot& written)
{
    const std::lock_guard hold(_disk_mutex);
    if (_disk_snapshot && _disk_snapshot_io_path == io_path)
        _disk_snapshot = written;
}

// The check and `write` both run under the mutex, so no thread can renew or compare the snapshot
// between them. Because std::mutex is not recursive, `write` must not call any disk-snapshot
// member of this object. `changed` is only ever set to true here, so the caller starts it at
// false. If `write` throws, the guard unlocks and the snapshot stays as it was.
std::optional<DiskSnapshot> DocumentState::write_if_unchanged(const QString& io_path,
                                                              const std::optional<DiskSnapshot>& known,
                                                              const std::function<DiskSnapshot()>& write, bool& changed)
{
    const std::lock_guard hold(_disk_mutex);
    const bool same_file = _disk_snapshot && _disk_snapshot_io_path == io_path;
    const std::optional<DiskSnapshot>& against = same_file ? _disk_snapshot : known;
    if (against) {
        const DiskChange change = check_disk_snapshot(*against, io_path).change;
        if (change == DiskChange::Changed || change == DiskChange::Deleted) {
            changed = true;
            return std::nullopt;
        }
    }
    DiskSnapshot written = write();
    if (same_file)
        _disk_snapshot = written;
    return written;
}

// Leaves the disk snapshot alone; record_written or write_if_unchanged records what the write
// left.
void DocumentState::mark_written()
{
    _source_format = SourceFormat::as_saved();
    _damage.reset();
}

// The source is remembered only alongside a report, so clearing the damage also drops the pending
// copy of the original.
void DocumentState::set_damage(std::optional<DamageReport> damage, const QString& source)
{
    _damage = damage;
    _damaged_original = damage ? std::optional<QString>(source) : std::nullopt;
}

std::optional<QString> DocumentState::keep_original_before_write(const QString& target)
{
    if (!_damaged_original)
        return std::nullopt;
    // canonicalFilePath resolves different spellings and links of one file to the same string. It
    // is empty for a file that does not exist, so a target not yet on disk never matches.
    const QFileInfo original(*_damaged_original);
    // Written elsewhere (Save As), the damaged file stays as it is; gone, there is nothing to keep.
    if (!original.exists() || original.canonicalFilePath() != QFileInfo(target).canonicalFilePath())
        return std::nullopt;
    // The copy is named after the document's path when there is one, else after the source string.
    // A FileError thrown here leaves before the reset below, so the original stays pending and the
    // next write tries again.
    const QString copy = keep_damaged_original(*_damaged_original, current_path.value_or(*_damaged_original),
                                               app_data_dir(_home_dir, _macos_is_sandboxed()),
                                               QDateTime::currentDateTime());
    // Reset only after the copy exists, so the original is kept once per damaged read.
    _damaged_original.reset();
    return copy;
}

QString DocumentState::_describe_source_format() const
{
    return describe_source_format(current_path.has_value(), _source_format.encoding, _source_format.had_bom,
                                  _source_format.newline, native_newline());
}

// The damaged-bytes notice follows the format conversions, and appears only while a damage report
// is held.
QStringList DocumentState::_pending_conversions() const
{
    QStringList conversions = pending_conversions(_source_format.encoding, _source_format.had_bom,
                                                  _source_format.newline, native_newline());
    if (_damage)
        conversions << damaged_bytes_conversion(_damage->bytes);
    return conversions;
}

QString DocumentState::_document_lock_path(const QString& path, const QString& home)
{
    // An empty `home` falls back to the real home directory, which is used both for the app data
    // folder and in naming the lock file.
    const QString user_home = home.isEmpty() ? QDir::homePath() : home;
    return document_lock_file_path(app_data_dir(user_home, _macos_is_sandboxed()), path, user_home,
                                   QDir::currentPath());
}

bool DocumentState::_acquire_document_lock(const QString& path)
{
    // Any previous lock goes first, so switching documents never holds two.
    _release_document_lock();
    std::unique_ptr<QLockFile> lock;
    try {
        const QString lock_path = _document_lock_path(path, _home_dir);
        // A lock file is read when found, to judge whether it is stale: nothing but a regular
        // file of ours may stand at its name.
        clear_non_regular_file(lock_path);
        lock = std::make_unique<QLockFile>(lock_path);
    } catch (const FileError&) {
        // No lock can exist for this document here: the window owns it as if it held one, so
        // that opening never fails for want of a lock and autosave writes the file as usual.
        _document_lock_unavailable = true;
        return true;
    }
    // Never stale by age: only a lock whose process is gone is taken over.
    lock->setStaleLockTime(0);
    // tryLock(0) makes a single attempt without waiting. LockFailedError means a running process
    // holds the file. In that case the refused lock object is still kept below, so
    // _document_lock_owner_pid can read its owner, and isLocked() reports false.
    if (!lock->tryLock(0) && lock->error() != QLockFile::LockFailedError) {
        // The lock file could not be created at all (the folder refuses it): nobody holds this
        // document, so treat it like a folder that cannot be made rather than as another owner.
        _document_lock_unavailable = true;
        return true;
    }
    _document_lock = std::move(lock);
    return _document_lock->isLocked();
}

void DocumentState::_release_document_lock()
{
    // The unavailable flag is cleared as well, so the next document starts without assumed
    // ownership.
    if (_document_lock)
        _document_lock->unlock();
    _document_lock.reset();
    _document_lock_unavailable = false;
}

bool DocumentState::_holds_document_lock() const
{
    // Unavailable counts as held, matching what _acquire_document_lock returned in that case.
    if (!current_path || _document_lock_unavailable)
        return true;
    return _document_lock && _document_lock->isLocked();
}

std::optional<qint64> DocumentState::_document_lock_owner_pid() const
{
    if (!_document_lock)
        return std::nullopt;
    qint64 pid = 0;
    QString host;
    QString application;
    // Reads the lock file through the kept object, even after a refused attempt. Unreadable
    // information or a zero process id yields none.
    if (!_document_lock->getLockInfo(&pid, &host, &application) || pid == 0)
        return std::nullopt;
    return pid;
}

} // namespace kavrel
