// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/recovery_copies.h"

#include "documents/autosave_files.h"
#include "documents/document_lock.h"
#include "platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace kavrel {
namespace {

// Enough of a copy to find its first line.
constexpr qint64 FIRST_LINE_READ_BYTES = 64 * 1024;

QString locks_folder(const QString& app_data_dir)
{
    return QDir(app_data_dir).filePath(DOCUMENT_LOCKS_DIR_NAME);
}

// The failure copies that running windows list as theirs.
QSet<QString> copies_of_running_windows(const QString& app_data_dir, qint64 own_pid,
                                        const std::function<bool(qint64)>& running)
{
    // The process id is taken from the list's own name, e.g. "window-42.copies" is the list of
    // process 42.
    static const QRegularExpression name(QStringLiteral("^window-(\\d+)\\.copies$"));
    QSet<QString> owned;
    const QDir locks(locks_folder(app_data_dir));
    for (const QString& list : locks.entryList({QStringLiteral("window-*.copies")}, QDir::Files)) {
        const QRegularExpressionMatch match = name.match(list);
        if (!match.hasMatch())
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        // The list of a window that no longer runs is ignored, so its copies count as unowned and
        // are offered. The own window's list counts without asking running.
        if (pid != own_pid && !running(pid))
            continue;
        QFile file;
        if (open_regular_file(file, locks.filePath(list), FinalLink::Refuse) != RegularFileStatus::Ok)
            continue;
        // One file name per line, as note_window_copy writes them; the empty piece after the final
        // newline is skipped.
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                owned.insert(QString::fromUtf8(line));
        }
    }
    return owned;
}

} // namespace

std::optional<qint64> recovery_copy_pid(const QString& file_name)
{
    // At most 18 digits, so the id always fits in a qint64 (its maximum has 19). Only the
    // lowercase extensions "txt" and "md" match.
    static const QRegularExpression name(QStringLiteral("^recovery-(\\d{1,18})-\\d+\\.(txt|md)$"));
    const QRegularExpressionMatch match = name.match(file_name);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

bool is_failure_copy_name(const QString& file_name)
{
    static const QRegularExpression name(QStringLiteral("^unsaved-.+\\.(txt|md|markdown)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The prefix check is case-sensitive while the pattern is not, so "unsaved-a.TXT" matches but
    // "UNSAVED-a.txt" does not.
    return file_name.startsWith(QLatin1String("unsaved-")) && name.match(file_name).hasMatch();
}

QString window_lock_path(const QString& app_data_dir, qint64 pid)
{
    return QDir(locks_folder(app_data_dir)).filePath(QStringLiteral("window-%1.lock").arg(pid));
}

QString window_copies_path(const QString& app_data_dir, qint64 pid)
{
    return QDir(locks_folder(app_data_dir)).filePath(QStringLiteral("window-%1.copies").arg(pid));
}

void note_window_copy(const QString& app_data_dir, qint64 pid, const QString& copy_path)
{
    if (!QDir().mkpath(locks_folder(app_data_dir)))
        return;
    // Only the bare file name is stored, since find_recoverable_copies compares it with names in
    // the folder. Appending again after a repeated call leaves a duplicate line, which the set
    // reading it absorbs.
    append_to_regular_file(window_copies_path(app_data_dir, pid), QFileInfo(copy_path).fileName().toUtf8() + '\n');
}

bool window_is_running(const QString& app_data_dir, qint64 pid)
{
    const QString path = window_lock_path(app_data_dir, pid);
    if (!QFileInfo::exists(path))
        return false;
    clear_non_regular_file(path);
    QLockFile lock(path);
    // Never stale by age: only a lock whose process is gone (or is another program) is taken over.
    lock.setStaleLockTime(0);
    // Held by a live window, or unreadable: either way its copies are left alone.
    if (!lock.tryLock(0))
        return true;
    // Getting the lock means its owner is gone. Unlocking deletes the lock file, and removing the
    // list makes that window's failure copies unowned.
    lock.unlock();
    QFile::remove(window_copies_path(app_data_dir, pid));
    return false;
}

QString recovery_first_line(QByteArrayView bytes)
{
    // At most 64 KiB is decoded; a character cut at that boundary can only spoil the last, partial
    // line.
    const QString text = QString::fromUtf8(bytes.first(std::min<qsizetype>(bytes.size(), FIRST_LINE_READ_BYTES)));
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]"));
    // A CR LF pair leaves an empty piece between the two breaks, which the empty check skips.
    for (const QString& raw : text.split(breaks)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // Length is counted in code points, not UTF-16 units. A 61-point line keeps its first 59
        // points, trimmed, plus "…", making 60.
        const QList<uint> points = line.toUcs4();
        if (points.size() <= RECOVERY_FIRST_LINE_MAX_CHARS)
            return line;
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()),
                                 RECOVERY_FIRST_LINE_MAX_CHARS - 1)
                   .trimmed()
            + QStringLiteral("…");
    }
    return QStringLiteral("(empty)");
}

QString recovery_list_entry(const RecoverableCopy& copy)
{
    return QStringLiteral("%1 — %2").arg(copy.modified.toString(QStringLiteral("yyyy-MM-dd HH:mm")), copy.first_line);
}

QList<RecoverableCopy> find_recoverable_copies(const QString& folder, qint64 own_pid,
                                               const std::function<bool(qint64)>& running)
{
    // The own process is treated as alive without calling running.
    const auto alive = [&](qint64 pid) { return pid == own_pid || running(pid); };
    const QSet<QString> owned = copies_of_running_windows(folder, own_pid, running);
    QList<RecoverableCopy> copies;
    const QDir dir(folder);
    // Listed by name first, so the stable sort by time keeps copies with equal times in name
    // order.
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString name = file.fileName();
        // Recovery copies are judged by the process in their name and failure copies by the
        // running windows' lists; any other file is skipped.
        if (const std::optional<qint64> pid = recovery_copy_pid(name)) {
            if (alive(*pid))
                continue;
        } else if (!is_failure_copy_name(name) || owned.contains(name)) {
            continue;
        }
        // Only a regular file of our own: a FIFO or a link planted here is not a copy.
        QFile copy;
        if (open_regular_file(copy, file.absoluteFilePath(), FinalLink::Refuse) != RegularFileStatus::Ok)
            continue;
        copies.append({file.absoluteFilePath(), file.lastModified(), recovery_first_line(copy.read(FIRST_LINE_READ_BYTES))});
    }
    std::stable_sort(copies.begin(), copies.end(),
                     [](const RecoverableCopy& a, const RecoverableCopy& b) { return a.modified < b.modified; });
    return copies;
}

std::optional<QString> claim_recovery_copy(const QString& path, const QString& folder, qint64 pid)
{
    // Up to 16 random names are tried; a name already taken moves on to the next. A failed rename
    // gives up at once, leaving the copy where it was.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString target = QDir(folder).filePath(recovery_file_name(pid, random_recovery_number()));
        if (QFileInfo::exists(target))
            continue;
        if (QFile::rename(path, target))
            return QDir::toNativeSeparators(target);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace kavrel
