// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/left_temporaries.h"

#include "documents/atomic_write.h"
#include "platform/process_alive.h"
#include "platform/regular_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace kavrel {

int remove_left_temporaries(const QString& target, const std::function<bool(qint64)>& is_running)
{
    const QFileInfo info(target);
    const QString file_name = info.fileName();
    // A target ending in a separator has no file name to match against, so nothing is removed.
    if (file_name.isEmpty())
        return 0;
    // The process id has no leading zero and at most 19 digits. A value above the qint64 maximum
    // fails toLongLong and is skipped through pid_ok.
    static const QRegularExpression shape(QStringLiteral("\\.([1-9][0-9]{0,18})\\.([0-9a-f]{6})\\.tmp~$"));
    const auto running = is_running ? is_running : &process_is_running;

    int removed = 0;
    // The wildcard narrows the listing; Hidden and System also list temporaries that are hidden or
    // marked as system files.
    QDirIterator entries(info.absolutePath(), {QStringLiteral("*.tmp~")},
                         QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        const QRegularExpressionMatch match = shape.match(name);
        if (!match.hasMatch())
            continue;
        bool pid_ok = false, random_ok = false;
        const qint64 pid = match.captured(1).toLongLong(&pid_ok);
        const quint32 random = match.captured(2).toUInt(&random_ok, 16);
        // Only the exact name a write of this very file would have drawn.
        if (!pid_ok || !random_ok || atomic_temp_name(file_name, pid, random) != name)
            continue;
        const QString path = entries.filePath();
        // A final link is refused, so deletion never reaches a file elsewhere. A temporary whose
        // process still runs is kept.
        if (regular_file_status(path, FinalLink::Refuse) != RegularFileStatus::Ok || running(pid))
            continue;
        if (QFile::remove(path))
            ++removed;
    }
    return removed;
}

} // namespace kavrel
