// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/autosave_log.h"

#include "platform/file_error.h"
#include "platform/regular_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace kavrel {
namespace {

// Whole seconds for the watchdog message, for example 2.5 → "2", 3.5 → "4", 239.6 → "240".
QString whole_seconds(double seconds)
{
    // The default rounding mode sends halves to the even neighbour.
    return QString::number(static_cast<qint64>(std::nearbyint(seconds)));
}

} // namespace

// The path goes in single quotes, or in double quotes when it holds a single quote but no double
// quote, so "it's" needs no escape. A path holding both kinds is single-quoted with \' escapes.
// Backslashes are doubled, and tab, LF and CR get their short escapes. Other C0 and C1 controls
// become \x with two lowercase hex digits, so a path never breaks the log line.
QString quote_path_for_log(const QString& path)
{
    const bool double_quoted = path.contains(QLatin1Char('\'')) && !path.contains(QLatin1Char('"'));
    const QChar quote = double_quoted ? QLatin1Char('"') : QLatin1Char('\'');
    QString out;
    // Two extra for the quotes; escapes may grow the string past this.
    out.reserve(path.size() + 2);
    out += quote;
    // Iterates UTF-16 code units; surrogates lie above 0x9f and pass through unchanged.
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            out += QLatin1String("\\\\");
        else if (c == quote)
            out += QLatin1Char('\\') + quote;
        else if (u == u'\t')
            out += QLatin1String("\\t");
        else if (u == u'\n')
            out += QLatin1String("\\n");
        else if (u == u'\r')
            out += QLatin1String("\\r");
        else if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            out += QStringLiteral("\\x%1").arg(static_cast<uint>(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    out += quote;
    return out;
}

QString quote_path_for_log(const std::optional<QString>& path)
{
    // An absent path reads (untitled) without quotes, so it cannot be mistaken for a file with
    // that name, which would appear quoted.
    return path ? quote_path_for_log(*path) : QStringLiteral("(untitled)");
}

QString quote_error_for_log(const FileError& error)
{
    // For example, "permission-denied: <message> '<path>'"; the path is left off when the error
    // carries none.
    QString text = QLatin1String(error.is_permission_denied() ? "permission-denied: " : "other: ") + error.message();
    if (!error.path().isEmpty())
        text += QLatin1Char(' ') + quote_path_for_log(error.path());
    return text;
}

QString autosave_log_line(const QDateTime& local_time, qint64 pid, const QString& message)
{
    // Every line ends with LF. Paths passed through quote_path_for_log hold no raw line breaks.
    return QStringLiteral("[%1] [pid %2] %3\n")
        .arg(local_time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QString::number(pid), message);
}

void write_autosave_log(const QString& log_path, const QString& message)
{
    // The catch covers formatting, encoding and the folder creation as well as the append.
    try {
        const QByteArray line =
            autosave_log_line(QDateTime::currentDateTime(), QCoreApplication::applicationPid(), message).toUtf8();
        // The result of mkpath is not checked; a missing folder shows up, if at all, as a failure
        // of the append, which the catch swallows.
        QDir().mkpath(QFileInfo(log_path).absolutePath());
        // Appended in one write() to a file opened with O_APPEND, so the line lands at the end of
        // the file, after whatever another thread or process appended a moment before; never
        // through a link or into a FIFO or device planted at the log's name.
        append_to_regular_file(log_path, line);
    } catch (...) {
        // The log is a diagnostic aid; nothing about it may reach the user or the caller.
    }
}

QString autosave_superseded_log_message(const std::optional<QString>& path)
{
    return QStringLiteral("SUPERSEDED: autosave snapshot dropped, newer save won.  path=%1").arg(quote_path_for_log(path));
}

QString autosave_failed_log_message(const FileError& error, const std::optional<QString>& path)
{
    return QStringLiteral("FAIL: %1  path=%2").arg(quote_error_for_log(error), quote_path_for_log(path));
}

QString failure_copy_log_message(const QString& target)
{
    return QStringLiteral("FAILURE COPY: kept text at %1").arg(target);
}

QString damaged_original_kept_log_message(const QString& target)
{
    return QStringLiteral("DAMAGED ORIGINAL: kept the file's bytes at %1").arg(quote_path_for_log(target));
}

QString failure_copy_failed_log_message(const FileError& error)
{
    return QStringLiteral("FAILURE COPY FAILED: %1").arg(quote_error_for_log(error));
}

QString watchdog_log_message(double elapsed_seconds, double threshold_seconds, const std::optional<QString>& path)
{
    // For example, 600.4 s elapsed against 600 s gives "hung for 600s (threshold 600s)".
    return QStringLiteral("WATCHDOG: autosave thread hung for %1s (threshold %2s). Generation invalidated. path=%3")
        .arg(whole_seconds(elapsed_seconds), whole_seconds(threshold_seconds), quote_path_for_log(path));
}

QString document_lock_not_acquired_log_message(const QString& path)
{
    return QStringLiteral("DOCUMENT LOCK: not acquired, another instance owns %1; autosave will write a recovery copy "
                          "instead")
        .arg(quote_path_for_log(path));
}

QString document_lock_not_acquired_after_save_as_log_message(const QString& path)
{
    return QStringLiteral("DOCUMENT LOCK: not acquired after Save As, another instance owns %1")
        .arg(quote_path_for_log(path));
}

QString manual_save_without_ownership_log_message(const QString& path)
{
    return QStringLiteral("DOCUMENT LOCK: manual save written without ownership; another instance may hold newer "
                          "content.  path=%1")
        .arg(quote_path_for_log(path));
}

QString sandbox_save_log_message(const QString& kind, const std::optional<QString>& route, bool keyed_on_grant,
                                 bool owns_lock, qint64 writes_since_grant, const QString& io_path)
{
    // An absent route reads "raised"; the flags read "grant" or "current_path" and "held" or
    // "not-held". Only io_path is quoted.
    return QStringLiteral("SANDBOX SAVE: %1 route=%2 keyed-on=%3 lock=%4 writes-since-grant=%5 path=%6")
        .arg(kind, route.value_or(QStringLiteral("raised")),
             QLatin1String(keyed_on_grant ? "grant" : "current_path"), QLatin1String(owns_lock ? "held" : "not-held"),
             QString::number(writes_since_grant), quote_path_for_log(io_path));
}

} // namespace kavrel
