// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/host_os.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace kavrel {

// The project's web page, its read-me and its privacy document. The addresses are set when the
// program is built (the CMake cache variables KAVREL_PROJECT_URL, KAVREL_README_URL and
// KAVREL_PRIVACY_URL).
QUrl project_page_url();
QUrl readme_url();
QUrl privacy_url();

// The About box's rich text: the bold "Kavrel v{version}" heading, the description, the
// disclaimer in grey and the "README" | "Privacy" links.
QString about_text(const QString& version);

// Where the About box looks for an icon when the window has none, in order: the bundle's
// "Resources" folder beside the program folder (macOS only), then "kavrel.icns" and
// "kavrel.ico" in the program folder.
QStringList about_icon_candidates(const QString& program_dir, HostOs os = host_os());

// The first candidate that reads as an image, or "" when none does.
QString find_about_icon(const QString& program_dir, HostOs os = host_os());

} // namespace kavrel
