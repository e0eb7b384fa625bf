// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/xdg_mime.h"

#include <QProcess>
#include <QTimer>

#include <memory>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
#endif

namespace kavrel {
namespace {

// xdg-mime is a shell script that starts further programs; each run gets a process group of its
// own so that stopping it stops them too.
void stop_run(QProcess* process)
{
#ifdef Q_OS_UNIX
    if (process->processId() > 0)
        ::kill(-static_cast<pid_t>(process->processId()), SIGKILL);
#endif
    process->kill();
}

QString trimmed_text(const QByteArray& bytes)
{
    return QString::fromLocal8Bit(bytes).trimmed();
}

} // namespace

XdgMime::XdgMime(QProcessEnvironment environment, QString program, int timeout_ms, QObject* parent)
    : QObject(parent), _environment(std::move(environment)), _program(std::move(program)), _timeout_ms(timeout_ms)
{
}

XdgMime::~XdgMime()
{
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            stop_run(process);
            process->waitForFinished(1000);
        }
    }
}

void XdgMime::query_default(const QString& mime_type, Done done)
{
    _run({QStringLiteral("query"), QStringLiteral("default"), mime_type}, std::move(done));
}

void XdgMime::make_default(const QString& desktop_file, const QString& mime_type, Done done)
{
    _run({QStringLiteral("default"), desktop_file, mime_type}, std::move(done));
}

void XdgMime::_run(const QStringList& arguments, Done done)
{
    auto* process = new QProcess(this);
    process->setProgram(_program);
    process->setArguments(arguments);
    process->setProcessEnvironment(_environment);
    process->setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    auto* timer = new QTimer(process);
    timer->setSingleShot(true);

    // Whichever comes first (the end, a failure to start, the time-out) reports; the rest is
    // ignored. The answer goes out from the event loop, not from inside the process's signal,
    // so whatever the caller does then (a message box's own loop) never runs under it.
    auto report = [this, timer, done = std::move(done), reported = std::make_shared<bool>(false)](
                      const XdgMimeAnswer& answer) {
        if (*reported)
            return;
        *reported = true;
        timer->stop();
        if (done)
            QTimer::singleShot(0, this, [done, answer] { done(answer); });
    };

    connect(process, &QProcess::finished, this, [process, report](int exit_code, QProcess::ExitStatus status) {
        XdgMimeAnswer answer;
        const QString errors = trimmed_text(process->readAllStandardError());
        if (status == QProcess::NormalExit && exit_code == 0) {
            answer.outcome = XdgMimeAnswer::Outcome::Answered;
            answer.output = trimmed_text(process->readAllStandardOutput());
        } else {
            answer.outcome = XdgMimeAnswer::Outcome::Failed;
            answer.detail = !errors.isEmpty() ? errors
                : status == QProcess::CrashExit ? QStringLiteral("xdg-mime stopped unexpectedly.")
                                                : QStringLiteral("xdg-mime ended with status %1.").arg(exit_code);
        }
        process->deleteLater();
        report(answer);
    });
    connect(process, &QProcess::errorOccurred, this, [process, report](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash or a kill also ends in finished()
        process->deleteLater();
        report({XdgMimeAnswer::Outcome::NotStarted, QString(),
                QStringLiteral("xdg-mime could not be started (%1).").arg(process->errorString())});
    });
    connect(timer, &QTimer::timeout, this, [this, process, report] {
        report({XdgMimeAnswer::Outcome::TimedOut, QString(),
                QStringLiteral("xdg-mime did not answer within %1 seconds.").arg(_timeout_ms / 1000.0)});
        stop_run(process);
    });

    timer->start(_timeout_ms);
    process->start();
}

} // namespace kavrel
