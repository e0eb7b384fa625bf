// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_replace.h"

#include "platform/file_error.h"

#include <QDir>

#include <io.h>
#include <windows.h>

namespace kavrel {
namespace {

// Backslashes and the wide string that the W functions of the Windows API take.
std::wstring native_path(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

QString system_message(DWORD error)
{
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through the pointer, hence the cast of &buffer; the length it returns leaves out the
    // terminating null.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    // System messages usually end in a line break, which trimmed drops; a code with no system text
    // reads as "Windows error" and the number.
    QString text = length ? QString::fromWCharArray(buffer, static_cast<qsizetype>(length)).trimmed()
                          : QStringLiteral("Windows error %1").arg(error);
    if (buffer)
        LocalFree(buffer);
    return text;
}

FileError error_from_code(DWORD error, const QString& path)
{
    // The codes that a C runtime reports as EACCES: refused access, a file that another
    // program holds open or locked, a read-only file or folder.
    const bool denied = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION
        || error == ERROR_LOCK_VIOLATION || error == ERROR_WRITE_PROTECT;
    return FileError(denied ? FileError::Kind::PermissionDenied : FileError::Kind::Other,
                     QStringLiteral("%1: %2").arg(system_message(error), QDir::toNativeSeparators(path)), path);
}

// Writes all of `bytes` to the open `file`, flushes it to the device and closes it; the
// handle is closed on failure too.
void write_flush_close(HANDLE file, QByteArrayView bytes, const QString& path)
{
    // GetLastError is evaluated as the argument before the lambda body runs, so CloseHandle cannot
    // overwrite the code being reported.
    auto fail = [&](DWORD error) {
        CloseHandle(file);
        throw error_from_code(error, path);
    };
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        // WriteFile takes a DWORD count, so at most 1 << 30 bytes go per call (3 GiB left is three
        // calls), and each pass advances by what was actually written.
        const DWORD chunk = static_cast<DWORD>(qMin<qsizetype>(left, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr))
            fail(GetLastError());
        data += written;
        left -= written;
    }
    if (!FlushFileBuffers(file))
        fail(GetLastError());
    // A failed close is reported, but not through fail, so the handle is not closed a second time.
    if (!CloseHandle(file))
        throw error_from_code(GetLastError(), path);
}

} // namespace

bool write_new_file_synced(const QString& path, QByteArrayView bytes, const QString&)
{
    // Share mode 0 keeps other openers out until the close, and CREATE_NEW fails on an existing
    // file. The permissions source is not used here.
    const HANDLE file = CreateFileW(native_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return false;
        throw error_from_code(error, path);
    }
    write_flush_close(file, bytes, path);
    return true;
}

void write_file_in_place_synced(const QString& path, QByteArrayView bytes)
{
    // CREATE_ALWAYS truncates an existing file or creates a missing one.
    const HANDLE file = CreateFileW(native_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw error_from_code(GetLastError(), path);
    write_flush_close(file, bytes, path);
}

std::optional<QString> sync_open_file(int fd)
{
    // The handle still belongs to the C runtime: it is flushed here, never closed.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle))
        return std::nullopt;
    return system_message(GetLastError());
}

void replace_file(const QString& source, const QString& target)
{
    // MOVEFILE_WRITE_THROUGH makes the call return only after the move has been flushed to disk; a
    // failure names the target path.
    if (!MoveFileExW(native_path(source).c_str(), native_path(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw error_from_code(GetLastError(), target);
}

} // namespace kavrel
