// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: the per-document ownership lock shared by all windows of the user.
#include "app/notepad.h"

#include "documents/document_lock.h"
#include "documents/file_error.h"
#include "ui/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace kavrel {

QString Notepad::_document_lock_path(const QString& path, const QString& home)
{
    const QString user_home = home.isEmpty() ? QDir::homePath() : home;
    return document_lock_file_path(_get_app_data_dir(user_home), path, user_home, QDir::currentPath());
}

bool Notepad::_acquire_document_lock(const QString& path)
{
    _release_document_lock();
    std::unique_ptr<QLockFile> lock;
    try {
        lock = std::make_unique<QLockFile>(_document_lock_path(path, _home_dir));
    } catch (const FileError&) {
        // No lock can exist for this document here: the window owns it as if it held one, so
        // that opening never fails for want of a lock and autosave writes the file as usual.
        _document_lock_unavailable = true;
        return true;
    }
    // Never stale by age: only a lock whose process is gone is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0) && lock->error() != QLockFile::LockFailedError) {
        // The lock file could not be created at all (the folder refuses it): nobody holds this
        // document, so treat it like a folder that cannot be made rather than as another owner.
        _document_lock_unavailable = true;
        return true;
    }
    _document_lock = std::move(lock);
    return _document_lock->isLocked();
}

void Notepad::_release_document_lock()
{
    if (_document_lock)
        _document_lock->unlock();
    _document_lock.reset();
    _document_lock_unavailable = false;
}

bool Notepad::_holds_document_lock() const
{
    if (!current_path || _document_lock_unavailable)
        return true;
    return _document_lock && _document_lock->isLocked();
}

std::optional<qint64> Notepad::_document_lock_owner_pid() const
{
    if (!_document_lock)
        return std::nullopt;
    qint64 pid = 0;
    QString host;
    QString application;
    if (!_document_lock->getLockInfo(&pid, &host, &application) || pid == 0)
        return std::nullopt;
    return pid;
}

void Notepad::_warn_document_open_elsewhere()
{
    const QString name = current_path ? QFileInfo(*current_path).fileName() : QString();
    prompts().warning(this, QStringLiteral("Already Open"), document_open_elsewhere_text(name, _document_lock_owner_pid()));
}

} // namespace kavrel
