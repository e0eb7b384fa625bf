// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "keyboard/keyboard_backend.h"

namespace kavrel {

// Windows: the user32 keyboard-layout functions and the registry's layout lists. Layout IDs
// are KLIDs; Tamil and English are told apart by the primary language in the last four digits.
class WindowsKeyboardBackend final : public KeyboardBackend {
public:
    bool supports_switching() const override { return true; }
    std::optional<InstalledLayouts> get_installed_ime_list() override;
    QString _get_current_klid() override;
    QString _normalize_klid(const QString& id) const override;
    void _activate_klid(const QString& id) override;
    bool _is_tamil_ime(const QString& id) const override;
    bool _is_english_ime(const QString& id) const override;
};

} // namespace kavrel
