// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kavrel {

// --- Recovery copies: what autosave keeps of a document that has no file of its own (or
// whose file another window owns).

// The recovery copy's range of random numbers, both ends included.
inline constexpr int RECOVERY_RANDOM_MIN = 100000;
inline constexpr int RECOVERY_RANDOM_MAX = 999999;

// "recovery-{pid}-{random}.txt", whatever kind of document it keeps.
QString recovery_file_name(qint64 pid, int random);

// A fresh random number for a recovery copy's name, RECOVERY_RANDOM_MIN to RECOVERY_RANDOM_MAX.
int random_recovery_number();

// What emptying the recovery folder did.
struct RecoveryFolderEmptying {
    int deleted = 0;
    int errors = 0;
};

// Deletes every file directly in `folder` named "recovery-*.txt", then every "recovery-*.md"
// (names compared case-sensitively), except the file `keep` (a window's own current recovery
// copy). Other files (failure copies, presets) and subfolders are never touched.
RecoveryFolderEmptying empty_recovery_folder(const QString& folder, const std::optional<QString>& keep);

// The status message after emptying, with its time-out in milliseconds.
struct TimedMessage {
    QString text;
    int timeout_ms = 0;
};
TimedMessage recovery_folder_emptied_message(const RecoveryFolderEmptying& result);

// The question asked before the recovery folder is emptied.
QString empty_recovery_folder_question();

// --- Failure copies: the text kept when an autosave failed.

// "unsaved-{stem}-{stamp}{suffix}": {stem} is the document's file name without its last
// extension ("untitled" without a document path); {suffix} is that extension, its case kept,
// when it reads ".txt", ".md" or ".markdown" in lower case, else ".txt"; {stamp} is
// `local_time` as YYYYMMDD-HHMMSS.
QString failure_copy_name(const std::optional<QString>& document_path, const QDateTime& local_time);

// "damaged-{stem}-{stamp}{suffix}" for the original bytes of a document that opened with
// unreadable bytes replaced; the parts as for failure copies.
QString damaged_original_name(const QString& document_path, const QDateTime& local_time);

// "{prefix}-{stem}-{stamp}{suffix}", the shape both names above share.
QString kept_copy_name(const QString& prefix, const std::optional<QString>& document_path, const QDateTime& local_time);

// What the "Auto-save Failed" box says, and whether it offers Save As (a permission error
// inside the macOS sandbox, where choosing the file again restores access).
struct AutosaveFailureMessage {
    QString text;
    bool offer_save_as = false;
};
// `document_path`: the open document's path; `denied`: the error was a permission error;
// `error_text`: its message; `copy_path`: the failure copy written, or none.
AutosaveFailureMessage autosave_failure_message(const QString& document_path, bool denied, bool sandboxed,
                                                const QString& error_text, const std::optional<QString>& copy_path);

// --- Watchdog: when a background autosave counts as hung.

// Seconds after which a running autosave counts as hung: twice the interval (5 minutes where
// none was ever set), at least 240 s.
double autosave_watchdog_threshold_seconds(std::optional<int> interval_minutes);

// Whether the watchdog fires now: an autosave is running (`started_at` is not 0.0) and has run
// for at least the threshold.
bool autosave_watchdog_due(bool in_progress, double started_at, double now, std::optional<int> interval_minutes);

} // namespace kavrel
