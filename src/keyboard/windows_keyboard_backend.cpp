// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/windows_keyboard_backend.h"

#include "keyboard/windows_keyboard_api.h"

namespace kavrel {

namespace wk = windows_keyboard;

// Converts each registry layout into Qt strings, keeping the order. The result is never none, so a
// registry that cannot be read shows as an empty list, not as a failure.
std::optional<InstalledLayouts> WindowsKeyboardBackend::get_installed_ime_list()
{
    InstalledLayouts layouts;
    for (const wk::Layout& layout : wk::installed_layouts())
        layouts.append({QString::fromStdWString(layout.klid), QString::fromStdWString(layout.name)});
    return layouts;
}

QString WindowsKeyboardBackend::_get_current_klid()
{
    return QString::fromStdWString(wk::current_klid());
}

QString WindowsKeyboardBackend::_normalize_klid(const QString& id) const
{
    return QString::fromStdWString(wk::normalize_klid(id.toStdWString()));
}

// A std::runtime_error from the loading call reaches the caller unchanged.
void WindowsKeyboardBackend::_activate_klid(const QString& id)
{
    wk::activate_klid(id.toStdWString());
}

// Both language tests read only the primary language of the ID, so an ID whose last four
// characters are not hex digits counts as neither Tamil nor English.
bool WindowsKeyboardBackend::_is_tamil_ime(const QString& id) const
{
    return wk::klid_is_tamil(id.toStdWString());
}

bool WindowsKeyboardBackend::_is_english_ime(const QString& id) const
{
    return wk::klid_is_english(id.toStdWString());
}

} // namespace kavrel
