// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/windows_keyboard_api.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/windows_registry_key.h"

#include <stdexcept>

namespace kavrel::windows_keyboard {
namespace {

// Registry keys opened for reading.
using OpenKey = WindowsRegistryKey;

// The text of a REG_SZ or REG_EXPAND_SZ value of `size` bytes, without its terminators.
std::wstring value_text(const std::vector<wchar_t>& data, DWORD size)
{
    // `size` is in bytes, so halving gives characters, and trailing terminators (none, one or
    // several) are trimmed. Example: an eight-character value stored with its terminator is 18
    // bytes, which becomes 9 characters, then 8 after trimming.
    std::wstring text(data.data(), size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

// Backs `LayoutRegistry` with the real registry for `list_installed_layouts`, which does the
// parsing.
class Win32Registry final : public LayoutRegistry {
public:
    std::optional<std::vector<std::pair<std::wstring, std::wstring>>> values(Hive hive,
                                                                              const std::wstring& path) override
    {
        // A key that cannot be opened gives `nullopt`, as opposed to an empty vector for a key
        // with no values.
        const OpenKey key(root(hive), path);
        if (!key)
            return std::nullopt;
        std::vector<std::pair<std::wstring, std::wstring>> entries;
        // Buffers are rebuilt on each pass, which also resets both length fields. Enumeration ends
        // when values run out, on any error, or at the first value that is not a string type.
        for (DWORD index = 0;; ++index) {
            // Value names are at most 16 383 characters; KLIDs need far less data than 512 bytes.
            std::vector<wchar_t> name(16384);
            std::vector<wchar_t> data(256);
            DWORD name_length = static_cast<DWORD>(name.size());
            DWORD data_size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
            DWORD type = 0;
            const LSTATUS status = RegEnumValueW(key.get(), index, name.data(), &name_length, nullptr, &type,
                                                 reinterpret_cast<BYTE*>(data.data()), &data_size);
            if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
                break;
            // On return, `name_length` counts characters without the terminator.
            entries.emplace_back(std::wstring(name.data(), name_length), value_text(data, data_size));
        }
        return entries;
    }

    std::optional<std::wstring> value(Hive hive, const std::wstring& path, const std::wstring& name) override
    {
        const OpenKey key(root(hive), path);
        if (!key)
            return std::nullopt;
        DWORD type = 0;
        DWORD size = 0;
        // The first query asks only for the type and the byte size; non-string values give
        // `nullopt`.
        if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS
            || (type != REG_SZ && type != REG_EXPAND_SZ))
            return std::nullopt;
        // One extra zeroed character keeps a terminator even when the stored data has an odd size
        // or none of its own.
        std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size)
            != ERROR_SUCCESS)
            return std::nullopt;
        return value_text(data, size);
    }

private:
    // Any hive other than `CurrentUser` maps to the local machine root.
    static HKEY root(Hive hive) { return hive == Hive::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }
};

} // namespace

// Any exception thrown while listing becomes an empty list.
std::vector<Layout> installed_layouts()
{
    try {
        Win32Registry registry;
        return list_installed_layouts(registry);
    } catch (...) {
        return {};
    }
}

std::wstring current_klid()
{
    // `KL_NAMELENGTH` holds the layout name plus its terminator; the result goes through
    // `normalize_klid` like registry names.
    wchar_t name[KL_NAMELENGTH] = {};
    if (!GetKeyboardLayoutNameW(name))
        return {};
    return normalize_klid(name);
}

void activate_klid(const std::wstring& klid)
{
    // Loads the layout and makes it current; failure throws with the system error code, so callers
    // must catch.
    const HKL layout = LoadKeyboardLayoutW(klid.c_str(), KLF_ACTIVATE | KLF_REORDER);
    if (!layout) {
        const DWORD error = GetLastError();
        throw std::runtime_error("LoadKeyboardLayoutW failed with error " + std::to_string(error));
    }
    // `KLF_SETFORPROCESS` applies the layout to the whole process, not only the calling thread;
    // the returned handle is not checked.
    ActivateKeyboardLayout(layout, KLF_SETFORPROCESS);
}

} // namespace kavrel::windows_keyboard
