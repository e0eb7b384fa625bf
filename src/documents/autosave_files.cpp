// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/autosave_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

namespace kavrel {

// For example, pid 4242 and random 123456 give "recovery-4242-123456.txt"; a Markdown document's
// copy is named ".txt" too.
QString recovery_file_name(qint64 pid, int random)
{
    return QStringLiteral("recovery-%1-%2.txt").arg(pid).arg(random);
}

int random_recovery_number()
{
    // The upper bound of bounded() is exclusive, hence the +1 so that 999999 can be drawn; every
    // result has exactly six digits.
    return static_cast<int>(QRandomGenerator::global()->bounded(RECOVERY_RANDOM_MIN, RECOVERY_RANDOM_MAX + 1));
}

RecoveryFolderEmptying empty_recovery_folder(const QString& folder, const std::optional<QString>& keep)
{
    RecoveryFolderEmptying result;
    const QDir dir(folder);
    // `keep` is made absolute so that it can be compared with each match's absoluteFilePath even
    // when it was given as a relative path. An empty result turns the exclusion off.
    const QString kept = keep ? QFileInfo(*keep).absoluteFilePath() : QString();
    // Two passes, ".txt" first and then ".md"; no name can match both patterns, so no file is
    // counted twice.
    for (const char* pattern : {"recovery-*.txt", "recovery-*.md"}) {
        // QDir::Files without a directory filter lists no subfolders; Hidden takes in hidden files
        // as well. CaseSensitive leaves names such as "Recovery-1.txt" or "recovery-1.TXT" alone.
        // Matches are removed in name order.
        const QFileInfoList matches = dir.entryInfoList({QLatin1String(pattern)},
                                                        QDir::Files | QDir::Hidden | QDir::CaseSensitive, QDir::Name);
        for (const QFileInfo& file : matches) {
            if (!kept.isEmpty() && file.absoluteFilePath() == kept)
                continue;
            // A file that cannot be removed counts as one error, and the loop goes on with the
            // rest; nothing is thrown.
            if (QFile::remove(file.absoluteFilePath()))
                ++result.deleted;
            else
                ++result.errors;
        }
    }
    return result;
}

TimedMessage recovery_folder_emptied_message(const RecoveryFolderEmptying& result)
{
    // Errors take precedence and get the longer 3000 ms time-out. For example, 3 deleted and 1
    // error read "3 file(s) deleted, 1 could not be removed"; 0 and 0 read "already empty".
    if (result.errors > 0)
        return {QStringLiteral("Recovery folder: %1 file(s) deleted, %2 could not be removed")
                    .arg(result.deleted)
                    .arg(result.errors),
                3000};
    if (result.deleted == 0)
        return {QStringLiteral("Recovery folder was already empty"), 2000};
    return {QStringLiteral("Recovery folder emptied (%1 file(s) deleted)").arg(result.deleted), 2000};
}

QString empty_recovery_folder_question()
{
    return QStringLiteral("This will permanently delete all recovery files\n"
                          "(recovery-*.txt and recovery-*.md) from the\n"
                          "Kavrel recovery folder.\n\n"
                          "Any unsaved work stored there will be lost.\n\n"
                          "It is recommended you do this periodically\n"
                          "to keep the folder tidy.\n\n"
                          "Continue?");
}

QString failure_copy_name(const std::optional<QString>& document_path, const QDateTime& local_time)
{
    return kept_copy_name(QStringLiteral("unsaved"), document_path, local_time);
}

QString damaged_original_name(const QString& document_path, const QDateTime& local_time)
{
    return kept_copy_name(QStringLiteral("damaged"), document_path, local_time);
}

QString kept_copy_name(const QString& prefix, const std::optional<QString>& document_path, const QDateTime& local_time)
{
    QString stem = QStringLiteral("untitled");
    QString suffix = QStringLiteral(".txt");
    if (document_path) {
        const QString name = QFileInfo(*document_path).fileName();
        // The last extension: a dot that is neither the first nor the last character.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        QString extension;
        // For example, "Notes.MD" gives stem "Notes" and extension ".MD"; ".md" and "notes." have
        // no extension and become whole stems; "a.tar.gz" gives stem "a.tar" with suffix ".txt".
        if (dot > 0 && dot < name.size() - 1) {
            stem = name.left(dot);
            extension = name.mid(dot);
        } else {
            stem = name;
        }
        const QString lower = extension.toLower();
        // The test is on the lower-case form, but the extension keeps its own case, so ".MD" stays
        // ".MD".
        if (lower == QLatin1String(".txt") || lower == QLatin1String(".md") || lower == QLatin1String(".markdown"))
            suffix = extension;
    }
    // The multi-argument arg() substitutes in one pass, so a "%2" inside the stem is not expanded
    // again.
    return QStringLiteral("%1-%2-%3%4")
        .arg(prefix, stem, local_time.toString(QStringLiteral("yyyyMMdd-HHmmss")), suffix);
}

AutosaveFailureMessage autosave_failure_message(const QString& document_path, bool denied, bool sandboxed,
                                                const QString& error_text, const std::optional<QString>& copy_path)
{
    AutosaveFailureMessage message;
    // A permission error outside the sandbox gets only the plain denial sentence; error_text
    // appears only for errors that are not permission errors.
    message.offer_save_as = denied && sandboxed;
    QString cause;
    if (message.offer_save_as)
        cause = QStringLiteral("macOS has withdrawn Kavrel's permission to write this file. Choosing it again through "
                               "Save As restores access.");
    else if (denied)
        cause = QStringLiteral("Permission to write this file was denied.");
    else
        cause = QStringLiteral("The write failed with:\n%1").arg(error_text);
    // Without a failure copy, the user is told to save the text by hand, since nothing else holds
    // it.
    const QString copy =
        copy_path ? QStringLiteral("A copy of the current text was kept here:\n%1").arg(*copy_path)
                  : QStringLiteral("Kavrel could not keep a backup copy either — copy your text elsewhere before "
                                   "closing this window.");
    // Five paragraphs separated by blank lines: the path, the cause, the warning, the copy and the
    // auto-save notice.
    message.text = QStringList{QStringLiteral("Kavrel could not auto-save:\n%1").arg(document_path), cause,
                               QStringLiteral("Your changes are NOT saved to that file."), copy,
                               QStringLiteral("Auto-save is now off for this document until a save succeeds.")}
                       .join(QStringLiteral("\n\n"));
    return message;
}

double autosave_watchdog_threshold_seconds(std::optional<int> interval_minutes)
{
    // For example, 1 minute gives max(120, 240) = 240 s; 5 minutes, or none, give 600 s; a zero or
    // negative interval gives 240 s.
    return std::max(2.0 * interval_minutes.value_or(5) * 60.0, 240.0);
}

bool autosave_watchdog_due(bool in_progress, double started_at, double now, std::optional<int> interval_minutes)
{
    // A start time of 0.0 means none was recorded, so the watchdog stays quiet even while in
    // progress. For example, started at 1000, now 1600, interval 5: 600 ≥ 600, so it fires.
    if (!in_progress || started_at == 0.0)
        return false;
    return now - started_at >= autosave_watchdog_threshold_seconds(interval_minutes);
}

} // namespace kavrel
