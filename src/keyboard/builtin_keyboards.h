// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "keyboard/keyboard_backend.h"

#include <QStringList>

namespace kavrel {

// The keyboards Kavrel runs itself (the Tamil input methods of the m17n database) share the
// layout list, the choices and the stored "tamil_keyboard" with the system's layouts. Their IDs
// start with "builtin:", which no IBus engine, XKB layout, Windows KLID or macOS input source
// ID does: "builtin:ta-tamil99" is the m17n method "tamil99" of language "ta", and
// "builtin:en" is the built-in English keyboard, under which keys pass through untouched.
inline const QString BUILTIN_KEYBOARD_ID_PREFIX = QStringLiteral("builtin:");
inline const QString BUILTIN_ENGLISH_ID = QStringLiteral("builtin:en");
inline const QString BUILTIN_ENGLISH_NAME = QStringLiteral("English (built in)");

bool is_builtin_keyboard_id(const QString& id);
// "builtin:ta-" followed by the m17n method name.
QString builtin_tamil_keyboard_id(const QString& method);
// The m17n method name of a built-in Tamil keyboard's ID; empty for any other ID.
QString builtin_tamil_keyboard_method(const QString& id);
// The name a built-in Tamil keyboard is shown by, "Tamil99 (built in)": the method's usual
// name where it has one (the database's own titles are a single letter, «க»), else its m17n
// name with a capital and its hyphens as blanks.
QString builtin_tamil_keyboard_name(const QString& method);

// The built-in keyboards in the order they are offered: Tamil99 (the Tamil Nadu standard) and
// Phonetic first, the other methods after them in the order given.
InstalledLayouts builtin_tamil_keyboards(const QStringList& methods);

// `layouts` with the built-in keyboard `picked` moved in front of the other built-in ones, so
// that where the system has no Tamil layout it is the one detected and the one dynamic mode
// reaches. The system's layouts keep their places; an ID not listed changes nothing.
InstalledLayouts with_picked_keyboard_first(InstalledLayouts layouts, const QString& picked);

// `choices` with the Tamil choice set to `picked` when `layouts` lists it as a Tamil layout;
// otherwise unchanged (the detected one stays).
LayoutChoices with_picked_tamil(const KeyboardBackend& backend, const InstalledLayouts& layouts,
                                LayoutChoices choices, const QString& picked);

// `system` with the built-in keyboards beside its layouts, where Kavrel was built with m17n and
// the database holds a Tamil input method; `system` itself otherwise.
std::unique_ptr<KeyboardBackend> with_builtin_keyboards(std::unique_ptr<KeyboardBackend> system);

} // namespace kavrel
