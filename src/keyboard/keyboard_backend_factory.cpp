// SPDX-License-Identifier: GPL-3.0-or-later
// The one place that picks the keyboard backend for the platform being built.
#include "keyboard/keyboard_backend.h"

#if defined(Q_OS_WIN)
#include "keyboard/windows_keyboard_backend.h"
#elif defined(Q_OS_MACOS)
#include "keyboard/macos_keyboard_backend.h"
#else
#include "keyboard/builtin_keyboards.h"
#include "keyboard/ibus_keyboard_backend.h"
#include "keyboard/keyboard_backend_factory.h"
#include "keyboard/xkb_keyboard_backend.h"

#include <QGuiApplication>
#endif

namespace kavrel {

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)

const QString NO_FREE_DESKTOP_SWITCHING_REASON =
    QStringLiteral("Kavrel cannot switch keyboard layouts here, because neither IBus nor X11 keyboard layouts "
                   "(XKB) can be reached in this session.");

std::unique_ptr<KeyboardBackend> make_free_desktop_keyboard_backend(const QString& ibus_address, _XDisplay* display)
{
    if (!ibus_address.isEmpty()) {
        if (std::unique_ptr<IbusKeyboardBackend> ibus = IbusKeyboardBackend::connect(ibus_address)) {
            // A daemon that is there but slow to answer stays the session's input method: start-up
            // goes on without it, and its engines are applied when it answers.
            if (!ibus->answered())
                return ibus;
            const std::optional<InstalledLayouts> engines = ibus->get_installed_ime_list();
            if (engines && !engines->isEmpty())
                return ibus;
        }
    }
    if (XkbKeyboardBackend::usable(display))
        return std::make_unique<XkbKeyboardBackend>(display);
    return std::make_unique<InertKeyboardBackend>(NO_FREE_DESKTOP_SWITCHING_REASON);
}

_XDisplay* qt_x11_display()
{
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != u"xcb")
        return nullptr;
    const auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

#endif

std::unique_ptr<KeyboardBackend> make_keyboard_backend()
{
#if defined(Q_OS_WIN)
    return std::make_unique<WindowsKeyboardBackend>();
#elif defined(Q_OS_MACOS)
    return std::make_unique<MacosKeyboardBackend>();
#else
    return with_builtin_keyboards(make_free_desktop_keyboard_backend(ibus_session_address(), qt_x11_display()));
#endif
}

} // namespace kavrel
