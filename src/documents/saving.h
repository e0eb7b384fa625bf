// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace kavrel {

// Longest suggested file-name stem in characters (code points), leaving room for ".txt"
// within 100 characters.
inline constexpr qsizetype SUGGESTED_NAME_MAX_CHARS = 96;

// Whether `c` is one of the characters removed from suggested file names: \ / : * ? " < > |
// and the control characters U+0000 to U+001F, which Windows or macOS refuse in names.
bool is_illegal_filename_char(char32_t c);

// A file-name stem made of the first words of `plain_text` (at most four, split at runs of
// whitespace): the longest run of leading words that, joined with single spaces and cleaned
// (illegal characters removed, whitespace stripped at both ends, dots stripped at the end),
// is non-empty and at most SUGGESTED_NAME_MAX_CHARS characters. A single word that is still
// too long is cut to that many characters (then trailing whitespace and dots are stripped).
// "" when the text has no usable word.
QString suggest_filename(const QString& plain_text);

// Where the Save As dialog starts: with a non-empty `suggested` stem, its last path component
// (or "Untitled" when that is empty) plus ".txt" in `default_directory`; without one, the
// document's own path when it has one, else "Untitled.txt" in `default_directory`.
QString save_as_initial_path(const QString& suggested, const std::optional<QString>& current_path,
                             const QString& default_directory);

// The exact path string for a sandboxed write of `path`: outside the sandbox, or with no
// granted spelling, `path` itself; inside, `grant_path` when both name the same file once
// normalised (compared raw when either cannot be normalised), since the sandbox's grant
// holds only for the string the file dialog produced.
QString sandbox_io_path(const QString& path, const std::optional<QString>& grant_path, bool sandboxed,
                        const QString& home, const QString& working_dir);

// The folder that Open and Save As should start in after `path` was opened or saved: the path
// formed as normalize_path does ("~" expanded, made absolute), or its folder when it names an
// existing regular file. None when no path can be formed.
std::optional<QString> start_folder_for(const QString& path, const QString& home, const QString& working_dir);

// What the "Save Failed" box says about a failed manual save, and whether it offers Save As.
struct SaveFailureMessage {
    QString text;
    bool offer_save_as = false;
};

// `denied`: the error was a permission error; `error_text`: its message. Save As is offered
// only for a refusal inside the macOS sandbox, where choosing the file again restores access,
// and only when the failed save was not itself a Save As.
SaveFailureMessage save_failure_message(const QString& path, bool denied, const QString& error_text, bool sandboxed,
                                        bool allow_save_as);

} // namespace kavrel
