// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace kavrel {

// The Windows Settings page of default apps.
inline constexpr char WINDOWS_DEFAULT_APPS_URI[] = "ms-settings:defaultapps";

// `text` in form encoding: its UTF-8 bytes with a blank as "+", letters, digits and "_.-~" as
// they are, and every other byte as a %-escape ("!" becomes "%21").
QString _win_form_encode(const QString& text);

// Opens Default apps through `open_url`: on this application's own entry
// ("ms-settings:defaultapps?registeredAUMID=" + the encoded ID) when `aumid` is not empty and
// that page opens, else the plain page. Whether a page was opened.
bool _win_open_default_apps_settings(const QString& aumid, const std::function<bool(const QUrl&)>& open_url);

} // namespace kavrel
