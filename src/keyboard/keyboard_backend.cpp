// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/keyboard_backend.h"

namespace kavrel {

// Each layout is tested for Tamil first, so a layout that counts as both is taken as Tamil while
// none is found. Once Tamil is set, the else-branch lets a later such layout become English.
LayoutChoices detect_layout_choices(const KeyboardBackend& backend, const InstalledLayouts& layouts,
                                    LayoutChoices choices)
{
    const InstalledLayout* tamil = nullptr;
    const InstalledLayout* english = nullptr;
    for (const InstalledLayout& layout : layouts) {
        if (!tamil && backend._is_tamil_ime(layout.id)) {
            tamil = &layout;
        } else if (!english && backend._is_english_ime(layout.id)) {
            english = &layout;
        }
        // The scan stops at the first layout that completes the pair; later candidates are never
        // seen.
        if (tamil && english)
            break;
    }
    if (tamil) {
        choices.tamil = tamil->id;
        choices.tamil_name = tamil->name;
    }
    if (english) {
        choices.english = english->id;
        choices.english_name = english->name;
    }
    return choices;
}

int get_current_layout(KeyboardBackend& backend, const LayoutChoices& choices)
{
    if (!choices.tamil)
        return 0;
    const QString active = backend._get_current_klid();
    // An unreadable active layout (empty text) never matches, even when the Tamil choice is itself
    // empty text.
    return !active.isEmpty() && active == *choices.tamil ? 1 : 0;
}

QString keyboard_label(const QString& layout_name)
{
    return QStringLiteral("Keyboard: ") + layout_name;
}

QString get_current_layout_label(KeyboardBackend& backend, const LayoutChoices& choices)
{
    const QString active = backend._get_current_klid();
    if (active.isEmpty())
        return KEYBOARD_SYSTEM_DEFAULT_LABEL;
    if (choices.tamil && *choices.tamil == active)
        return keyboard_label(choices.tamil_name);
    if (choices.english && *choices.english == active)
        return keyboard_label(choices.english_name);
    // The active layout is neither choice, for example a third installed layout.
    return KEYBOARD_SYSTEM_DEFAULT_LABEL;
}

void switch_to_tamil_anjal(KeyboardBackend& backend, const LayoutChoices& choices)
{
    if (choices.tamil)
        backend._activate_klid(*choices.tamil);
}

void switch_to_english_india(KeyboardBackend& backend, const LayoutChoices& choices)
{
    if (choices.english)
        backend._activate_klid(*choices.english);
}

} // namespace kavrel
