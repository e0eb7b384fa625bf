// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/xkb_keyboard_backend.h"

#include "keyboard/xkb_layouts.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace kavrel {
namespace {

// Xlib's strings and structures, released however the reading ends.
struct XFreeDeleter {
    // XString owns a char buffer that Xlib allocated (an atom name or a property value) and frees
    // it with XFree on every return path.
    void operator()(void* data) const { XFree(data); }
};
using XString = std::unique_ptr<char, XFreeDeleter>;

struct KeyboardDeleter {
    // With no component mask and freeAll set to True, the whole description is freed, including
    // the names and controls that XkbGetNames and XkbGetControls filled in.
    void operator()(XkbDescPtr keyboard) const { XkbFreeKeyboard(keyboard, 0, True); }
};

// The None atom, or an atom the server cannot name, gives empty text; callers read empty text as
// "no name".
QString atom_text(Display* display, Atom atom)
{
    if (atom == None)
        return {};
    const XString name(XGetAtomName(display, atom));
    return name ? QString::fromUtf8(name.get()) : QString();
}

// The layout and variant fields of the root window's _XKB_RULES_NAMES (rules, model, layout,
// variant, options: five strings, each ended by a zero byte); none when it is absent.
std::optional<std::pair<QString, QString>> rules_layouts(Display* display)
{
    // With only_if_exists set to True, an atom never interned gives None, and no property on the
    // root can then carry it.
    const Atom property = XInternAtom(display, "_XKB_RULES_NAMES", True);
    if (property == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* raw = nullptr;
    // The length is counted in 32-bit units, so at most 4096 bytes are read; a longer property is
    // cut short.
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1024, False, XA_STRING, &type, &format,
                           &count, &remaining, &raw) != Success)
        return std::nullopt;
    // Ownership is taken before the type checks, so the buffer is freed on each of the returns
    // below.
    const XString data(reinterpret_cast<char*>(raw));
    if (type != XA_STRING || format != 8 || !data)
        return std::nullopt;
    // For example, "evdev\0pc105\0us,in\0,tam\0\0" splits into fields where field 2 is "us,in" and
    // field 3 is ",tam".
    const QList<QByteArray> fields = QByteArray(data.get(), qsizetype(count)).split('\0');
    // An empty layout field says nothing about the groups, so the caller falls back to the symbols
    // name.
    if (fields.size() < 4 || fields.at(2).isEmpty())
        return std::nullopt;
    return std::pair{QString::fromUtf8(fields.at(2)), QString::fromUtf8(fields.at(3))};
}

} // namespace

XkbKeyboardBackend::XkbKeyboardBackend(_XDisplay* display) : _display(display) {}

bool XkbKeyboardBackend::usable(_XDisplay* display)
{
    if (!display)
        return false;
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    // The version values are passed in and written back; a non-zero result means the server has
    // XKB.
    return XkbQueryExtension(display, &opcode, &event, &error, &major, &minor);
}

std::optional<InstalledLayouts> XkbKeyboardBackend::_read_groups()
{
    // A fresh description for each reading, freed by KeyboardDeleter on every return.
    const std::unique_ptr<XkbDescRec, KeyboardDeleter> keyboard(XkbAllocKeyboard());
    if (!keyboard)
        return std::nullopt;
    if (XkbGetNames(_display, XkbGroupNamesMask | XkbSymbolsNameMask, keyboard.get()) != Success
        || XkbGetControls(_display, XkbGroupsWrapMask, keyboard.get()) != Success)
        return std::nullopt;
    // Clamped to XkbNumKbdGroups, so the names->groups array is never read past its end.
    const int groups = std::min<int>(keyboard->ctrls->num_groups, XkbNumKbdGroups);

    // The rules names say which layout each group is, when they describe this keymap; the
    // symbols name does otherwise.
    QStringList ids;
    if (const auto rules = rules_layouts(_display))
        ids = xkb::layout_ids_from_rules(rules->first, rules->second);
    // A count mismatch means the rules names do not describe this keymap. For example, rules of
    // "us,in" and ",tam" give two IDs; with three groups on the server, the symbols name is parsed
    // instead.
    if (ids.size() != groups)
        ids = xkb::layout_ids_from_symbols(atom_text(_display, keyboard->names->symbols));

    InstalledLayouts layouts;
    // The symbols name can yield fewer IDs than there are groups, and the groups without an ID are
    // left out.
    for (int group = 0; group < groups && group < ids.size(); ++group) {
        const QString name = atom_text(_display, keyboard->names->groups[group]);
        layouts.append({ids.at(group), name.isEmpty() ? ids.at(group) : name});
    }
    return layouts;
}

// _names is replaced only after a successful reading, so a failed one leaves the previous names
// for the Tamil test. Any exception becomes none.
std::optional<InstalledLayouts> XkbKeyboardBackend::get_installed_ime_list()
{
    try {
        std::optional<InstalledLayouts> layouts = _read_groups();
        if (layouts) {
            _names.clear();
            for (const InstalledLayout& layout : *layouts)
                _names.insert(layout.id, layout.name);
        }
        return layouts;
    } catch (...) {
        return std::nullopt;
    }
}

QString XkbKeyboardBackend::_get_current_klid()
{
    try {
        XkbStateRec state{};
        if (XkbGetState(_display, XkbUseCoreKbd, &state) != Success)
            return {};
        const std::optional<InstalledLayouts> layouts = _read_groups();
        // The locked group indexes the same group list the IDs came from. A locked group with no
        // parsed ID, such as group 2 when only two IDs were found, gives empty text.
        if (!layouts || state.locked_group >= layouts->size())
            return {};
        return layouts->at(state.locked_group).id;
    } catch (...) {
        return {};
    }
}

// The groups are read again here, so the match uses the server's current keymap. With duplicate
// IDs the lowest group wins.
void XkbKeyboardBackend::_activate_klid(const QString& id)
{
    const std::optional<InstalledLayouts> layouts = _read_groups();
    if (!layouts)
        throw std::runtime_error("the keyboard's XKB groups cannot be read");
    for (qsizetype group = 0; group < layouts->size(); ++group) {
        if (layouts->at(group).id == id) {
            if (!XkbLockGroup(_display, XkbUseCoreKbd, unsigned(group)))
                throw std::runtime_error("XkbLockGroup failed");
            // Without the flush, Xlib may hold the lock request in its buffer until the next call
            // on this display.
            XFlush(_display);
            return;
        }
    }
    throw std::runtime_error("no keyboard group has the layout " + id.toStdString());
}

bool XkbKeyboardBackend::_is_tamil_ime(const QString& id) const
{
    // The group name comes from the last get_installed_ime_list. Before that call the name is
    // empty, so only the "in" with a "tam..." variant rule can match.
    return xkb::is_tamil_layout(id, _names.value(id));
}

bool XkbKeyboardBackend::_is_english_ime(const QString& id) const
{
    return xkb::is_english_layout(id);
}

} // namespace kavrel
