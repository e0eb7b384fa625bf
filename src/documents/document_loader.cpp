// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/document_loader.h"

#include "documents/decoding.h"
#include "platform/file_error.h"
#include "documents/paths.h"
#include "documents/sandbox_access.h"
#include "platform/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cstring>

namespace kavrel {
namespace {

UserMessage critical(const QString& title, const QString& text)
{
    return {MessageSeverity::Critical, title, text};
}

QString cannot_open_text()
{
    return QStringLiteral(
        "This file could not be opened.\n\n"
        "It does not appear to be a Unicode text file (UTF-8, UTF-16, or UTF-32).\n"
        "It may be a binary file or use an unsupported encoding.");
}

UserMessage not_a_regular_file(const QString& path)
{
    return critical(QStringLiteral("Cannot Open File"),
                    QStringLiteral("This could not be opened:\n%1\n\nIt is not a regular file: a folder, a named "
                                   "pipe or a device holds no text to edit.")
                        .arg(path));
}

UserMessage too_large(qint64 size)
{
    const double actual_mb = static_cast<double>(size) / 1048576.0;
    const qint64 limit_mb = MAX_OPEN_FILE_BYTES / 1048576;
    return {MessageSeverity::Warning, QStringLiteral("File Too Large"),
            QStringLiteral("This file is %1 MB, which exceeds the %2 MB limit.\n\n"
                           "Kavrel is a plain-text editor and is not designed for very large files.")
                .arg(QString::number(actual_mb, 'f', 1))
                .arg(limit_mb)};
}

// The bytes of the file at `io_path`, checked against MAX_OPEN_FILE_BYTES before and after the
// read; stops between pieces when `cancel` is raised. `disk` gets the open file's stamp and the
// hash of the bytes.
std::variant<QByteArray, UserMessage> read_file(const QString& io_path, const QString& shown_path,
                                               const std::atomic<bool>* cancel, DiskSnapshot& disk)
{
    // Opened without blocking and checked on the open file: a path that became a FIFO since it
    // was looked at cannot stall the read.
    QFile file;
    QString reason;
    switch (open_regular_file(file, io_path, FinalLink::Follow, &reason)) {
    case RegularFileStatus::Ok:
        break;
    case RegularFileStatus::NotRegular:
        return not_a_regular_file(shown_path);
    default:
        return critical(QStringLiteral("Error"), QStringLiteral("Could not open file:\n%1").arg(reason));
    }
    disk.stamp = disk_stamp_of_open_file(io_path, file.handle());
    const qint64 size = file.size();
    if (size < 0)
        return critical(QStringLiteral("Error"), QStringLiteral("Could not read file:\n%1").arg(file.errorString()));
    if (size > MAX_OPEN_FILE_BYTES)
        return too_large(size);

    // One buffer of the final size, read in pieces so that a cancelled load stops soon; one
    // byte more tells a file that grew since.
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    constexpr qint64 piece = 8 * 1048576;
    QByteArray raw(size + 1, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < raw.size()) {
        if (cancelled())
            return critical(QStringLiteral("Error"), QStringLiteral("Cancelled"));
        const qint64 n = file.read(raw.data() + filled, std::min(piece, raw.size() - filled));
        if (n < 0)
            return critical(QStringLiteral("Error"), QStringLiteral("Could not open file:\n%1").arg(file.errorString()));
        if (n == 0)
            break;
        filled += n;
    }
    file.close();
    if (filled > MAX_OPEN_FILE_BYTES)
        return too_large(filled);
    raw.truncate(filled);
    disk.hash = DiskHasher::of(raw);
    return raw;
}

// Inside the sandbox: the bytes read through the grant with exactly the string it was given
// for; a refusal is worded so that the user knows how to give access again.
std::variant<QByteArray, UserMessage> read_granted_file(const QString& io_path, const QString& shown_path,
                                                        DiskSnapshot& disk)
{
    if (QFileInfo(io_path).size() > MAX_OPEN_FILE_BYTES)
        return too_large(QFileInfo(io_path).size());
    try {
        disk.stamp = disk_stamp(io_path);
        QByteArray raw = _sandbox_read_bytes(io_path);
        if (raw.size() > MAX_OPEN_FILE_BYTES)
            return too_large(raw.size());
        disk.hash = DiskHasher::of(raw);
        return raw;
    } catch (const FileError& error) {
        if (error.is_permission_denied()) {
            return critical(QStringLiteral("Permission Denied"),
                            QStringLiteral("macOS did not grant Kavrel access to:\n%1\n\n"
                                           "Choose the file again with File › Open to restore access.")
                                .arg(shown_path));
        }
        return critical(QStringLiteral("Error"), QStringLiteral("Could not open file:\n%1").arg(error.message()));
    }
}

enum class Streaming { Done, NotStrictUtf8, TooLarge, ReadError, Cancelled };

// Strict UTF-8 read from `file` (at its start) and handed to `take` as it comes, in pieces of
// about `piece_bytes` bytes that end just after a line feed (a longer line waits for its end),
// line ends counted into `newlines` and then unified. Never more than a piece and the start of
// one line is held as bytes. NotStrictUtf8 for a UTF-16 or UTF-32 mark, a NUL or bytes that are
// not strict UTF-8: the pieces handed out before are then void and the whole-file rules decide.
Streaming stream_utf8_pieces(QFile& file, qsizetype piece_bytes, const std::atomic<bool>* cancel,
                             const std::function<void(QString&&)>& take, NewlineCounts& newlines, bool& marked,
                             qint64& total, DiskHasher& hasher)
{
    QByteArray pending; // read, not handed out yet: what follows the last line feed
    bool first = true;
    for (;;) {
        if (cancel && cancel->load())
            return Streaming::Cancelled;
        const qsizetype kept = pending.size();
        pending.resize(kept + piece_bytes);
        const qint64 n = file.read(pending.data() + kept, piece_bytes);
        if (n < 0)
            return Streaming::ReadError;
        pending.resize(kept + qsizetype(n));
        hasher.add(QByteArrayView(pending).sliced(kept));
        total += n;
        if (total > MAX_OPEN_FILE_BYTES)
            return Streaming::TooLarge;
        qsizetype start = 0;
        if (first) {
            first = false;
            if (pending.startsWith("\xFF\xFE") || pending.startsWith("\xFE\xFF"))
                return Streaming::NotStrictUtf8;
            marked = pending.startsWith("\xEF\xBB\xBF");
            start = marked ? 3 : 0;
        }
        const bool at_end = n == 0;
        const qsizetype end = at_end ? pending.size() : std::max(start, pending.lastIndexOf('\n') + 1);
        if (end > start) {
            const QByteArrayView bytes = QByteArrayView(pending).sliced(start, end - start);
            if (std::memchr(bytes.data(), 0, size_t(bytes.size())) != nullptr)
                return Streaming::NotStrictUtf8;
            std::optional<QString> piece = decode_utf8_strict(bytes);
            if (!piece)
                return Streaming::NotStrictUtf8;
            newlines += count_newlines(*piece);
            unify_newlines(*piece);
            take(std::move(*piece));
        }
        if (at_end)
            return Streaming::Done;
        pending.remove(0, end);
    }
}

} // namespace

QString nul_characters_notice(qsizetype count)
{
    if (count <= 0)
        return {};
    const QString number = QLocale(QLocale::English).toString(qlonglong(count));
    return count == 1 ? QStringLiteral("Note: this file holds 1 NUL character (U+0000)")
                      : QStringLiteral("Note: this file holds %1 NUL characters (U+0000)").arg(number);
}

std::variant<LoadedDocument, UserMessage> load_text_document(const LoadRequest& request)
{
    const std::optional<QString> normalized = normalize_path(request.path, request.home, request.working_dir);
    if (!normalized)
        return critical(QStringLiteral("Error"), QStringLiteral("Invalid file path:\n%1").arg(request.path));

    // Inside the sandbox the grant only holds for the string the panel produced.
    const QString io_path = request.sandboxed
        ? (request.path.startsWith(QLatin1Char('~')) ? expand_user(request.path, request.home) : request.path)
        : *normalized;

    // Looked at without opening anything: a folder, a FIFO or a device is named for what it is.
    switch (regular_file_status(io_path, FinalLink::Follow)) {
    case RegularFileStatus::Missing:
        return UserMessage{MessageSeverity::Warning, QStringLiteral("File Not Found"),
                           QStringLiteral("File not found:\n%1").arg(*normalized)};
    case RegularFileStatus::NotRegular:
        return not_a_regular_file(*normalized);
    default:
        break; // the read below says why a file that is there cannot be read
    }

    const auto cancelled = [&request] { return request.cancel && request.cancel->load(); };

    // UTF-8, unmarked or after its mark, is read and decoded a piece at a time, each piece handed
    // to the taker as it comes or kept in the result (not inside the sandbox, where the grant's
    // read takes the file whole).
    if (!request.sandboxed && request.piece_bytes > 0) {
        QFile file;
        if (open_regular_file(file, io_path, FinalLink::Follow) == RegularFileStatus::Ok) { // else the whole read says why
            if (file.size() > MAX_OPEN_FILE_BYTES)
                return too_large(file.size());
            LoadedDocument doc;
            const bool streamed = bool(request.on_piece);
            const std::function<void(QString&&)> keep = [&doc](QString&& piece) {
                doc.pieces.push_back(std::move(piece));
            };
            NewlineCounts newlines;
            bool marked = false;
            qint64 total = 0;
            doc.disk.stamp = disk_stamp_of_open_file(io_path, file.handle());
            DiskHasher hasher;
            switch (stream_utf8_pieces(file, request.piece_bytes, request.cancel, streamed ? request.on_piece : keep,
                                       newlines, marked, total, hasher)) {
            case Streaming::Done:
                doc.disk.hash = hasher.result();
                doc.path = *normalized;
                doc.io_path = io_path;
                doc.streamed = streamed;
                doc.newline = newline_style(newlines);
                doc.encoding = marked ? QStringLiteral("utf-8-sig") : QStringLiteral("utf-8");
                doc.had_bom = marked;
                return doc;
            case Streaming::TooLarge:
                return too_large(total);
            case Streaming::ReadError:
                return critical(QStringLiteral("Error"), QStringLiteral("Could not open file:\n%1").arg(file.errorString()));
            case Streaming::Cancelled:
                return critical(QStringLiteral("Error"), QStringLiteral("Cancelled"));
            case Streaming::NotStrictUtf8:
                break; // read again, as a whole, below; the pieces so far are void
            }
        }
    }

    DiskSnapshot disk;
    std::variant<QByteArray, UserMessage> read = request.sandboxed
        ? read_granted_file(io_path, *normalized, disk)
        : read_file(io_path, *normalized, request.cancel, disk);
    if (UserMessage* message = std::get_if<UserMessage>(&read))
        return *message;
    QByteArray raw = std::move(std::get<QByteArray>(read));

    if (cancelled())
        return critical(QStringLiteral("Error"), QStringLiteral("Cancelled"));

    std::optional<DecodedText> decoded = decode_text_bytes(raw);
    raw = QByteArray(); // the decoded copy is all that is needed from here on
    if (!decoded)
        return critical(QStringLiteral("Cannot Open File"), cannot_open_text());

    LoadedDocument doc;
    doc.path = *normalized;
    doc.io_path = io_path;
    doc.newline = detect_newline_style(decoded->text);
    doc.nul_count = decoded->text.count(QChar(u'\0'));
    doc.text = std::move(decoded->text);
    unify_newlines(doc.text);
    doc.encoding = decoded->encoding;
    doc.had_bom = decoded->had_bom;
    // The report counted CR LF and a lone CR as one line end each, as unify_newlines leaves them.
    doc.damage = decoded->damage;
    doc.disk = std::move(disk);
    return doc;
}

} // namespace kavrel
