// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/types.h>

namespace kavrel::test {

// Waits on the monotonic clock without giving up the processor, so that a kill lands at an
// arbitrary point of a child's work.
inline void pause_for(qint64 microseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.nsecsElapsed() < microseconds * 1000) {
    }
}

// What one round of a kill loop saw: `error` is empty when the child started, was still running
// and died of the kill; `reported` is the last number it printed (one per line, after each
// completed write), or the number it was told it starts after.
struct KilledChild {
    QString error;
    qint64 reported = 0;
};

// Starts `program` with `arguments`, waits until it has reported `reports_first` lines (each for
// at most `wait_ms`), lets it run `pause_us` more microseconds, and kills it with SIGKILL.
// `before` is the last number reported by earlier rounds.
inline KilledChild start_and_kill(const QString& program, const QStringList& arguments, int reports_first,
                                  int wait_ms, qint64 pause_us, qint64 before)
{
    QProcess child;
    child.setProgram(program);
    child.setArguments(arguments);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start();
    if (!child.waitForStarted())
        return {child.errorString(), before};

    QByteArray output;
    while (output.count('\n') < reports_first && child.state() == QProcess::Running) {
        if (!child.waitForReadyRead(wait_ms))
            break;
        output += child.readAllStandardOutput();
    }
    pause_for(pause_us);
    if (child.state() != QProcess::Running)
        return {QStringLiteral("the child ended by itself: ") + QString::fromLocal8Bit(child.readAllStandardError()),
                before};
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    if (!child.waitForFinished(10000) || child.exitStatus() != QProcess::CrashExit)
        return {QStringLiteral("the child did not die of the kill"), before};
    output += child.readAllStandardOutput();

    KilledChild result{QString(), before};
    for (const QByteArray& line : output.split('\n')) {
        if (!line.isEmpty())
            result.reported = line.toLongLong();
    }
    return result;
}

} // namespace kavrel::test
