// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The text that a web or dictionary search is made for, and how the editor's context menu
// shows it.

namespace kavrel {

// Paragraph separators become line breaks, every run of white space (in the Unicode sense,
// line breaks included) becomes one space, and the ends are trimmed. Empty stays empty.
QString normalize_search_text(const QString& text);

// True when the (normalised) text holds no white space at all, i.e. is a single word.
bool is_single_word(const QString& text);

// Longest text a search entry shows whole, and how much of a longer one it shows before "...".
inline constexpr int SEARCH_LABEL_MAX_CHARS = 48;
inline constexpr int SEARCH_LABEL_KEPT_CHARS = 45;

// The text as a search entry shows it: whole with at most 48 characters, else its first 45
// characters followed by "...". Characters are counted as code points, so a character outside
// the Basic Multilingual Plane is never cut in half.
QString search_label_text(const QString& text);

// "Search Google for \"{shown}\"" and "Search Sorkuvai for \"{shown}\"", shown as above.
QString google_search_label(const QString& text);
QString sorkuvai_search_label(const QString& text);

} // namespace kavrel
