// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/letter_clusters.h"

#include "editor/unicode_forms.h"

#include <QChar>

#include <unicode/ubrk.h>

namespace kavrel {

namespace {

constexpr char16_t TA_KA = 0x0B95;
constexpr char16_t TA_SSA = 0x0BB7;
constexpr char16_t TA_SA = 0x0BB8;
constexpr char16_t TA_SHA = 0x0BB6;
constexpr char16_t TA_RA = 0x0BB0;
constexpr char16_t TA_II = 0x0BC0;
constexpr char16_t TA_VIRAMA = 0x0BCD;

int units_of(char32_t cp)
{
    return cp > 0xFFFF ? 2 : 1;
}

// Characters whose grapheme break property is Other (or a Tamil mark): printable ASCII, the
// Latin-1 letters and signs, the Tamil block and the common punctuation of U+2010..U+205E. Between
// two of these the break rules come down to "no break before a mark"; everything else (controls,
// joiners, Hangul, regional indicators, emoji sequences, Prepend characters) is ICU's to judge.
bool plain_for_breaks(char32_t cp)
{
    return (cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF && cp != 0xAD)
        || (cp >= 0x0B80 && cp <= 0x0BFF) || (cp >= 0x2010 && cp <= 0x2027) || (cp >= 0x2030 && cp <= 0x205E);
}

} // namespace

bool is_mark(char32_t cp) noexcept
{
    if (cp < 0x0300)
        return false;
    const QChar::Category category = QChar::category(cp);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

struct LetterClusters::Icu {
    UBreakIterator* breaks = nullptr;
    bool stale = true; // the iterator still reads an earlier paragraph

    ~Icu()
    {
        if (breaks)
            ubrk_close(breaks);
    }
};

LetterClusters::LetterClusters(QStringView text) : _text(text) {}

LetterClusters::~LetterClusters() = default;

void LetterClusters::reset(QStringView text)
{
    _text = text;
    if (_icu)
        _icu->stale = true;
}

bool LetterClusters::grapheme_boundary(qsizetype pos)
{
    if (pos <= 0 || pos >= _text.size())
        return true;
    if (_text[pos].isLowSurrogate() && _text[pos - 1].isHighSurrogate())
        return false;
    const char32_t before = code_point_before(_text, pos);
    const char32_t after = code_point_at(_text, pos);
    if (plain_for_breaks(before) && plain_for_breaks(after))
        return !is_mark(after);

    if (!_icu)
        _icu = std::make_unique<Icu>();
    UErrorCode status = U_ZERO_ERROR;
    if (!_icu->breaks) {
        _icu->breaks = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        if (U_FAILURE(status) || !_icu->breaks) {
            _icu->breaks = nullptr;
            return !is_mark(after); // without ICU's data: the rule of the plain characters
        }
    }
    if (_icu->stale) {
        status = U_ZERO_ERROR;
        ubrk_setText(_icu->breaks, _text.utf16(), int32_t(_text.size()), &status);
        if (U_FAILURE(status))
            return !is_mark(after);
        _icu->stale = false;
    }
    return ubrk_isBoundary(_icu->breaks, int32_t(pos)) != 0;
}

bool LetterClusters::boundary(qsizetype pos)
{
    if (!grapheme_boundary(pos))
        return false;
    if (pos < 2 || pos >= _text.size() || _text[pos - 1] != QChar(TA_VIRAMA))
        return true;
    // The two conjuncts that Tamil reads as one letter.
    const char16_t first = _text[pos - 2].unicode();
    const char16_t next = _text[pos].unicode();
    if (first == TA_KA && next == TA_SSA)
        return false;
    if ((first == TA_SA || first == TA_SHA) && next == TA_RA && pos + 1 < _text.size()
        && _text[pos + 1] == QChar(TA_II))
        return false;
    return true;
}

bool LetterClusters::tail_start(qsizetype pos)
{
    if (pos <= 0 || pos >= _text.size() || is_mark(code_point_before(_text, pos)) || boundary(pos))
        return false;
    qsizetype at = pos;
    do {
        const char32_t cp = code_point_at(_text, at);
        if (!is_mark(cp))
            return false;
        at += units_of(cp);
    } while (at < _text.size() && !boundary(at));
    return true;
}

qsizetype LetterClusters::cluster_start_before(qsizetype pos)
{
    qsizetype at = pos;
    do {
        at -= units_of(code_point_before(_text, at));
    } while (at > 0 && !boundary(at));
    return at;
}

} // namespace kavrel
