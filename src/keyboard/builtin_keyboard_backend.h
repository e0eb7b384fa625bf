// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "keyboard/builtin_keyboards.h"

#include <QStringList>

#include <map>

namespace kavrel {

class BuiltinKeyboardInput;

// The system's keyboard layouts with Kavrel's own keyboards beside them: the Tamil input
// methods of the m17n database, and "English (built in)" where the system lists no English
// layout. The system's layouts come first, in its order, so its own Tamil/English pair stays
// the one detected; the built-in ones follow (builtin_tamil_keyboards' order).
//
// Activating a built-in Tamil keyboard starts its `BuiltinKeyboardInput` (opened the first
// time it is needed and kept); activating any other layout stops it, and a system layout is
// then activated by the system's backend. The system's layout stays as it was while a built-in
// keyboard types. Everything else goes to the system's backend.
class BuiltinKeyboardBackend final : public KeyboardBackend {
public:
    // `methods`: the m17n names of the Tamil input methods to offer.
    BuiltinKeyboardBackend(std::unique_ptr<KeyboardBackend> system, QStringList methods);
    ~BuiltinKeyboardBackend() override;

    bool supports_switching() const override { return true; }
    QString unavailable_reason() const override { return _system->unavailable_reason(); }
    std::optional<InstalledLayouts> get_installed_ime_list() override;
    QString _get_current_klid() override;
    QString _normalize_klid(const QString& id) const override;
    // Throws std::runtime_error for a built-in ID that is not offered or whose method cannot
    // be opened, and as the system's backend does for its layouts.
    void _activate_klid(const QString& id) override;
    bool _is_tamil_ime(const QString& id) const override;
    bool _is_english_ime(const QString& id) const override;
    // The system's later answers (IBus answers off the window's thread) reach the listener
    // as they would without the built-in keyboards beside them.
    void set_change_listener(std::function<void()> listener) override
    {
        _system->set_change_listener(std::move(listener));
    }

    // The input of the active built-in keyboard; null while none is active.
    BuiltinKeyboardInput* active_input() const;

private:
    std::unique_ptr<KeyboardBackend> _system;
    QStringList _methods;
    std::map<QString, std::unique_ptr<BuiltinKeyboardInput>> _inputs;
    QString _active; // the active built-in keyboard's ID; empty when the system's layout types
};

} // namespace kavrel
