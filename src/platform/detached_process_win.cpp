// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/detached_process.h"

#include <QDir>

#include <vector>
#include <windows.h>

namespace kavrel {
namespace {

// Quotes one argument by the rules CommandLineToArgvW reads back.
QString quote_argument(const QString& arg)
{
    // An argument without a blank, tab or quote passes as it is. An empty one must be quoted so it
    // still arrives as an empty argument.
    if (!arg.isEmpty() && !arg.contains(QLatin1Char(' ')) && !arg.contains(QLatin1Char('\t'))
        && !arg.contains(QLatin1Char('"')))
        return arg;
    QString out = QStringLiteral("\"");
    int backslashes = 0;
    for (QChar c : arg) {
        // Backslashes are held back until the next character shows whether they stand before a
        // quote.
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        // Before a quote, each held backslash is doubled and one more escapes the quote: two
        // backslashes then a quote become five backslashes then the quote.
        if (c == QLatin1Char('"'))
            out += QString(backslashes * 2 + 1, QLatin1Char('\\'));
        else
            out += QString(backslashes, QLatin1Char('\\'));
        backslashes = 0;
        out += c;
    }
    out += QString(backslashes * 2, QLatin1Char('\\'));
    out += QLatin1Char('"');
    return out;
}

QString last_error_text(DWORD code)
{
    wchar_t* buffer = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // FormatMessageW allocates the buffer itself. When it fails the buffer stays null and the
    // numeric code is shown instead.
    QString text = buffer ? QString::fromWCharArray(buffer).trimmed() : QStringLiteral("error %1").arg(code);
    LocalFree(buffer);
    return text;
}

} // namespace

std::optional<QString> start_detached_process(const QString& program, const QStringList& arguments)
{
    QString command_line = quote_argument(QDir::toNativeSeparators(program));
    for (const QString& a : arguments)
        command_line += QLatin1Char(' ') + quote_argument(a);

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // The handle is created inheritable because only inheritable handles may be named in the
    // child's handle list.
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inheritable, OPEN_EXISTING, 0, nullptr);
    if (nul == INVALID_HANDLE_VALUE)
        return last_error_text(GetLastError());

    // Only the null-device handle is inherited: the attribute list limits inheritance to it.
    SIZE_T size = 0;
    // This first call is expected to fail. It only reports the size the attribute list needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attr_storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_storage.data());
    std::optional<QString> error;
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)
        || !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &nul, sizeof nul, nullptr,
                                      nullptr)) {
        error = last_error_text(GetLastError());
        CloseHandle(nul);
        return error;
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nul;
    startup.StartupInfo.hStdOutput = nul;
    startup.StartupInfo.hStdError = nul;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION info{};
    std::wstring cmd = command_line.toStdWString();
    // Inheritance must be switched on for the handle list to apply. The list then limits what the
    // child receives to the null-device handle.
    const BOOL ok = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE,
                                   DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT,
                                   nullptr, nullptr, &startup.StartupInfo, &info);
    if (!ok) {
        error = last_error_text(GetLastError());
    } else {
        // Both handles are closed at once, so the caller keeps no handle to the started process.
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    // The attribute list and the parent's copy of the null handle are released on both paths,
    // after CreateProcessW no longer needs them.
    DeleteProcThreadAttributeList(attributes);
    CloseHandle(nul);
    return error;
}

} // namespace kavrel
