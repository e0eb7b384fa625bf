// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace kavrel {

// The address as it is checked and inserted: trimmed, with "https://" in front unless it
// already starts with "http://", "https://" or "ftp://" (compared as typed, case included).
QString normalize_url(const QString& address);

// "![description](address)" and "[text](address)", nothing escaped.
QString image_markdown(const QString& description, const QString& address);
QString link_markdown(const QString& text, const QString& address);

// What an address check found: valid with the normalised address, or not with the message
// shown after "✗ " or in the "URL Validation Failed" question.
struct UrlCheckResult {
    bool valid = false;
    QString text;

    bool operator==(const UrlCheckResult&) const = default;
};

// How a HEAD request ended, as far as the verdict cares.
struct HeadOutcome {
    enum class Failure {
        None,       // an answer came; `status` holds its code
        Redirect,   // a redirect that could not be followed; `status` holds its code
        Connection, // no connection was made (name, refusal, certificate, time-out while connecting)
        Transfer,   // the connection broke or the answer did not come in time
    };
    Failure failure = Failure::None;
    int status = 0;
    QString reason;  // the server's reason phrase
    QString message; // what went wrong, for the two connection failures
};

// The verdict on a normalised address's HEAD request: 200, 301, 302 and 403 are valid; other
// success codes "Server returned status code: N"; error codes and unfollowable redirects
// "HTTP Error: N - reason"; "Connection failed: ..." and "Connection error: ...".
UrlCheckResult url_check_verdict(const QString& normalized_address, const HeadOutcome& outcome);

} // namespace kavrel
