// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Windows package identity and "Open With" repair, written against small interfaces that
// need only the standard library: the decisions are the same on every platform and are tested
// here, and windows_shell_api.h gives them the real kernel32, registry and shell calls.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace kavrel::windows_associations {

// Answers of the app-model getters.
inline constexpr long APPMODEL_ERROR_NO_PACKAGE = 15700;
inline constexpr long APPMODEL_ERROR_NO_APPLICATION = 15703;
inline constexpr long ERROR_INSUFFICIENT_BUFFER_CODE = 122;

struct FileKind {
    std::wstring_view kind;
    std::wstring_view progid;
    std::span<const std::wstring_view> extensions;
};

inline constexpr std::wstring_view TEXT_EXTENSIONS[] = {L".txt"};
inline constexpr std::wstring_view MARKDOWN_EXTENSIONS[] = {L".md", L".markdown"};

// The program's file kinds, in the order they are repaired.
inline constexpr std::array<FileKind, 2> _WIN_FILE_KINDS = {{
    {L"text", L"Kavrel.txt", TEXT_EXTENSIONS},
    {L"markdown", L"Kavrel.md", MARKDOWN_EXTENSIONS},
}};

// The user's registry (HKEY_CURRENT_USER); paths are relative to it, separated by "\".
// Every call answers false on any failure.
class UserRegistry {
public:
    virtual ~UserRegistry() = default;
    virtual bool key_exists(const std::wstring& path) = 0;
    // Whether the key at `path` has a value called `name`.
    virtual bool has_value(const std::wstring& path, const std::wstring& name) = 0;
    // Deletes the value `name` of the key at `path`, opening the key with permission to set values.
    virtual bool delete_value(const std::wstring& path, const std::wstring& name) = 0;
    // Deletes the key at `path`; refused (false) while the key has subkeys.
    virtual bool delete_key(const std::wstring& path) = 0;
};

// "Software\Classes\" + `name`.
std::wstring user_classes_path(std::wstring_view name);

// A ProgID counts as defined when it has an open command.
bool _win_progid_defined(UserRegistry& registry, std::wstring_view progid);

// Whether the extension's "OpenWithProgids" key lists `progid`.
bool _win_extension_names_progid(UserRegistry& registry, std::wstring_view extension, std::wstring_view progid);

// Removes every "Open With" value that names one of the program's ProgIDs while that ProgID
// has no open command, then that ProgID's key chain from the open command up to its root,
// each key only once it has no subkeys. Calls `notify_shell` once when at least one value
// went. The number of values removed; deleted keys are not counted.
int _win_repair_orphaned_associations(UserRegistry& registry, const std::function<void()>& notify_shell);

// An app-model getter in the shape of GetCurrentPackageFullName: called with the length and
// a buffer of that many characters (none for the size query); answers an error code and
// updates the length.
using AppModelGetter = std::function<long(std::uint32_t* length, wchar_t* buffer)>;

// The getter's text: asks for the size, then for the text. Empty when there is no package or
// application, and on any other failure.
std::wstring _win_appmodel_string(const AppModelGetter& getter);

// The process-wide answers of package identity questions ("full_name", "aumid"), empty ones
// included, so that each question is asked of Windows at most once.
class PackageIdentityCache {
public:
    std::wstring value(const std::string& key, const std::function<std::wstring()>& ask);

private:
    std::mutex _mutex;
    std::map<std::string, std::wstring> _values;
};

} // namespace kavrel::windows_associations
