// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/builtin_keyboards.h"

#include <algorithm>

namespace kavrel {
namespace {

// The prefix of every built-in Tamil ID: builtin_tamil_keyboard_id adds it and
// builtin_tamil_keyboard_method strips it, so the two undo each other.
const QString TAMIL_PREFIX = QStringLiteral("builtin:ta-");

} // namespace

bool is_builtin_keyboard_id(const QString& id)
{
    return id.startsWith(BUILTIN_KEYBOARD_ID_PREFIX);
}

QString builtin_tamil_keyboard_id(const QString& method)
{
    return TAMIL_PREFIX + method;
}

QString builtin_tamil_keyboard_method(const QString& id)
{
    // "builtin:ta-tamil99" gives "tamil99"; "builtin:en" and system IDs give empty text.
    return id.startsWith(TAMIL_PREFIX) ? id.mid(TAMIL_PREFIX.size()) : QString();
}

QString builtin_tamil_keyboard_name(const QString& method)
{
    static const QList<std::pair<QString, QString>> known{
        {QStringLiteral("tamil99"), QStringLiteral("Tamil99")},
        {QStringLiteral("phonetic"), QStringLiteral("Phonetic")},
        {QStringLiteral("inscript"), QStringLiteral("InScript")},
        {QStringLiteral("inscript2"), QStringLiteral("InScript 2")},
        {QStringLiteral("typewriter"), QStringLiteral("Typewriter")},
        {QStringLiteral("itrans"), QStringLiteral("ITRANS")},
        {QStringLiteral("lk-renganathan"), QStringLiteral("Renganathan")},
        {QStringLiteral("remington"), QStringLiteral("Remington")},
        {QStringLiteral("vutam"), QStringLiteral("Vutam")},
    };
    QString title;
    // There is no break, so the last matching entry wins.
    for (const auto& [name, shown] : known) {
        if (name == method)
            title = shown;
    }
    // Methods not in the list fall back to their own name: "lk-foo" becomes "Lk foo", and an empty
    // method gives just " (built in)".
    if (title.isEmpty()) {
        title = method;
        title.replace(QLatin1Char('-'), QLatin1Char(' '));
        if (!title.isEmpty())
            title[0] = title.at(0).toUpper();
    }
    return title + QStringLiteral(" (built in)");
}

InstalledLayouts builtin_tamil_keyboards(const QStringList& methods)
{
    QStringList ordered;
    // Tamil99 and Phonetic lead only when `methods` holds them. The contains check in the next
    // loop keeps them from appearing twice and also drops methods repeated in `methods`.
    for (const char* first : {"tamil99", "phonetic"}) {
        if (methods.contains(QLatin1String(first)))
            ordered.append(QLatin1String(first));
    }
    for (const QString& method : methods) {
        if (!ordered.contains(method))
            ordered.append(method);
    }
    InstalledLayouts keyboards;
    for (const QString& method : ordered)
        keyboards.append({builtin_tamil_keyboard_id(method), builtin_tamil_keyboard_name(method)});
    return keyboards;
}

InstalledLayouts with_picked_keyboard_first(InstalledLayouts layouts, const QString& picked)
{
    if (!is_builtin_keyboard_id(picked))
        return layouts;
    const auto is_builtin = [](const InstalledLayout& layout) { return is_builtin_keyboard_id(layout.id); };
    // `picked` is built in, so `found`, when listed, lies at or after first_builtin. The rotate
    // moves it into first_builtin's place and shifts the built-ins between them back one. For
    // example, [xkb, b1, b2, b3] with b3 picked gives [xkb, b3, b1, b2].
    const auto first_builtin = std::find_if(layouts.begin(), layouts.end(), is_builtin);
    const auto found = std::find_if(layouts.begin(), layouts.end(),
                                    [&picked](const InstalledLayout& layout) { return layout.id == picked; });
    if (found != layouts.end() && first_builtin != layouts.end())
        std::rotate(first_builtin, found, found + 1);
    return layouts;
}

LayoutChoices with_picked_tamil(const KeyboardBackend& backend, const InstalledLayouts& layouts,
                                LayoutChoices choices, const QString& picked)
{
    if (picked.isEmpty())
        return choices;
    for (const InstalledLayout& layout : layouts) {
        // The first listed layout whose ID is `picked` and that the backend counts as Tamil is
        // taken.
        if (layout.id == picked && backend._is_tamil_ime(layout.id)) {
            choices.tamil = layout.id;
            choices.tamil_name = layout.name;
            break;
        }
    }
    return choices;
}

#if !defined(KAVREL_HAVE_M17N)
// Without m17n there are no built-in keyboards to add, so the system backend comes back as it was
// given.
std::unique_ptr<KeyboardBackend> with_builtin_keyboards(std::unique_ptr<KeyboardBackend> system)
{
    return system;
}
#endif

} // namespace kavrel
