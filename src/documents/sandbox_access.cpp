// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/sandbox_access.h"

#include "platform/version.h"
#include "documents/autosave_log.h"
#include "platform/file_error.h"
#include "platform/file_replace.h"
#include "platform/platform_integration.h"
#include "ui/desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <list>
#include <map>
#include <memory>
#include <mutex>

namespace kavrel {
namespace {

// -1: ask the platform; 0 or 1: the answer tests forced.
std::atomic<int> forced_sandbox_state{-1};

QString true_false(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Appends `text` to the file at `path`; every failure is swallowed.
void append_to_file(const QString& path, const QString& text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(text.toUtf8());
}

std::once_flag diag_header_once;

// Why Qt could not open a file.
struct OpenFailure {
    QString error;
    // A refusal: Qt's own permissions error, or the operating system's "access denied" or
    // "operation not permitted" (Qt reports every failed open on POSIX systems as an open
    // error, so the refusal is read from the system call it made).
    bool refused = false;
};

std::optional<OpenFailure> open_through_qt(QFile& file, QIODevice::OpenMode mode)
{
    errno = 0;
    if (file.open(mode))
        return std::nullopt;
    const int os_error = errno;
    return OpenFailure{file.errorString(), file.error() == QFileDevice::PermissionsError || os_error == EACCES
                                               || os_error == EPERM};
}

FileError io_error(const QString& error, const QString& path)
{
    return FileError(FileError::Kind::Other, QStringLiteral("%1: %2").arg(error, path), path);
}

FileError open_error(const OpenFailure& failure, const QString& path)
{
    return FileError(failure.refused ? FileError::Kind::PermissionDenied : FileError::Kind::Other,
                     QStringLiteral("%1: %2").arg(failure.error, path), path);
}

void add_route(QStringList* routes, const QString& route)
{
    if (routes)
        routes->append(route);
}

// --- Turns of in-place writes

// A write in place has no atomic replacement to fall back on: two writes of one file at once
// (a manual save on the window's thread, an autosave on its worker) would interleave their
// bytes. Each file has one turn, held for the whole write.
struct WriteTurn {
    std::mutex mutex;
    int users = 0;   // holding or waiting; the entry goes when none is left
    int waiting = 0;
};

std::mutex write_turns_mutex;
std::map<QString, std::shared_ptr<WriteTurn>> write_turns;

QString write_turn_key(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

// Waits for the file's turn and holds it for its lifetime.
class HeldWriteTurn {
public:
    explicit HeldWriteTurn(const QString& path) : _key(write_turn_key(path))
    {
        {
            const std::lock_guard lock(write_turns_mutex);
            std::shared_ptr<WriteTurn>& turn = write_turns[_key];
            if (!turn)
                turn = std::make_shared<WriteTurn>();
            _turn = turn;
            ++_turn->users;
            ++_turn->waiting;
        }
        _turn->mutex.lock();
        const std::lock_guard lock(write_turns_mutex);
        --_turn->waiting;
    }
    ~HeldWriteTurn()
    {
        _turn->mutex.unlock();
        const std::lock_guard lock(write_turns_mutex);
        if (--_turn->users == 0)
            write_turns.erase(_key);
    }
    HeldWriteTurn(const HeldWriteTurn&) = delete;
    HeldWriteTurn& operator=(const HeldWriteTurn&) = delete;

private:
    QString _key;
    std::shared_ptr<WriteTurn> _turn;
};

std::mutex test_writer_mutex;
SandboxInPlaceWriter test_writer;

SandboxInPlaceWriter in_place_writer_for_tests()
{
    const std::lock_guard lock(test_writer_mutex);
    return test_writer;
}

// The open files that keep grants alive while another application takes a file over. Only
// the window's thread touches the list.
std::list<std::unique_ptr<QFile>> _sandbox_external_open_handles;

} // namespace

bool _macos_is_sandboxed()
{
    if (const int forced = forced_sandbox_state.load(std::memory_order_acquire); forced >= 0)
        return forced != 0;
    // A function-local static is initialised exactly once even when several threads arrive
    // at once: the platform is asked a single time per process.
    static const bool detected = sandbox_platform().is_sandboxed();
    return detected;
}

void force_sandbox_state_for_tests(std::optional<bool> forced)
{
    forced_sandbox_state.store(forced ? int(*forced) : -1, std::memory_order_release);
}

QString _macos_real_home()
{
    return sandbox_platform().real_home();
}

bool _is_container_path(const QString& path)
{
    return QDir::fromNativeSeparators(path).contains(QStringView(_CONTAINER_PATH_MARKER));
}

QString _default_start_directory()
{
    if (!_macos_is_sandboxed())
        return QDir::homePath();
    const QString home = _macos_real_home();
    const QString documents = QDir(home).filePath(QStringLiteral("Documents"));
    return QFileInfo(documents).isDir() ? documents : home;
}

// --- Diagnostics ---------------------------------------------------------------------------

QString sandbox_diag_path()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral("Library/Application Support/Kavrel/sandbox-diagnostics.log"));
}

QString sandbox_diag_header(const QDateTime& local_time, bool sandboxed, const std::optional<QString>& container)
{
    return QStringLiteral("\n=== Kavrel %1 — %2 — sandboxed=%3 container=%4 ===\n")
        .arg(QLatin1String(VERSION), local_time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), true_false(sandboxed),
             container ? quote_path_for_log(*container) : QLatin1String(SANDBOX_DIAG_UNSET_CONTAINER));
}

QString sandbox_diag_line(const QDateTime& local_time, const QString& message)
{
    return local_time.toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1String("  ") + message + QLatin1Char('\n');
}

bool _sandbox_diag_enabled()
{
    return !qEnvironmentVariableIsEmpty(SANDBOX_DIAG_VARIABLE);
}

void _sandbox_diag(const QString& message)
{
    if (!_sandbox_diag_enabled())
        return;
    try {
        const QString path = sandbox_diag_path();
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Marked as written before it is tried, so a failed header is not tried again; other
        // threads wait here until it is down, so it precedes every line.
        std::call_once(diag_header_once, [&path] {
            try {
                const std::optional<QString> container = qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID")
                    ? std::optional(qEnvironmentVariable("APP_SANDBOX_CONTAINER_ID"))
                    : std::nullopt;
                append_to_file(path, sandbox_diag_header(QDateTime::currentDateTime(), _macos_is_sandboxed(), container));
            } catch (...) {
            }
        });
        append_to_file(path, sandbox_diag_line(QDateTime::currentDateTime(), message));
    } catch (...) {
        // Diagnostics never disturb what they observe.
    }
}

// --- Reading and writing -------------------------------------------------------------------

QByteArray _sandbox_read_bytes(const QString& path)
{
    QFile file(path);
    if (const std::optional<OpenFailure> failure = open_through_qt(file, QIODevice::ReadOnly)) {
        _sandbox_diag(QStringLiteral("read: QFile open FAILED for %1 (%2)").arg(path, failure->error));
        throw open_error(*failure, path);
    }
    QByteArray bytes = file.readAll();
    const bool failed = file.error() != QFileDevice::NoError;
    const QString error = file.errorString();
    file.close();
    if (failed) {
        _sandbox_diag(QStringLiteral("read: QFile read FAILED for %1 (%2)").arg(path, error));
        throw io_error(error, path);
    }
    _sandbox_diag(QStringLiteral("read: QFile ok for %1 (%2 bytes)").arg(path).arg(bytes.size()));
    return bytes;
}

bool _sandbox_write_text(const QString& path, const QString& text, const std::function<bool()>& should_commit,
                         QStringList* routes)
{
    const HeldWriteTurn turn(path);
    // The only moment the veto is asked: once no other write of the file runs, and before
    // opening the file below truncates it.
    if (should_commit && !should_commit()) {
        add_route(routes, QLatin1String(SANDBOX_ROUTE_SUPERSEDED));
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    if (const SandboxInPlaceWriter writer = in_place_writer_for_tests()) {
        add_route(routes, writer(path, bytes));
        return true;
    }

    QFile file(path);
    if (std::optional<OpenFailure> failure = open_through_qt(file, QIODevice::WriteOnly | QIODevice::Truncate)) {
        _sandbox_diag(QStringLiteral("save: QFile open FAILED for %1 (%2)").arg(path, failure->error));
        try {
            write_file_in_place_synced(path, bytes);
        } catch (const FileError& direct) {
            _sandbox_diag(QStringLiteral("save: direct write fallback FAILED for %1 (%2)").arg(path, direct.message()));
            add_route(routes, QStringLiteral("denied (%1)").arg(failure->error));
            // Refused by either attempt: choosing the file again may restore access.
            failure->refused = failure->refused || direct.is_permission_denied();
            throw open_error(*failure, path);
        }
        _sandbox_diag(
            QStringLiteral("save: direct write fallback wrote %1 (%2 bytes)").arg(path).arg(bytes.size()));
        add_route(routes, QLatin1String(SANDBOX_ROUTE_DIRECT));
        return true;
    }

    std::optional<FileError> failure;
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            _sandbox_diag(QStringLiteral("save: QFile write FAILED for %1 (%2)").arg(path, file.errorString()));
            failure = io_error(file.errorString(), path);
            break;
        }
        written += n;
    }
    if (!failure) {
        // Flushed to the system and then to the device, as the atomic write does.
        const std::optional<QString> error =
            file.flush() ? sync_open_file(file.handle()) : std::optional<QString>(file.errorString());
        if (error) {
            _sandbox_diag(QStringLiteral("save: QFile flush FAILED for %1 (%2)").arg(path, *error));
            failure = io_error(*error, path);
        }
    }
    file.close();
    if (failure)
        throw *failure;
    if (file.error() != QFileDevice::NoError) {
        _sandbox_diag(QStringLiteral("save: QFile close FAILED for %1 (%2)").arg(path, file.errorString()));
        throw io_error(file.errorString(), path);
    }
    _sandbox_diag(QStringLiteral("save: QFile ok for %1 (%2 bytes)").arg(path).arg(bytes.size()));
    add_route(routes, QLatin1String(SANDBOX_ROUTE_QFILE));
    return true;
}

void set_sandbox_in_place_writer_for_tests(SandboxInPlaceWriter writer)
{
    const std::lock_guard lock(test_writer_mutex);
    test_writer = std::move(writer);
}

int sandbox_writes_waiting(const QString& path)
{
    const std::lock_guard lock(write_turns_mutex);
    const auto turn = write_turns.find(write_turn_key(path));
    return turn == write_turns.end() ? 0 : turn->second->waiting;
}

// --- Handing a file to another application --------------------------------------------------

bool _sandbox_open_externally(const QString& path, Desktop& desktop, std::chrono::milliseconds hold)
{
    const QUrl url = QUrl::fromLocalFile(path);
    if (!_macos_is_sandboxed())
        return desktop.open_url(url);

    auto file = std::make_unique<QFile>(path);
    if (const std::optional<OpenFailure> failure = open_through_qt(*file, QIODevice::ReadOnly)) {
        _sandbox_diag(QStringLiteral("open-external: QFile open FAILED for %1 (%2)").arg(path, failure->error));
        return false;
    }
    // The open file has started the grant's access; it stays open while the other
    // application picks the file up, and is closed on the application's (the window's) thread.
    const QFile* kept = file.get();
    _sandbox_external_open_handles.push_back(std::move(file));
    QTimer::singleShot(hold, QCoreApplication::instance(), [kept] {
        _sandbox_external_open_handles.remove_if([kept](const std::unique_ptr<QFile>& f) { return f.get() == kept; });
    });

    const bool result = desktop.open_url(url);
    _sandbox_diag(QStringLiteral("open-external: openUrl returned %1 for %2").arg(true_false(result), path));
    return result;
}

int sandbox_external_open_handle_count()
{
    return int(_sandbox_external_open_handles.size());
}

} // namespace kavrel
