// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/file_stamp.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QMetaType>
#include <QString>

#include <functional>
#include <optional>

namespace kavrel {

// What a path showed when the document was last read from it or written to it, without its
// bytes: whether the path itself was a symbolic link and which file it led to, and the stamp
// (kind, identity, size, times) of the file it finally names.
struct DiskStamp {
    bool via_link = false;
    QString link_target; // the canonical path the link led to; empty when not a link
    FileStamp file;

    bool operator==(const DiskStamp&) const = default;
};

// A DiskStamp with the hash of the bytes that were read or written then (DiskHasher).
struct DiskSnapshot {
    DiskStamp stamp;
    QByteArray hash;

    bool operator==(const DiskSnapshot&) const = default;
};

// The hash a DiskSnapshot keeps, fed piece by piece as the bytes pass on their way to or from
// the file, so that nothing is read twice for it.
class DiskHasher {
public:
    void add(QByteArrayView bytes) { _hash.addData(bytes); }
    QByteArray result() const { return _hash.result(); }
    static QByteArray of(QByteArrayView bytes);

private:
    QCryptographicHash _hash{QCryptographicHash::Blake2b_256};
};

// How the file at a path stands against the snapshot of what was last read or written there.
enum class DiskChange {
    Unchanged, // same file, same size and times
    Touched,   // same file and size, new times, same bytes: the snapshot's stamp may be renewed
    Changed,   // other bytes, another file, or another kind of thing (link, folder, device...)
    Deleted,   // nothing is at the path any more
};

struct DiskVerdict {
    DiskChange change = DiskChange::Unchanged;
    DiskStamp now; // what the path shows now
};

// The stamp of `path` now: whether it is a link (not followed for that) and the stamp of what
// it finally names.
DiskStamp disk_stamp(const QString& path);
// The same for a file open on `fd` at `path`: the stamp is the open file's, so that it
// describes exactly the bytes read through `fd`.
DiskStamp disk_stamp_of_open_file(const QString& path, int fd);

// The decision alone. `hash_now` is asked only when the identity, size and kind agree and only
// the times moved; it gives the hash of the bytes at the path now (none when they cannot be
// read, which counts as changed). A path that is no longer a regular file, or that is now a
// link (or a link to another file) where it was not, counts as changed; a status the system
// will not give (Unknown) counts as unchanged, since nothing is known to have happened.
DiskChange compare_disk_snapshot(const DiskSnapshot& known, const DiskStamp& now,
                                 const std::function<std::optional<QByteArray>()>& hash_now);

// Stats `path` and decides against `known`, reading and hashing the file only when just its
// times moved. Never throws.
DiskVerdict check_disk_snapshot(const DiskSnapshot& known, const QString& path);

// The hash of the whole file at `path`, or none when it cannot be read.
std::optional<QByteArray> hash_file(const QString& path);

// The moment a new file is switched into place, handed to a caller that decides and records
// under a lock of its own: `commit` moves the new file over the target and returns what it
// left there; the gate returns that, or none to leave the target as it was.
using CommitGate = std::function<std::optional<DiskSnapshot>(const std::function<DiskSnapshot()>& commit)>;

// The atomic write of `text` to `target` (atomic_write_text) that also tells what it left on
// disk: the snapshot of the written file (the stamp of the new file taken at the switch, the
// hash of the bytes written), or none when `gate` declined. Throws as the atomic write does;
// the temporary file never stays behind.
std::optional<DiskSnapshot> atomic_write_observed(const QString& target, const QString& text,
                                                  const CommitGate& gate = {});

// The snapshot of the file at `path` just after `text` was written there by other means than
// atomic_write_observed (the sandbox's write in place): its stamp now, the hash of the bytes
// that text is stored as.
DiskSnapshot snapshot_after_write(const QString& path, const QString& text);

} // namespace kavrel

Q_DECLARE_METATYPE(kavrel::DiskSnapshot)
