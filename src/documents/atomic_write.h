// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace kavrel {

// The bytes a text is stored as: UTF-8 without a byte-order mark, every LF written as the
// platform's line separator (CR LF on Windows, LF elsewhere).
QByteArray encode_text_for_disk(const QString& text);

// The name of the temporary file that stands in for `file_name` while it is being replaced:
// "{file_name}.{pid}.{random as six lowercase hex digits}.tmp~". `random` is taken modulo
// 2^24. A name too long for the file system (over 255 bytes in UTF-8) keeps the suffix whole
// and shortens the leading file name at a character boundary.
QString atomic_temp_name(const QString& file_name, qint64 pid, quint32 random);

// Replaces the whole file `target` with `text` (stored as encode_text_for_disk says) so that
// at every moment the target is either the old file or the complete new one:
//  - the target's folder is created with any missing parents;
//  - the bytes go to a new temporary file beside the target (atomic_temp_name, created
//    exclusively so that no two writers ever share one), flushed and synced to the device;
//  - `should_commit`, when given, is asked on the calling thread just before the switch;
//    false removes the temporary file and leaves the target untouched;
//  - the temporary file is renamed over the target in one step;
//  - then the temporaries that killed writes of the same target left beside it go
//    (remove_left_temporaries: only those of processes that no longer run).
// A target that is a symbolic link is resolved first, so the link stays and the file it
// names is replaced. An existing target's permission bits carry over to the new file.
// Returns true when the target was replaced, false when `should_commit` vetoed it.
// Throws FileError when a step fails; an exception thrown by `should_commit` is passed on
// as it is. Either way the temporary file is removed and the target left as it was.
// Safe to call from any thread.
bool atomic_write_text(const QString& target, const QString& text, const std::function<bool()>& should_commit = {});

// The file-system steps of the atomic write, replaceable so that tests can make one fail.
// Defaults are the platform's (platform/file_replace.h).
struct AtomicWriteSteps {
    std::function<bool(const QString& path, QByteArrayView bytes, const QString& permissions_from)> write_new_synced;
    std::function<void(const QString& source, const QString& target)> replace;
};

// atomic_write_text for bytes already encoded, with the given steps (an empty step uses the
// platform's).
bool atomic_write_bytes(const QString& target, QByteArrayView bytes, const std::function<bool()>& should_commit,
                        const AtomicWriteSteps& steps = {});

// The atomic write for a file the program owns (settings, presets, recovery, failure and
// damaged-original copies): the path itself is replaced. Whatever sits there, a symbolic link,
// a FIFO or a device included, gives way to the new regular file; nothing is written through a
// link or into a special file, and the file a link named stays as it was. Permission bits carry
// over only from a regular file that stood at the path. Otherwise as atomic_write_bytes.
bool replace_owned_file(const QString& target, QByteArrayView bytes, const std::function<bool()>& should_commit = {},
                        const AtomicWriteSteps& steps = {});
// replace_owned_file for a text, stored as encode_text_for_disk says.
bool replace_owned_file_text(const QString& target, const QString& text);

} // namespace kavrel
