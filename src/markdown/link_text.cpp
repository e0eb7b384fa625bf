// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/link_text.h"

namespace kavrel {

QString normalize_url(const QString& address)
{
    const QString trimmed = address.trimmed();
    for (const char* scheme : {"http://", "https://", "ftp://"}) {
        if (trimmed.startsWith(QLatin1String(scheme)))
            return trimmed;
    }
    return QStringLiteral("https://") + trimmed;
}

QString image_markdown(const QString& description, const QString& address)
{
    return QStringLiteral("![") + description + QStringLiteral("](") + address + QLatin1Char(')');
}

QString link_markdown(const QString& text, const QString& address)
{
    return QLatin1Char('[') + text + QStringLiteral("](") + address + QLatin1Char(')');
}

UrlCheckResult url_check_verdict(const QString& normalized_address, const HeadOutcome& outcome)
{
    // The two connection failures carry their own messages. An unfollowable redirect breaks out to
    // the final "HTTP Error" message.
    switch (outcome.failure) {
    case HeadOutcome::Failure::Connection:
        return {false, QStringLiteral("Connection failed: ") + outcome.message};
    case HeadOutcome::Failure::Transfer:
        return {false, QStringLiteral("Connection error: ") + outcome.message};
    case HeadOutcome::Failure::Redirect:
        break;
    case HeadOutcome::Failure::None:
        switch (outcome.status) {
        // Example: 204 gives "Server returned status code: 204". 404 skips the `< 400` branch and
        // gives "HTTP Error: 404 - " followed by the server's reason phrase.
        case 200: case 301: case 302: case 403:
            return {true, normalized_address};
        default:
            if (outcome.status < 400)
                return {false, QStringLiteral("Server returned status code: %1").arg(outcome.status)};
        }
        break;
    }
    return {false, QStringLiteral("HTTP Error: %1 - %2").arg(outcome.status).arg(outcome.reason)};
}

} // namespace kavrel
