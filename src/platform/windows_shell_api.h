// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Windows calls behind the package identity and the "Open With" repair: kernel32's
// app-model getters, the user's registry and the shell's change notification. Standard
// library only; built on Windows (and compiled by scripts/cross-check-windows).

#include "platform/windows_associations.h"

namespace kavrel::windows_associations {

// The text of the kernel32 export `name` ("GetCurrentPackageFullName",
// "GetCurrentApplicationUserModelId", looked up by exactly that name); empty when the export is
// missing, the process is unpackaged, or on any failure.
std::wstring appmodel_string(const char* name);

// HKEY_CURRENT_USER through the Win32 registry calls.
class Win32UserRegistry final : public UserRegistry {
public:
    bool key_exists(const std::wstring& path) override;
    bool has_value(const std::wstring& path, const std::wstring& name) override;
    bool delete_value(const std::wstring& path, const std::wstring& name) override;
    bool delete_key(const std::wstring& path) override;
};

// Tells Explorer that file associations changed (SHChangeNotify, SHCNE_ASSOCCHANGED), so that
// Open With menus show the change at once. Failures are ignored.
void _win_notify_shell_assoc_changed();

} // namespace kavrel::windows_associations
