// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/disk_snapshot.h"

#include "documents/atomic_write.h"
#include "platform/file_replace.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace kavrel {
namespace {

std::filesystem::path native_path(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// The link part of a stamp: whether `path` itself is a symbolic link and where it leads.
DiskStamp link_part(const QString& path)
{
    DiskStamp stamp;
    const FileStamp own = stat_file_stamp(native_path(path), false);
    if (own.kind == FileStamp::Kind::Link) {
        stamp.via_link = true;
        stamp.link_target = QFileInfo(path).canonicalFilePath();
    }
    return stamp;
}

// Thrown through the atomic write when the gate declines, so that it removes its temporary file.
struct Declined {};

} // namespace

QByteArray DiskHasher::of(QByteArrayView bytes)
{
    DiskHasher hasher;
    hasher.add(bytes);
    return hasher.result();
}

DiskStamp disk_stamp(const QString& path)
{
    DiskStamp stamp = link_part(path);
    stamp.file = stat_file_stamp(native_path(path), true);
    return stamp;
}

DiskStamp disk_stamp_of_open_file(const QString& path, int fd)
{
    DiskStamp stamp = link_part(path);
    stamp.file = stat_open_file_stamp(fd);
    return stamp;
}

DiskChange compare_disk_snapshot(const DiskSnapshot& known, const DiskStamp& now,
                                 const std::function<std::optional<QByteArray>()>& hash_now)
{
    using Kind = FileStamp::Kind;
    if (now.file.kind == Kind::Unknown || known.stamp.file.kind == Kind::Unknown)
        return DiskChange::Unchanged;
    if (now.file.kind == Kind::Missing)
        return DiskChange::Deleted;
    if (now.file.kind != Kind::Regular || now.via_link != known.stamp.via_link ||
        now.link_target != known.stamp.link_target)
        return DiskChange::Changed;
    const FileStamp& a = known.stamp.file;
    const FileStamp& b = now.file;
    if (a.device != b.device || a.inode != b.inode || a.size != b.size)
        return DiskChange::Changed;
    if (a.modified_ns == b.modified_ns && a.changed_ns == b.changed_ns)
        return DiskChange::Unchanged;
    // Same file and size, new times: `touch`, a change of permissions, or a rewrite in place
    // that kept the size. Only the bytes can tell.
    const std::optional<QByteArray> hash = hash_now ? hash_now() : std::nullopt;
    if (!hash || known.hash.isEmpty() || *hash != known.hash)
        return DiskChange::Changed;
    return DiskChange::Touched;
}

std::optional<QByteArray> hash_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    DiskHasher hasher;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        hasher.add(QByteArrayView(buffer.constData(), n));
    }
    return hasher.result();
}

DiskVerdict check_disk_snapshot(const DiskSnapshot& known, const QString& path)
{
    DiskVerdict verdict;
    verdict.now = disk_stamp(path);
    verdict.change = compare_disk_snapshot(known, verdict.now, [&path] { return hash_file(path); });
    return verdict;
}

std::optional<DiskSnapshot> atomic_write_observed(const QString& target, const QString& text, const CommitGate& gate)
{
    const QByteArray bytes = encode_text_for_disk(text);
    const QByteArray hash = DiskHasher::of(bytes);
    std::optional<DiskSnapshot> result;
    AtomicWriteSteps steps;
    steps.replace = [&](const QString& source, const QString& destination) {
        const std::function<DiskSnapshot()> commit = [&] {
            // The new file's stamp is taken from the temporary file just before it moves: the
            // move keeps its identity, size and modification time. What the path shows
            // afterwards counts only while it is still that file, so that a change slipping in
            // right after the switch is never mistaken for this write.
            const FileStamp temporary = stat_file_stamp(native_path(source), false);
            replace_file(source, destination);
            DiskSnapshot written{disk_stamp(target), hash};
            const FileStamp& after = written.stamp.file;
            if (after.kind != FileStamp::Kind::Regular || after.device != temporary.device ||
                after.inode != temporary.inode || after.size != temporary.size ||
                after.modified_ns != temporary.modified_ns)
                written.stamp.file = temporary;
            return written;
        };
        result = gate ? gate(commit) : commit();
        if (!result)
            throw Declined{};
    };
    try {
        atomic_write_bytes(target, bytes, {}, steps);
    } catch (const Declined&) {
        return std::nullopt;
    }
    return result;
}

DiskSnapshot snapshot_after_write(const QString& path, const QString& text)
{
    return {disk_stamp(path), DiskHasher::of(encode_text_for_disk(text))};
}

} // namespace kavrel
