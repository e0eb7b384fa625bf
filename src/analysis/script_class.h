// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>

namespace kavrel {

// The script a word is read in, for the reading-time estimate.
enum class ScriptClass { Tamil, English, Other };

// "tamil", "english" or "other".
QString script_class_name(ScriptClass script);

// The class given by a word's counts of Tamil-block characters (U+0B80..U+0BFF, any of them) and
// ASCII letters: the larger count wins; none of either, or a tie, is Other. Digits outside the
// Tamil block, accented Latin letters and other scripts count for neither.
ScriptClass script_class_from_counts(qsizetype tamil, qsizetype latin) noexcept;

// Classifies `word` by counting its characters; no memo involved.
ScriptClass classify_word_script_uncached(QStringView word) noexcept;

// Budget of the process-wide word → class memo. Each stored word is charged its UTF-16 size in
// bytes plus SCRIPT_MEMO_ENTRY_BYTES; a word is stored only while the charge so far is below
// SCRIPT_MEMO_MAX_BYTES and the memo holds fewer than SCRIPT_MEMO_MAX_ENTRIES entries.
inline constexpr std::size_t SCRIPT_MEMO_MAX_BYTES = 4'194'304;
inline constexpr std::size_t SCRIPT_MEMO_ENTRY_BYTES = 32;
inline constexpr std::size_t SCRIPT_MEMO_MAX_ENTRIES = SCRIPT_MEMO_MAX_BYTES / 73; // 57,456

// The same class as classify_word_script_uncached, looked up in and added to the process-wide
// memo. Stored entries never change and are never evicted; once the memo is full, words not in
// it are classified afresh on every call. Safe to call from any thread.
ScriptClass classify_word_script_cached(QStringView word);

// The bytes charged to the memo so far and the number of words it holds.
std::size_t script_memo_bytes();
std::size_t script_memo_entries();

// Empties the memo. For tests, which need a known starting point; the program never calls it.
void reset_script_memo_for_tests();

} // namespace kavrel
