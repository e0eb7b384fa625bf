// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/decoding.h"
#include "documents/disk_snapshot.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace kavrel {

// The largest file that opens (50 MiB); a file of exactly this size still opens.
inline constexpr qint64 MAX_OPEN_FILE_BYTES = 52428800;

enum class MessageSeverity { Information, Warning, Critical };

// A message for the user: which kind of box, its title and its text.
struct UserMessage {
    MessageSeverity severity = MessageSeverity::Critical;
    QString title;
    QString text;
};

// A file read and decoded, ready to become the window's document.
struct LoadedDocument {
    QString path;     // normalised form: display, settings and the lock key
    QString io_path;  // the string handed to the file layer (kept for sandboxed writes)
    QString text;     // line endings unified to LF
    // When the request asked for pieces and the file is UTF-8 (with or without its mark): the
    // text as consecutive runs of whole lines, line endings unified, and `text` empty. A taker
    // can then let go of each piece once it holds it, and the text is never there twice.
    std::vector<QString> pieces;
    // Set when the request's `on_piece` was given every piece as it was decoded: the text went
    // out that way, and `text` and `pieces` are empty.
    bool streamed = false;
    QString encoding; // "utf-8", "utf-8-sig", "utf-16" or "utf-32"
    bool had_bom = false;
    QString newline;  // "", "CRLF", "LF" or "CR": the dominant style on disk
    // Set when the file was read as UTF-8 past damaged bytes, each now one U+FFFD in `text`: a
    // save writes those instead of the bytes. Its line and column hold for `text` as unified.
    std::optional<DamageReport> damage;
    // How many U+0000 characters `text` holds (a file of NUL bytes opens as such text).
    qsizetype nul_count = 0;
    // What the file was when it was read: its stamp taken on the open file before the read,
    // and the hash of the bytes read.
    DiskSnapshot disk;
};

struct LoadRequest {
    QString path;        // as received: dialog, command line, settings or open request
    QString home;        // for a leading "~"
    QString working_dir; // for a relative path
    bool sandboxed = false;
    // When set and raised, the load stops between steps of its reading and decoding, and its
    // result (a message no one shows) is to be thrown away.
    const std::atomic<bool>* cancel = nullptr;
    // Above 0, outside the sandbox: a UTF-8 file is read and decoded a piece of about this many
    // bytes at a time, never held whole (see LoadedDocument).
    qsizetype piece_bytes = 0;
    // With `piece_bytes`: called (on the loading thread) with each piece as soon as it is
    // decoded, line endings unified, in order. Pieces given before the UTF-8 turns out to be
    // damaged or mixed with NUL are followed by a result that is not `streamed`, whose `text`
    // is the whole document (or by a message): the taker then drops what it was given.
    std::function<void(QString&&)> on_piece = nullptr;
};

// The status-bar note for a document that holds `count` NUL characters (U+0000), with the
// count in full ("1,048,576"); empty for none.
QString nul_characters_notice(qsizetype count);

// Reads, checks and decodes a text file without touching any window: the path normalised,
// the file required to exist ("File Not Found") and be a regular file ("Cannot Open File" for a
// folder, a FIFO or a device, which is never opened, so nothing blocks) no larger than
// MAX_OPEN_FILE_BYTES, its
// bytes decoded by decode_text_bytes (UTF-8, UTF-16 or UTF-32, with or without byte-order mark,
// or UTF-8 with a few damaged bytes, which `damage` then reports), the newline style detected
// and unified. On failure returns the message to show, worded for the user; it never throws.
std::variant<LoadedDocument, UserMessage> load_text_document(const LoadRequest& request);

} // namespace kavrel
