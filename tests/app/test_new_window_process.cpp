// SPDX-License-Identifier: GPL-3.0-or-later
// New Window with real processes: a parent window starts the real program, exits, and the
// child lives on in a session of its own with nothing inherited but null-device streams.
#include "app/notepad.h"
#include "platform/detached_process.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

using namespace kavrel;

namespace {

QByteArray read_proc(qint64 pid, const char* entry)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(entry)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The process whose environment carries `marker` and whose program is `program`.
std::optional<qint64> find_process(const QByteArray& marker, const QString& program)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& e : entries) {
        bool numeric = false;
        const qint64 pid = e.toLongLong(&numeric);
        if (!numeric || pid == getpid())
            continue;
        if (!read_proc(pid, "environ").split('\0').contains(marker))
            continue;
        if (QFile::decodeName(read_proc(pid, "cmdline").split('\0').value(0)) == program)
            return pid;
    }
    return std::nullopt;
}

// Fields of /proc/PID/stat after the command name: state, ppid, pgrp, session, ...
QList<QByteArray> stat_fields(qint64 pid)
{
    const QByteArray stat = read_proc(pid, "stat");
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ');
}

bool alive(qint64 pid)
{
    const QList<QByteArray> fields = stat_fields(pid);
    return !fields.isEmpty() && !fields[0].isEmpty() && fields[0] != "Z" && fields[0] != "X";
}

// The parent side, run as a child process of the test: opens a descriptor that a careless
// launch would hand on, starts a new window the way the menu does, and exits at once.
int run_parent(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QByteArray marker_file = argv[2];
    const int leaked = ::open(marker_file.constData(), O_RDONLY); // deliberately without O_CLOEXEC
    if (leaked < 0)
        return 2;
    NotepadEnvironment env;
    env.program_path = QStringLiteral(KAVREL_BINARY);
    Notepad window(std::nullopt, true, env);
    window.new_window();
    std::fputs(qPrintable(window.statusBar()->currentMessage()), stdout);
    return 0;
}

} // namespace

class TestNewWindowProcess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void child_is_detached_and_outlives_its_parent()
    {
        QTemporaryDir home;
        const QString marker_file = home.filePath(QStringLiteral("inherited-marker"));
        QFile(marker_file).open(QIODevice::WriteOnly);
        const QByteArray marker = "KAVREL_TEST_MARKER=" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);

        QProcess parent;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QString::fromLatin1(marker.split('=')[0]), QString::fromLatin1(marker.split('=')[1]));
        parent.setProcessEnvironment(env);
        parent.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--parent"), marker_file});
        QVERIFY(parent.waitForFinished(30000));
        QCOMPARE(parent.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(parent.readAllStandardOutput()), QStringLiteral("Opened a new Kavrel window"));

        std::optional<qint64> child;
        QTRY_VERIFY_WITH_TIMEOUT((child = find_process(marker, QStringLiteral(KAVREL_BINARY))).has_value(), 20000);
        const auto cleanup = qScopeGuard([&] { ::kill(static_cast<pid_t>(*child), SIGKILL); });

        // The parent has exited; the child is still running.
        QVERIFY(alive(*child));
        QCOMPARE(read_proc(*child, "cmdline").split('\0').value(1), QByteArray("--new-window-empty"));

        // Its own session, apart from the test's and the parent's.
        const QList<QByteArray> fields = stat_fields(*child);
        const qint64 session = fields.value(3).toLongLong();
        QVERIFY(session != getsid(0));
        QVERIFY(fields.value(1).toLongLong() != parent.processId());

        // Standard streams on the null device, the parent's stray descriptor not inherited.
        for (int fd = 0; fd <= 2; ++fd)
            QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(*child).arg(fd)), QStringLiteral("/dev/null"));
        const QStringList fds = QDir(QStringLiteral("/proc/%1/fd").arg(*child)).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
        for (const QString& fd : fds)
            QVERIFY2(QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(*child).arg(fd)) != marker_file,
                     "the parent's descriptor leaked into the child");
    }

    void launch_errors_come_back_as_text()
    {
        QTemporaryDir dir;
        const std::optional<QString> missing = start_detached_process(dir.filePath(QStringLiteral("no-such-program")), {});
        QCOMPARE(missing.value_or(QString()), QStringLiteral("No such file or directory"));
        const std::optional<QString> folder = start_detached_process(dir.path(), {});
        QCOMPARE(folder.value_or(QString()), QStringLiteral("Permission denied"));
    }
};

int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--parent") == 0)
        return run_parent(argc, argv);
    QApplication app(argc, argv);
    TestNewWindowProcess test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_new_window_process.moc"
