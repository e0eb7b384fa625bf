// SPDX-License-Identifier: GPL-3.0-or-later
// An LD_PRELOAD library that makes one system call of an atomic write fail, for the save fault
// tests. It watches only the calls that touch a temporary file of the atomic write (a name
// ending in ".tmp~") and directory syncs, and only after the program called kavrel_fault_arm().
//
//   KAVREL_FAULT_TRACE  file to which one line per watched call is appended:
//                       "open", "write", "fsync", "close", "rename" or "dirfsync", followed by
//                       " injected" for the call that was made to fail
//   KAVREL_FAULT_AT     number of the watched call to fail, counting from 1 (unset: none)
//   KAVREL_FAULT_KIND   how it fails: "enospc", "eio", "eacces", "short" (a write that stores
//                       half its bytes, after which the device is full) or "partial" (a write
//                       that stores half its bytes and nothing more goes wrong)
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define MAX_FDS 65536

static atomic_int armed;
static atomic_int calls;
static atomic_uchar temp_fds[MAX_FDS];
// A descriptor whose next write finds the device full (after a "short" write).
static atomic_uchar full_fds[MAX_FDS];

static int (*real_open)(const char*, int, ...);
static int (*real_open64)(const char*, int, ...);
static int (*real_openat)(int, const char*, int, ...);
static int (*real_openat64)(int, const char*, int, ...);
static ssize_t (*real_write)(int, const void*, size_t);
static int (*real_fsync)(int);
static int (*real_fdatasync)(int);
static int (*real_close)(int);
static int (*real_rename)(const char*, const char*);
static int (*real_renameat)(int, const char*, int, const char*);
static int (*real_renameat2)(int, const char*, int, const char*, unsigned int);

// dlsym gives an object pointer; ISO C only lets it become a function pointer through memory.
static void load(void* function_pointer, const char* name)
{
    void* found = dlsym(RTLD_NEXT, name);
    memcpy(function_pointer, &found, sizeof found);
}

static void resolve(void)
{
    if (real_write)
        return;
    load((void*)&real_open, "open");
    load((void*)&real_open64, "open64");
    load((void*)&real_openat, "openat");
    load((void*)&real_openat64, "openat64");
    load((void*)&real_fsync, "fsync");
    load((void*)&real_fdatasync, "fdatasync");
    load((void*)&real_close, "close");
    load((void*)&real_rename, "rename");
    load((void*)&real_renameat, "renameat");
    load((void*)&real_renameat2, "renameat2");
    load((void*)&real_write, "write");
}

// Called by the program once everything before the write under test is done.
__attribute__((visibility("default"))) void kavrel_fault_arm(void)
{
    atomic_store(&armed, 1);
}

static int is_temp_name(const char* path)
{
    const size_t n = path ? strlen(path) : 0;
    return n > 5 && strcmp(path + n - 5, ".tmp~") == 0;
}

static int tracked(int fd)
{
    return fd >= 0 && fd < MAX_FDS && atomic_load(&temp_fds[fd]);
}

static void trace(const char* what, int injected)
{
    const char* file = getenv("KAVREL_FAULT_TRACE");
    if (!file)
        return;
    int fd = real_open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    char line[64];
    const int n = snprintf(line, sizeof line, "%s%s\n", what, injected ? " injected" : "");
    if (n > 0)
        (void)real_write(fd, line, (size_t)n);
    real_close(fd);
}

// Counts a watched call; returns the fault kind when this is the call to fail, else NULL.
static const char* watched(const char* what)
{
    if (!atomic_load(&armed))
        return NULL;
    const int number = atomic_fetch_add(&calls, 1) + 1;
    const char* at = getenv("KAVREL_FAULT_AT");
    const char* kind = getenv("KAVREL_FAULT_KIND");
    const int hit = at && kind && atoi(at) == number;
    trace(what, hit);
    return hit ? kind : NULL;
}

static int errno_of(const char* kind)
{
    if (strcmp(kind, "enospc") == 0 || strcmp(kind, "short") == 0)
        return ENOSPC;
    if (strcmp(kind, "eacces") == 0)
        return EACCES;
    return EIO;
}

static int opened(int fd, const char* path)
{
    if (fd >= 0 && fd < MAX_FDS) {
        atomic_store(&temp_fds[fd], (unsigned char)is_temp_name(path));
        atomic_store(&full_fds[fd], 0);
    }
    return fd;
}

static int open_common(int dirfd, int at, int large, const char* path, int flags, mode_t mode)
{
    resolve();
    if (is_temp_name(path) && (flags & O_CREAT)) {
        const char* kind = watched("open");
        if (kind) {
            errno = errno_of(kind);
            return -1;
        }
    }
    int fd;
    if (at)
        fd = large ? real_openat64(dirfd, path, flags, mode) : real_openat(dirfd, path, flags, mode);
    else
        fd = large ? real_open64(path, flags, mode) : real_open(path, flags, mode);
    return opened(fd, path);
}

#define MODE_ARG(flags, mode)                                                                                         \
    mode_t mode = 0;                                                                                                   \
    if ((flags) & (O_CREAT | O_TMPFILE)) {                                                                             \
        va_list args;                                                                                                  \
        va_start(args, flags);                                                                                         \
        mode = va_arg(args, mode_t);                                                                                   \
        va_end(args);                                                                                                  \
    }

int open(const char* path, int flags, ...)
{
    MODE_ARG(flags, mode)
    return open_common(AT_FDCWD, 0, 0, path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    MODE_ARG(flags, mode)
    return open_common(AT_FDCWD, 0, 1, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    MODE_ARG(flags, mode)
    return open_common(dirfd, 1, 0, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    MODE_ARG(flags, mode)
    return open_common(dirfd, 1, 1, path, flags, mode);
}

int __open_2(const char* path, int flags)
{
    return open_common(AT_FDCWD, 0, 0, path, flags, 0);
}

int __open64_2(const char* path, int flags)
{
    return open_common(AT_FDCWD, 0, 1, path, flags, 0);
}

ssize_t write(int fd, const void* data, size_t count)
{
    resolve();
    if (!tracked(fd))
        return real_write(fd, data, count);
    if (atomic_exchange(&full_fds[fd], 0)) {
        errno = ENOSPC;
        return -1;
    }
    const char* kind = watched("write");
    if (!kind)
        return real_write(fd, data, count);
    if (strcmp(kind, "short") == 0 || strcmp(kind, "partial") == 0) {
        const size_t part = count > 1 ? count / 2 : count;
        const ssize_t n = real_write(fd, data, part);
        if (n >= 0 && strcmp(kind, "short") == 0)
            atomic_store(&full_fds[fd], 1);
        return n;
    }
    errno = errno_of(kind);
    return -1;
}

static int is_directory(int fd)
{
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

static int sync_common(int fd, int (*real)(int))
{
    resolve();
    const char* what = tracked(fd) ? "fsync" : is_directory(fd) ? "dirfsync" : NULL;
    if (what) {
        const char* kind = watched(what);
        if (kind) {
            errno = errno_of(kind);
            return -1;
        }
    }
    return real(fd);
}

int fsync(int fd)
{
    resolve();
    return sync_common(fd, real_fsync);
}

int fdatasync(int fd)
{
    resolve();
    return sync_common(fd, real_fdatasync);
}

int close(int fd)
{
    resolve();
    if (!tracked(fd))
        return real_close(fd);
    atomic_store(&temp_fds[fd], 0);
    const char* kind = watched("close");
    const int result = real_close(fd);
    if (kind) {
        // The descriptor is gone either way, as after a real failed close.
        errno = errno_of(kind);
        return -1;
    }
    return result;
}

static int rename_fault(const char* from)
{
    if (!is_temp_name(from))
        return 0;
    const char* kind = watched("rename");
    if (!kind)
        return 0;
    errno = errno_of(kind);
    return -1;
}

int rename(const char* from, const char* to)
{
    resolve();
    return rename_fault(from) ? -1 : real_rename(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to)
{
    resolve();
    return rename_fault(from) ? -1 : real_renameat(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags)
{
    resolve();
    return rename_fault(from) ? -1 : real_renameat2(from_dir, from, to_dir, to, flags);
}
