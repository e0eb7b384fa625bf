// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/damaged_text.h"
#include "documents/disk_snapshot.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QLockFile;

namespace kavrel {

// How the open document's file was stored: what a save will change about it. All empty for a
// document that has no file yet.
struct SourceFormat {
    QString encoding; // "utf-8", "utf-8-sig", "utf-16" or "utf-32"
    bool had_bom = false;
    QString newline; // "", "CRLF", "LF" or "CR"

    // What every save writes: UTF-8 without byte-order mark, native line endings.
    static SourceFormat as_saved();
    bool operator==(const SourceFormat&) const = default;
};

// The window's document as a file: its two path forms, its source format, its ownership lock
// and the save generation that decides which background write may still commit. Knows nothing
// about widgets; the window and autosave share one instance.
class DocumentState {
public:
    // `home_dir` is the user's home (the app data folder with the folder of locks lies there).
    explicit DocumentState(QString home_dir);
    ~DocumentState();
    DocumentState(const DocumentState&) = delete;
    DocumentState& operator=(const DocumentState&) = delete;

    // --- The two path forms
    // The normalised path (title, settings, lock key), or none while untitled.
    std::optional<QString> current_path;
    // The exact string the file dialog or open request produced; sandboxed writes use it.
    std::optional<QString> _grant_path;
    // Writes since `_grant_path` was last set; autosave workers raise it too.
    std::atomic<int> _saves_since_grant{0};

    // The document becomes `path` (normalised) granted as `grant`.
    void set_path(const QString& path, const std::optional<QString>& grant);
    // Untitled again: no path, no grant, no format, no lock.
    void reset_to_untitled();

    // --- Source format
    const SourceFormat& source_format() const { return _source_format; }
    void set_source_format(SourceFormat format) { _source_format = std::move(format); }
    // A save wrote the document: the file now holds UTF-8 as every save writes it, and no
    // damaged bytes any more.
    void mark_written();
    // The format in words, as Debug Info shows it; for an untitled document, what a save writes.
    QString _describe_source_format() const;
    // What a save will change about the file, in the words of the conversion notice.
    QStringList _pending_conversions() const;

    // --- Damaged text
    // The unreadable bytes the open file was read with, until a write replaces them.
    const std::optional<DamageReport>& damage() const { return _damage; }
    // The file at `source` (the path string the file layer opened) was read with `damage`.
    void set_damage(std::optional<DamageReport> damage, const QString& source);
    // Before a write to `target`: when the open file was read with damaged bytes and `target`
    // is that file, copies its original bytes into the app data folder, once. Returns the
    // copy's path, or none when nothing needed keeping. Throws FileError when the copy cannot
    // be made; nothing may then write over the file.
    std::optional<QString> keep_original_before_write(const QString& target);

    // --- The file as last read or written
    // What the file was when this window last read it or wrote it; none while untitled, or
    // when nothing is known about it (then nothing counts as a change made outside). The
    // snapshot is shared with background writers: every member of this group is safe from
    // any thread.
    std::optional<DiskSnapshot> disk_snapshot() const;
    // `snapshot` describes the file at the document's path now (after an open, a reload or a
    // successful write there).
    void set_disk_snapshot(std::optional<DiskSnapshot> snapshot);
    // Whether the snapshot is of the file at `normalized_path` (a path in normalised form).
    bool has_snapshot_of(const QString& normalized_path) const;
    // The file was found with new times but the same bytes: its stamp is remembered anew, so
    // that the next look is cheap again.
    void renew_disk_stamp(const DiskStamp& stamp);
    // The path string the file layer checks the file through: the granted spelling inside the
    // macOS sandbox, else the normalised path. Empty while untitled.
    QString disk_path() const;
    // Whether the file the snapshot is of is still what was last read or written there. An
    // untitled document or one without a snapshot is always Unchanged.
    DiskVerdict check_disk() const;
    // For a background write of `io_path`: when the file there is still what `known` (taken
    // when the write began) or the snapshot since says, runs `write`, which moves the new file
    // into place and returns what it left, and keeps that as the snapshot when it is of the
    // same file; nothing else can look at the file or the snapshot in between. When the file
    // changed, sets `changed` and returns none without writing.
    // Whether the file at `io_path` is no longer what `known` (or the snapshot since, when it
    // is of that file) says: changed or deleted.
    bool disk_changed_since(const QString& io_path, const std::optional<DiskSnapshot>& known) const;
    // A write of `io_path` left `written`: it becomes the snapshot when the snapshot is of
    // that file.
    void record_written(const QString& io_path, const DiskSnapshot& written);
    std::optional<DiskSnapshot> write_if_unchanged(const QString& io_path, const std::optional<DiskSnapshot>& known,
                                                   const std::function<DiskSnapshot()>& write, bool& changed);

    // --- Document lock
    // The lock file of the document at `path` in the app data folder under `home` (empty: the
    // user's home); creates the folder of locks. Throws FileError when that cannot be done.
    static QString _document_lock_path(const QString& path, const QString& home = QString());
    // Releases the lock held, then tries once, without waiting, to lock `path`. True when this
    // window now owns the document, which includes the case where no lock can be made at all.
    bool _acquire_document_lock(const QString& path);
    void _release_document_lock();
    // True for an untitled document, for an owned one and where no lock could be made.
    bool _holds_document_lock() const;
    // Whether a lock file exists for the document (none where it could not be made).
    bool has_lock_file() const { return _document_lock != nullptr; }
    // The process id recorded in the lock file, or none.
    std::optional<qint64> _document_lock_owner_pid() const;

    // --- Save generation
    // Raised by every manual save, autosave and watchdog reset; returns the new generation.
    qint64 next_save_generation() { return ++_save_generation; }
    qint64 save_generation() const { return _save_generation.load(); }
    // Whether a background write started under `generation` may still replace its file.
    // Safe from any thread.
    bool is_current_generation(qint64 generation) const { return _save_generation.load() == generation; }

private:
    QString _home_dir;
    SourceFormat _source_format;
    std::optional<DamageReport> _damage;
    mutable std::mutex _disk_mutex;
    std::optional<DiskSnapshot> _disk_snapshot;
    // The file the snapshot is of: normalised, and as the file layer reaches it.
    QString _disk_snapshot_path;
    QString _disk_snapshot_io_path;
    // The damaged file whose bytes are still to be kept before anything writes over it.
    std::optional<QString> _damaged_original;
    std::atomic<qint64> _save_generation{0};
    // Kept after a refused attempt too, so that the owner's process id can be read.
    std::unique_ptr<QLockFile> _document_lock;
    // No lock could be made for the open document; the window counts as its owner.
    bool _document_lock_unavailable = false;
};

} // namespace kavrel
