// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kavrel {

class FileError;

// A path as the autosave log shows it: between single quotes, backslashes doubled, control
// characters escaped (\t, \n, \r, else \xNN), a single quote escaped as \'. A path that holds a
// single quote and no double quote goes between double quotes instead and keeps its quote.
QString quote_path_for_log(const QString& path);

// An optional path in quoted form; an untitled document reads "(untitled)".
QString quote_path_for_log(const std::optional<QString>& path);

// An error as the autosave log shows it: its kind ("permission-denied" or "other"), a colon,
// its message and, when it names one, the path in quoted form.
QString quote_error_for_log(const FileError& error);

// One line of the autosave log: "[YYYY-MM-DD HH:MM:SS] [pid {pid}] {message}" and a line feed.
QString autosave_log_line(const QDateTime& local_time, qint64 pid, const QString& message);

// Appends `message` as one line (autosave_log_line with the local time and this process's id)
// to the log file `log_path`, creating its folder when missing. The line goes to the file in a
// single append, so lines from other threads and from other processes never interleave with it.
// Never throws and never reports: a log that cannot be written is skipped.
void write_autosave_log(const QString& log_path, const QString& message);

// The messages of the autosave log. `path` arguments are the open document's path, written in
// quoted form; `error` arguments in the error's quoted form.
QString autosave_superseded_log_message(const std::optional<QString>& path);
QString autosave_failed_log_message(const FileError& error, const std::optional<QString>& path);
QString failure_copy_log_message(const QString& target);
QString failure_copy_failed_log_message(const FileError& error);
// The original bytes of a file read with damaged bytes, kept before the first write over it.
QString damaged_original_kept_log_message(const QString& target);
// Both durations in seconds, rounded to whole numbers (halves to even).
QString watchdog_log_message(double elapsed_seconds, double threshold_seconds, const std::optional<QString>& path);
QString document_lock_not_acquired_log_message(const QString& path);
QString document_lock_not_acquired_after_save_as_log_message(const QString& path);
QString manual_save_without_ownership_log_message(const QString& path);

// The record of one write inside the macOS sandbox. `kind`: "manual" or "autosave"; `route`:
// the first route entry the sandboxed write reported (none: "raised"); `keyed_on_grant`: the
// path written equals the granted spelling exactly; `owns_lock`: the window owns the document.
QString sandbox_save_log_message(const QString& kind, const std::optional<QString>& route, bool keyed_on_grant,
                                 bool owns_lock, qint64 writes_since_grant, const QString& io_path);

} // namespace kavrel
