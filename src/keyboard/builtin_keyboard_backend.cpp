// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/builtin_keyboard_backend.h"

#include "keyboard/builtin_keyboard_input.h"
#include "keyboard/m17n_input_method.h"

#include <stdexcept>

namespace kavrel {
namespace {

// The same language code lists the m17n methods and opens a context for one of them.
const QString TAMIL = QStringLiteral("ta");

} // namespace

std::unique_ptr<KeyboardBackend> with_builtin_keyboards(std::unique_ptr<KeyboardBackend> system)
{
    // When m17n offers no Tamil method, the system's backend is returned unwrapped, and no
    // built-in keyboard is listed.
    QStringList methods = m17n_input_methods(TAMIL);
    if (methods.isEmpty())
        return system;
    return std::make_unique<BuiltinKeyboardBackend>(std::move(system), std::move(methods));
}

BuiltinKeyboardBackend::BuiltinKeyboardBackend(std::unique_ptr<KeyboardBackend> system, QStringList methods)
    : _system(std::move(system)), _methods(std::move(methods))
{
}

BuiltinKeyboardBackend::~BuiltinKeyboardBackend() = default;

std::optional<InstalledLayouts> BuiltinKeyboardBackend::get_installed_ime_list()
{
    InstalledLayouts layouts;
    try {
        // An exception or a nullopt from the system both leave an empty list; the built-in
        // keyboards are still offered after it.
        layouts = _system->get_installed_ime_list().value_or(InstalledLayouts{});
    } catch (...) {
    }
    bool system_english = false;
    // Example: a system that lists only a Tamil layout gets "English (built in)" added after it,
    // and the built-in Tamil keyboards follow.
    for (const InstalledLayout& layout : layouts)
        system_english = system_english || _system->_is_english_ime(layout.id);
    // Without an English layout of the system's there would be nothing to switch back to.
    if (!system_english)
        layouts.append({BUILTIN_ENGLISH_ID, BUILTIN_ENGLISH_NAME});
    layouts.append(builtin_tamil_keyboards(_methods));
    return layouts;
}

QString BuiltinKeyboardBackend::_get_current_klid()
{
    // Non-empty only while a built-in Tamil keyboard types.
    if (!_active.isEmpty())
        return _active;
    // Under "English (built in)" the system's layout types; it is the one reported, unless the
    // system cannot tell.
    const QString system = _system->_get_current_klid();
    return system.isEmpty() ? QString(BUILTIN_ENGLISH_ID) : system;
}

QString BuiltinKeyboardBackend::_normalize_klid(const QString& id) const
{
    // Built-in IDs stay as they are, because the system's backend does not know them.
    return is_builtin_keyboard_id(id) ? id : _system->_normalize_klid(id);
}

void BuiltinKeyboardBackend::_activate_klid(const QString& id)
{
    // Activating the active built-in keyboard again does nothing. An empty ID goes on to be handed
    // to the system.
    if (id == _active && !id.isEmpty())
        return;
    // A non-empty method marks the ID as a built-in Tamil keyboard.
    const QString method = builtin_tamil_keyboard_method(id);
    if (!method.isEmpty()) {
        if (!_methods.contains(method))
            throw std::runtime_error("no built-in keyboard " + id.toStdString());
        auto found = _inputs.find(id);
        if (found == _inputs.end()) {
            std::unique_ptr<M17nInputContext> context = M17nInputContext::open(TAMIL, method);
            if (!context)
                throw std::runtime_error("cannot open the m17n input method ta-" + method.toStdString());
            // The input is kept in _inputs, so each keyboard's m17n context is opened only once
            // and is reused by later activations.
            found = _inputs.emplace(id, std::make_unique<BuiltinKeyboardInput>(std::move(context))).first;
        }
        // The previous keyboard is stopped first, which finishes its composition into the field
        // before the new one starts watching keys.
        if (BuiltinKeyboardInput* previous = active_input())
            previous->stop();
        found->second->start();
        _active = id;
        return;
    }
    if (BuiltinKeyboardInput* previous = active_input())
        previous->stop();
    // Cleared before the system is asked, so no built-in keyboard stays active if the system's
    // activation throws.
    _active.clear();
    // "English (built in)" leaves the system's layout as it is and only stops the Tamil input.
    if (id == BUILTIN_ENGLISH_ID)
        return;
    if (is_builtin_keyboard_id(id))
        throw std::runtime_error("no built-in keyboard " + id.toStdString());
    _system->_activate_klid(id);
}

bool BuiltinKeyboardBackend::_is_tamil_ime(const QString& id) const
{
    if (is_builtin_keyboard_id(id))
        return !builtin_tamil_keyboard_method(id).isEmpty();
    return _system->_is_tamil_ime(id);
}

bool BuiltinKeyboardBackend::_is_english_ime(const QString& id) const
{
    if (is_builtin_keyboard_id(id))
        return id == BUILTIN_ENGLISH_ID;
    return _system->_is_english_ime(id);
}

BuiltinKeyboardInput* BuiltinKeyboardBackend::active_input() const
{
    // Only built-in Tamil IDs are stored, so an empty _active matches nothing and gives null.
    const auto found = _inputs.find(_active);
    return found == _inputs.end() ? nullptr : found->second.get();
}

} // namespace kavrel
