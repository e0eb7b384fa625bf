// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/sentence_rules.h"

#include "analysis/letter_clusters.h"
#include "editor/word_scan.h"
#include "editor/words.h"

#include <QChar>

namespace kavrel {

namespace {

bool is_terminator_unit(QChar unit) noexcept
{
    return word_scan::bmp_flags()[unit.unicode()] & word_scan::SentenceTerminator;
}

bool is_initial_letter(char32_t cp) noexcept
{
    if (cp >= 0x0B85 && cp <= 0x0BB9) {
        return true; // a Tamil vowel or consonant
    }
    return QChar::isLetter(cp) && QChar::script(cp) == QChar::Script_Latin;
}

} // namespace

bool period_continues_sentence(QStringView text, qsizetype i)
{
    if (i <= 0 || i >= text.size() || text[i] != u'.') {
        return false;
    }
    // A run of terminators («J..», «2.!») ends the sentence as before.
    const bool has_next = i + 1 < text.size();
    if (has_next && is_terminator_unit(text[i + 1])) {
        return false;
    }
    // A decimal point: «2.5», «3.14».
    if (has_next && text[i - 1].isDigit() && text[i + 1].isDigit()) {
        return true;
    }
    // An initial: one letter cluster, Tamil or Latin, standing alone before the period («மு.»,
    // «J.»).
    const QChar last = text[i - 1];
    if (!last.isLetterOrNumber() && !last.isMark() && last != QChar(0x200C) && last != QChar(0x200D)) {
        return false; // nothing that can end a letter cluster
    }
    LetterClusters clusters(text);
    const qsizetype start = clusters.cluster_start_before(i);
    const QChar first = text[start];
    char32_t base = first.unicode();
    if (first.isHighSurrogate() && start + 1 < text.size() && text[start + 1].isLowSurrogate()) {
        base = QChar::surrogateToUcs4(first, text[start + 1]);
    }
    if (!is_initial_letter(base)) {
        return false;
    }
    if (start == 0) {
        return true;
    }
    // Standing alone: no word character before it, nor a connector that joins it to one («x-y.»).
    char32_t before = text[start - 1].unicode();
    qsizetype before_start = start - 1;
    if (QChar::isLowSurrogate(before) && start >= 2 && text[start - 2].isHighSurrogate()) {
        before = QChar::surrogateToUcs4(text[start - 2], text[start - 1]);
        --before_start;
    }
    if (is_word_char(before)) {
        return false;
    }
    if (!is_word_connector(before) || before_start == 0) {
        return true;
    }
    char32_t further = text[before_start - 1].unicode();
    if (QChar::isLowSurrogate(further) && before_start >= 2 && text[before_start - 2].isHighSurrogate()) {
        further = QChar::surrogateToUcs4(text[before_start - 2], text[before_start - 1]);
    }
    return !is_word_char(further);
}

} // namespace kavrel
