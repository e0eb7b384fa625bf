// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The addresses of the web and dictionary searches.

namespace kavrel {

// `text` encoded for a query string: its UTF-8 bytes, with A-Z, a-z, 0-9, "_", ".", "-" and
// "~" kept, each space as "+" and every other byte as "%" and two upper-case hex digits.
QString encode_search_query(const QString& text);

// The search address: `prefix` (already corrected, see normalize_search_url_prefix) followed by
// the encoded text.
QString search_url(const QString& prefix, const QString& text);

} // namespace kavrel
