// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/detached_process.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kavrel {
namespace {

constexpr int kErrorFd = 3;

// Closes every descriptor from `first` up. Only async-signal-safe calls: runs after fork.
void close_from(int first)
{
#if defined(SYS_close_range)
    if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0u, 0u) == 0)
        return;
#endif
    long max_fd = sysconf(_SC_OPEN_MAX);
    if (max_fd < 0 || max_fd > 65536)
        max_fd = 65536;
    for (int fd = first; fd < max_fd; ++fd)
        close(fd);
}

[[noreturn]] void fail_child(int error_fd, int error)
{
    ssize_t ignored = write(error_fd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// The grandchild's side: null-device streams, the error pipe as descriptor 3 (closed by a
// successful exec), nothing else open, then the program itself.
[[noreturn]] void exec_detached(int null_fd, int error_fd, const char* path, char* const argv[])
{
    // Move both descriptors clear of 0..3 first, so the dup2 calls below cannot clobber them.
    const int nul = fcntl(null_fd, F_DUPFD, 10);
    const int err = fcntl(error_fd, F_DUPFD, 11);
    if (nul < 0 || err < 0)
        fail_child(error_fd, errno);
    if (dup2(nul, STDIN_FILENO) < 0 || dup2(nul, STDOUT_FILENO) < 0 || dup2(nul, STDERR_FILENO) < 0
        || dup2(err, kErrorFd) < 0)
        fail_child(err, errno);
    fcntl(kErrorFd, F_SETFD, FD_CLOEXEC);
    close_from(kErrorFd + 1);
    execv(path, argv);
    fail_child(kErrorFd, errno);
}

} // namespace

std::optional<QString> start_detached_process(const QString& program, const QStringList& arguments)
{
    // Everything the children need is prepared before fork: after it, no allocation.
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> storage;
    storage.reserve(static_cast<size_t>(arguments.size()) + 1);
    storage.push_back(path);
    for (const QString& a : arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        const int e = errno;
        close(null_fd);
        return QString::fromLocal8Bit(std::strerror(e));
    }
    fcntl(pipe_fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(pipe_fds[1], F_SETFD, FD_CLOEXEC);

    const pid_t middle = fork();
    if (middle == 0) {
        // The intermediate process starts a new session and leaves at once, so the program
        // is adopted by init and the caller never has a child to wait for.
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0)
            exec_detached(null_fd, pipe_fds[1], path.constData(), argv.data());
        if (grandchild < 0)
            fail_child(pipe_fds[1], errno);
        _exit(0);
    }

    const int fork_error = middle < 0 ? errno : 0;
    close(pipe_fds[1]);
    close(null_fd);
    if (middle > 0) {
        int status = 0;
        while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
    }
    int child_error = 0;
    ssize_t n;
    do {
        n = read(pipe_fds[0], &child_error, sizeof child_error);
    } while (n < 0 && errno == EINTR);
    close(pipe_fds[0]);

    if (fork_error != 0)
        return QString::fromLocal8Bit(std::strerror(fork_error));
    if (n == static_cast<ssize_t>(sizeof child_error))
        return QString::fromLocal8Bit(std::strerror(child_error));
    return std::nullopt;
}

} // namespace kavrel
