// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A Windows registry key held open for one piece of work and closed however it ends.
// Windows only; needs <windows.h> before it.

#include <string>

namespace kavrel {

class WindowsRegistryKey {
public:
    WindowsRegistryKey(HKEY root, const std::wstring& path, REGSAM access = KEY_READ)
    {
        if (RegOpenKeyExW(root, path.c_str(), 0, access, &_key) != ERROR_SUCCESS)
            _key = nullptr;
    }
    ~WindowsRegistryKey()
    {
        if (_key)
            RegCloseKey(_key);
    }
    WindowsRegistryKey(const WindowsRegistryKey&) = delete;
    WindowsRegistryKey& operator=(const WindowsRegistryKey&) = delete;

    // False when the key could not be opened.
    explicit operator bool() const { return _key != nullptr; }
    HKEY get() const { return _key; }

private:
    HKEY _key = nullptr;
};

} // namespace kavrel
