// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/default_apps_settings.h"

namespace kavrel {

QString _win_form_encode(const QString& text)
{
    // toPercentEncoding keeps exactly letters, digits and "-._~"; the blank is kept out of it
    // and turned into "+" afterwards.
    QByteArray encoded = text.toUtf8().toPercentEncoding(QByteArrayLiteral(" "));
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
}

bool _win_open_default_apps_settings(const QString& aumid, const std::function<bool(const QUrl&)>& open_url)
{
    if (!open_url)
        return false;
    const QString plain = QString::fromLatin1(WINDOWS_DEFAULT_APPS_URI);
    if (!aumid.isEmpty()) {
        const QUrl entry(plain + QStringLiteral("?registeredAUMID=") + _win_form_encode(aumid), QUrl::StrictMode);
        if (entry.isValid() && open_url(entry))
            return true;
    }
    return open_url(QUrl(plain));
}

} // namespace kavrel
