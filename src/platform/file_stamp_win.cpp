// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_stamp.h"

#include <io.h>
#include <windows.h>

namespace kavrel {
namespace {

std::int64_t nanoseconds(LARGE_INTEGER t)
{
    // FILETIME counts 100 ns steps since 1601; only differences matter here.
    return std::int64_t(t.QuadPart) * 100;
}

std::int64_t nanoseconds(FILETIME t)
{
    LARGE_INTEGER value;
    // The two 32-bit halves are rebuilt into one 64-bit count of 100 ns steps.
    value.LowPart = t.dwLowDateTime;
    value.HighPart = LONG(t.dwHighDateTime);
    return nanoseconds(value);
}

FileStamp from_handle(HANDLE handle)
{
    FileStamp stamp;
    BY_HANDLE_FILE_INFORMATION info {};
    if (!GetFileInformationByHandle(handle, &info)) {
        stamp.kind = FileStamp::Kind::Unknown;
        return stamp;
    }
    // The reparse bit is tested first, so a file or folder with a reparse point, such as a link or
    // junction, reads as Link; anything neither that nor a folder counts as Regular, so this code
    // never gives Other.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        stamp.kind = FileStamp::Kind::Link;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        stamp.kind = FileStamp::Kind::Directory;
    else
        stamp.kind = FileStamp::Kind::Regular;
    // The volume serial number is 32 bits; the file index comes in two halves, joined high half
    // first.
    stamp.device = info.dwVolumeSerialNumber;
    stamp.inode = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    stamp.modified_ns = nanoseconds(info.ftLastWriteTime);
    FILE_BASIC_INFO basic {};
    // ChangeTime only comes from FileBasicInfo; when that query fails changed_ns stays 0.
    if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        stamp.changed_ns = nanoseconds(basic.ChangeTime);
    return stamp;
}

} // namespace

FileStamp stat_file_stamp(const std::filesystem::path& path, bool follow_links)
{
    // Opened for no access at all: only the attributes are read, and nobody is kept out.
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened at all; adding the reparse flag opens a
    // link itself instead of what it names.
    if (!follow_links)
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        FileStamp stamp;
        // A missing file, or a missing folder on the path, is Missing; a refusal or any other
        // error is Unknown.
        stamp.kind = (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? FileStamp::Kind::Missing
                                                                                       : FileStamp::Kind::Unknown;
        return stamp;
    }
    const FileStamp stamp = from_handle(handle);
    CloseHandle(handle);
    return stamp;
}

FileStamp stat_open_file_stamp(int fd)
{
    const intptr_t handle = _get_osfhandle(fd);
    // _get_osfhandle answers -1 for a descriptor it does not know. The handle it gives stays owned
    // by the C runtime and is not closed here.
    if (handle == -1) {
        FileStamp stamp;
        stamp.kind = FileStamp::Kind::Unknown;
        return stamp;
    }
    return from_handle(reinterpret_cast<HANDLE>(handle));
}

} // namespace kavrel
