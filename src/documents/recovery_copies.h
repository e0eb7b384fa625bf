// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kavrel {

// The argument that starts a window on a copy handed over by "Recover Unsaved Work":
// "--open-recovery-copy=<path>".
inline constexpr char OPEN_RECOVERY_COPY_FLAG[] = "--open-recovery-copy=";

// --- Which window wrote a copy. Every window holds "locks/window-{pid}.lock" in the app data
// folder for as long as it runs, and lists the failure copies it writes in
// "locks/window-{pid}.copies". A recovery copy names its writer in its own name.

// The process id in a recovery copy's name "recovery-{pid}-{random}.txt" (or ".md"); none for
// any other name.
std::optional<qint64> recovery_copy_pid(const QString& file_name);

// Whether `file_name` has the shape of a failure copy: "unsaved-…" ending in ".txt", ".md" or
// ".markdown" (any case).
bool is_failure_copy_name(const QString& file_name);

// "<app_data_dir>/locks/window-{pid}.lock" and "<app_data_dir>/locks/window-{pid}.copies".
QString window_lock_path(const QString& app_data_dir, qint64 pid);
QString window_copies_path(const QString& app_data_dir, qint64 pid);

// Adds `copy_path`'s file name to the failure copies of the window of process `pid`. Never
// fails visibly: without the list a copy is merely offered a little early.
void note_window_copy(const QString& app_data_dir, qint64 pid, const QString& copy_path);

// Whether the window of process `pid` still runs: its window lock is held by a live process.
// A lock left behind by a dead process is removed here, with its list of copies.
bool window_is_running(const QString& app_data_dir, qint64 pid);

// --- What start-up offers back.

struct RecoverableCopy {
    QString path;
    QDateTime modified;   // local time of the last write
    QString first_line;   // the first line holding more than whitespace, trimmed and shortened
};

// Longest first line shown for a copy, in characters; a longer one ends in "…".
inline constexpr qsizetype RECOVERY_FIRST_LINE_MAX_CHARS = 60;

// The first line of `bytes` (UTF-8) that holds more than whitespace, trimmed, cut to
// RECOVERY_FIRST_LINE_MAX_CHARS with "…"; "(empty)" when there is none.
QString recovery_first_line(QByteArrayView bytes);

// The list entry of one copy: "{yyyy-MM-dd HH:mm} — {first line}".
QString recovery_list_entry(const RecoverableCopy& copy);

// The recovery and failure copies directly in `folder` whose writing window no longer runs
// (`running(pid)` says whether one does; the window of `own_pid` always does), oldest first.
// A recovery copy's writer is the process its name gives; a failure copy's is the running
// window that lists it, and when none does it belongs to nobody.
QList<RecoverableCopy> find_recoverable_copies(const QString& folder, qint64 own_pid,
                                               const std::function<bool(qint64)>& running);

// Makes the copy at `path` the recovery copy of the window of process `pid`: renames it to a
// fresh "recovery-{pid}-{random}.txt" in `folder`. The new path, or none when the rename
// failed (the copy then stays where it was).
std::optional<QString> claim_recovery_copy(const QString& path, const QString& folder, qint64 pid);

} // namespace kavrel
