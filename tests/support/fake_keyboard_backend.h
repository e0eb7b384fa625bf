// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "keyboard/keyboard_backend.h"
#include "keyboard/windows_klid.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace kavrel::test {

// A keyboard backend with the layouts a test gives it. IDs follow the Windows rules (KLIDs:
// upper-cased and padded, Tamil and English by primary language). Activating a layout makes it
// the active one and is recorded; a layout in `broken` fails to activate as Windows reports it.
class FakeKeyboardBackend final : public KeyboardBackend {
public:
    InstalledLayouts layouts;
    QString active;
    bool switching = true;
    bool list_fails = false;
    QSet<QString> broken;
    QStringList activations;
    std::function<void(const QString&)> on_activate;
    // What the area asked to hear of late answers; a test calls it after changing the above.
    std::function<void()> change_listener;

    bool supports_switching() const override { return switching; }

    std::optional<InstalledLayouts> get_installed_ime_list() override
    {
        if (list_fails)
            return std::nullopt;
        return layouts;
    }

    QString _get_current_klid() override { return active; }

    QString _normalize_klid(const QString& id) const override
    {
        return QString::fromStdWString(windows_keyboard::normalize_klid(id.toStdWString()));
    }

    void _activate_klid(const QString& id) override
    {
        if (broken.contains(id))
            throw std::runtime_error("LoadKeyboardLayoutW failed with error 1404");
        activations.append(id);
        active = _normalize_klid(id);
        if (on_activate)
            on_activate(id);
    }

    void set_change_listener(std::function<void()> listener) override { change_listener = std::move(listener); }

    bool _is_tamil_ime(const QString& id) const override
    {
        return switching && windows_keyboard::klid_is_tamil(id.toStdWString());
    }

    bool _is_english_ime(const QString& id) const override
    {
        return switching && windows_keyboard::klid_is_english(id.toStdWString());
    }
};

// Layouts as a Windows machine lists them.
inline const InstalledLayout US_ENGLISH{QStringLiteral("00000409"), QStringLiteral("US")};
inline const InstalledLayout INDIA_ENGLISH{QStringLiteral("00004009"), QStringLiteral("India")};
inline const InstalledLayout TAMIL{QStringLiteral("00000449"), QStringLiteral("Tamil")};
inline const InstalledLayout TAMIL_99{QStringLiteral("00020449"), QStringLiteral("Tamil 99")};
inline const InstalledLayout FRENCH{QStringLiteral("0000040C"), QStringLiteral("French")};

} // namespace kavrel::test
