// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/host_os.h"

#include <QString>
#include <QStringList>

namespace kavrel {

// The editor, the preview and the PDF draw with a pair of families: a Latin family followed by
// a Tamil family of the same design, given to the toolkit as one family list. Tamil then never
// falls back to whatever the system prefers, and digits, punctuation and spaces beside Tamil
// stay in the Latin family. Everything here is pure: the caller names the installed families.

// The platform's Latin default: "Segoe UI" on Windows, ".AppleSystemUIFont" on macOS,
// elsewhere "Noto Sans" when `installed` holds it, else `toolkit_default`.
QString default_latin_family(HostOs os, const QStringList& installed, const QString& toolkit_default);

// The serif pair's Latin family ("Noto Serif") when both it and "Noto Serif Tamil" are
// installed; empty otherwise.
QString serif_latin_family(const QStringList& installed);

// The Tamil family drawn beside `latin` when the writer chose none ("automatic"), from the
// families that cover Tamil (`tamil_capable`, as installed):
// 1. `latin` itself when it covers Tamil;
// 2. the Tamil family of `latin`'s design: `latin` + " Tamil" ("Noto Serif" -> "Noto Serif
//    Tamil"), or the Noto Serif/Sans Tamil that matches a serif or sans Latin family;
// 3. the platform's own: "Nirmala UI" on Windows, "Tamil Sangam MN" on macOS, "Noto Sans Tamil"
//    elsewhere;
// 4. the best installed Tamil family by a fixed ranking; Lohit last, slanted faces after the
//    upright ones.
// Empty when nothing installed covers Tamil.
QString automatic_tamil_family(HostOs os, const QString& latin, const QStringList& tamil_capable);

// The family list for the editor's font: `latin`, then `tamil_choice` when it is installed and
// covers Tamil, else the automatic choice; the Tamil family is left out when it is `latin`
// itself or there is none. Names match ignoring case and are given as installed.
QStringList font_pair_families(HostOs os, const QString& latin, const QString& tamil_choice,
                               const QStringList& tamil_capable);

// How the pair is named to the writer: "Noto Sans + Noto Sans Tamil", or the one family.
QString font_pair_name(const QStringList& families);

} // namespace kavrel
