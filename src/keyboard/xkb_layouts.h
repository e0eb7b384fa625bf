// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace kavrel::xkb {

// The layout ID of each group of an XKB keymap, in group order: the layout, followed by its
// variant in parentheses when there is one ("us", "in(tam)").
//
// From the rules names a keymap was made with (the comma-separated layout and variant fields
// of the root window's _XKB_RULES_NAMES, as setxkbmap and the desktop write them).
QStringList layout_ids_from_rules(const QString& layouts, const QString& variants);

// From the keymap's symbols name ("pc+us+in(tam):2+inet(evdev)"), for a keymap made without
// rules names: each "layout(variant):N" part is group N; the first part without a group number
// after the model part is group 1; option parts (an "(...)" of a known option file, or any
// part after group 1 without a number) belong to no group.
QStringList layout_ids_from_symbols(const QString& symbols);

// The layout and the variant of an ID ("in(tam)" gives "in" and "tam").
QString layout_of(const QString& id);
QString variant_of(const QString& id);

// A Tamil layout: layout "in" with a Tamil variant ("tam", "tamilnet", "tam_tamilnet"...), or
// a group whose name says Tamil (the Sri Lankan Tamil variants, for instance).
bool is_tamil_layout(const QString& id, const QString& group_name);

// An English layout: "us" or "gb", with any variant.
bool is_english_layout(const QString& id);

} // namespace kavrel::xkb
