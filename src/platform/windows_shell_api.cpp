// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windows_shell_api.h"

#include <windows.h>

#include "platform/windows_registry_key.h"

namespace kavrel::windows_associations {
namespace {

// kernel32's app-model getters have this shape; they exist only in the wide form and carry no
// "W" suffix.
using AppModelFunction = LONG(WINAPI*)(UINT32*, PWSTR);

// shell32's SHChangeNotify, looked up at run time like the getters.
using ChangeNotifyFunction = void(WINAPI*)(LONG, UINT, const void*, const void*);
constexpr LONG SHCNE_ASSOCCHANGED_EVENT = 134217728; // 0x08000000
constexpr UINT SHCNF_IDLIST_FLAGS = 0;


template <typename Function> Function export_of(const wchar_t* module, const char* name)
{
    HMODULE library = GetModuleHandleW(module);
    if (!library)
        library = LoadLibraryW(module);
    if (!library)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

} // namespace

std::wstring appmodel_string(const char* name)
{
    const auto function = export_of<AppModelFunction>(L"kernel32.dll", name);
    if (!function)
        return {};
    return _win_appmodel_string([function](std::uint32_t* length, wchar_t* buffer) -> long {
        UINT32 size = *length;
        const LONG result = function(&size, buffer);
        *length = size;
        return result;
    });
}

bool Win32UserRegistry::key_exists(const std::wstring& path)
{
    return static_cast<bool>(WindowsRegistryKey(HKEY_CURRENT_USER, path));
}

bool Win32UserRegistry::has_value(const std::wstring& path, const std::wstring& name)
{
    const WindowsRegistryKey key(HKEY_CURRENT_USER, path, KEY_QUERY_VALUE);
    return key && RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool Win32UserRegistry::delete_value(const std::wstring& path, const std::wstring& name)
{
    const WindowsRegistryKey key(HKEY_CURRENT_USER, path, KEY_SET_VALUE);
    return key && RegDeleteValueW(key.get(), name.c_str()) == ERROR_SUCCESS;
}

bool Win32UserRegistry::delete_key(const std::wstring& path)
{
    // RegDeleteKeyW refuses a key that still has subkeys, which is what the repair relies on.
    return RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str()) == ERROR_SUCCESS;
}

void _win_notify_shell_assoc_changed()
{
    if (const auto notify = export_of<ChangeNotifyFunction>(L"shell32.dll", "SHChangeNotify"))
        notify(SHCNE_ASSOCCHANGED_EVENT, SHCNF_IDLIST_FLAGS, nullptr, nullptr);
}

} // namespace kavrel::windows_associations
