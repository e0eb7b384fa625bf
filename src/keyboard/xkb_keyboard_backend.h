// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "keyboard/keyboard_backend.h"

#include <QHash>

struct _XDisplay;

namespace kavrel {

// The groups of an X server's XKB keymap as keyboard layouts. A layout's ID is its group's
// layout and variant ("us", "in(tam)"), its name the group's name ("Tamil (InScript)"); the
// active layout is the locked group, and activating a layout locks its group. Tamil is layout
// "in" with a Tamil variant or a group named Tamil; English is "us" or "gb".
//
// The display is not owned: it is Qt's own connection in the program, a test's in tests.
class XkbKeyboardBackend final : public KeyboardBackend {
public:
    explicit XkbKeyboardBackend(_XDisplay* display);

    // Whether `display` has the XKB extension, so that a backend on it can answer.
    static bool usable(_XDisplay* display);

    bool supports_switching() const override { return true; }
    std::optional<InstalledLayouts> get_installed_ime_list() override;
    QString _get_current_klid() override;
    QString _normalize_klid(const QString& id) const override { return id; }
    void _activate_klid(const QString& id) override;
    bool _is_tamil_ime(const QString& id) const override;
    bool _is_english_ime(const QString& id) const override;

private:
    // The keymap's groups as the server reports them now; none when it cannot be read.
    std::optional<InstalledLayouts> _read_groups();

    _XDisplay* _display;
    // Group names by layout ID, from the last reading: the Tamil test looks at them.
    QHash<QString, QString> _names;
};

} // namespace kavrel
