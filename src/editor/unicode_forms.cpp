// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/unicode_forms.h"

#include <QChar>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kavrel {

namespace {

// Bits per BMP code unit in FormTables::flags.
enum FormFlag : std::uint8_t {
    QuickCheckNo = 0x01,    // never in NFC (decomposes, or is excluded from composition)
    QuickCheckMaybe = 0x02, // may compose with the character before it
    ComposesForward = 0x04, // the first of some canonical composition pair
};

// ICU's answers for every BMP code unit; `nfc` stays null when ICU cannot give the NFC instance,
// and surrogate units keep 0 in both arrays.
struct FormTables {
    const UNormalizer2* nfc = nullptr;
    std::array<std::uint8_t, 0x10000> flags{};
    std::array<std::uint8_t, 0x10000> combining_class{};
};

} // namespace

// Calls `visit` for every code point in the set of characters that are not in NFD, i.e. those with
// a canonical decomposition, range by range in ascending order. If the set cannot be built,
// nothing is visited.
void for_each_precomposed(const std::function<void(char32_t)>& visit)
{
    UErrorCode status = U_ZERO_ERROR;
    static const UChar pattern[] = u"[:NFD_QC=N:]";
    USet* precomposed = uset_openPattern(pattern, -1, &status);
    if (U_FAILURE(status)) {
        if (precomposed)
            uset_close(precomposed);
        return;
    }
    const int32_t ranges = uset_getItemCount(precomposed);
    for (int32_t r = 0; r < ranges; ++r) {
        UChar32 first = 0;
        UChar32 last = 0;
        status = U_ZERO_ERROR;
        // A nonzero result means the item is a string, not a range; such items and failed reads
        // are skipped.
        if (uset_getItem(precomposed, r, &first, &last, nullptr, 0, &status) != 0 || U_FAILURE(status))
            continue;
        for (UChar32 c = first; c <= last; ++c)
            visit(char32_t(c));
    }
    uset_close(precomposed);
}

namespace {

// ICU's answers for the whole BMP, asked once: the scan then looks most units up in two arrays.
const FormTables& tables()
{
    // Built once, on first use; the static's initialiser runs only once, even when several threads
    // ask at the same time.
    static const FormTables t = [] {
        FormTables made;
        UErrorCode status = U_ZERO_ERROR;
        made.nfc = unorm2_getNFCInstance(&status);
        for (UChar32 c = 0; c < 0x10000; ++c) {
            // Surrogates have no properties of their own; their code points are looked up by the
            // scan itself.
            if (QChar::isSurrogate(char32_t(c)))
                continue;
            const auto check = UNormalizationCheckResult(u_getIntPropertyValue(c, UCHAR_NFC_QUICK_CHECK));
            if (check == UNORM_NO)
                made.flags[c] |= QuickCheckNo;
            else if (check == UNORM_MAYBE)
                made.flags[c] |= QuickCheckMaybe;
            made.combining_class[c] = u_getCombiningClass(c);
        }
        // The first characters of the pairs that compose: every character with a two-part
        // canonical decomposition that composes back names one.
        if (made.nfc) {
            // For each precomposed c with raw decomposition a + b, a gets ComposesForward only
            // when a and b compose back to c. Tamil ொ splits into ெ + ா and composes back, so ெ is
            // marked; a character excluded from composition composes to nothing and marks nothing.
            for_each_precomposed([&made](char32_t c) {
                UChar raw[8];
                UErrorCode status = U_ZERO_ERROR;
                // Eight units hold any two-part raw decomposition; fewer than two units means a
                // single-character decomposition, which names no pair.
                const int32_t length = unorm2_getRawDecomposition(made.nfc, UChar32(c), raw, 8, &status);
                if (U_FAILURE(status) || length < 2)
                    return;
                UChar32 a = 0;
                int32_t i = 0;
                U16_NEXT(raw, i, length, a);
                // A decomposition of one supplementary code point fills two units but is still a
                // single character, with no second part.
                if (i >= length)
                    return;
                UChar32 b = 0;
                U16_NEXT(raw, i, length, b);
                // Only BMP first parts are recorded; composes() asks ICU directly for any
                // supplementary first character.
                if (a < 0x10000 && unorm2_composePair(made.nfc, a, b) == UChar32(c))
                    made.flags[a] |= ComposesForward;
            });
        }
        return made;
    }();
    return t;
}

// BMP code points come from the table; others are asked of ICU each time.
std::uint8_t combining_class(char32_t cp)
{
    return cp < 0x10000 ? tables().combining_class[cp] : u_getCombiningClass(UChar32(cp));
}

// Counts units minus well-formed surrogate pairs, so a lone surrogate counts as one. "a😀" has 3
// units and one pair: 2 code points.
qsizetype code_points(QStringView text)
{
    qsizetype pairs = 0;
    for (qsizetype i = 1; i < text.size(); ++i)
        pairs += text[i - 1].isHighSurrogate() && text[i].isLowSurrogate();
    return text.size() - pairs;
}

bool composes(char32_t first, char32_t second)
{
    // The table rules out BMP characters that start no composition pair without calling ICU.
    if (first < 0x10000 && !(tables().flags[first] & ComposesForward))
        return false;
    // ICU gives a negative value when the two do not compose.
    return unorm2_composePair(tables().nfc, UChar32(first), UChar32(second)) >= 0;
}

} // namespace

// Needs i < text.size(). A high surrogate without a low one after it is returned as the unit
// itself.
char32_t code_point_at(QStringView text, qsizetype i)
{
    const QChar first = text[i];
    if (first.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(first, text[i + 1]);
    return first.unicode();
}

// Needs i >= 1. A low surrogate without a high one before it is returned as the unit itself.
char32_t code_point_before(QStringView text, qsizetype i)
{
    const QChar last = text[i - 1];
    if (last.isLowSurrogate() && i >= 2 && text[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[i - 2], last);
    return last.unicode();
}

namespace nfc_detail {

// One 16-bit entry per BMP unit: the low byte holds the three form flags plus 0x08 for surrogates,
// the high byte the canonical combining class.
const std::uint16_t* unit_table() noexcept
{
    static const std::array<std::uint16_t, 0x10000> packed = [] {
        std::array<std::uint16_t, 0x10000> made{};
        const FormTables& t = tables();
        for (std::uint32_t c = 0; c < 0x10000; ++c) {
            std::uint16_t v = t.flags[c] & (QuickCheckNo | QuickCheckMaybe | ComposesForward);
            if (QChar::isSurrogate(char32_t(c)))
                v |= 0x08;
            made[c] = std::uint16_t(v | (std::uint16_t(t.combining_class[c]) << 8));
        }
        return made;
    }();
    return packed.data();
}

} // namespace nfc_detail

// False means the unit is neither a surrogate nor a character that NFC might change or reorder;
// the scans skip such units without calling visit().
bool nfc_attention(char16_t unit) noexcept
{
    if (QChar::isSurrogate(unit))
        return true;
    const FormTables& t = tables();
    return (t.flags[unit] & (QuickCheckNo | QuickCheckMaybe)) != 0 || t.combining_class[unit] != 0;
}

NfcScan::NfcScan(QStringView text, OnStretch on_stretch) : _text(text), _on_stretch(std::move(on_stretch)) {}

void NfcScan::visit(qsizetype i)
{
    // Units below `_done` lie in a stretch already normalised and reported.
    if (i < _done || i >= _text.size())
        return;
    const QChar unit = _text[i];
    // The second half of a pair is skipped; the pair was judged at its high surrogate.
    if (unit.isLowSurrogate() && i > 0 && _text[i - 1].isHighSurrogate())
        return; // judged with its first half
    const char32_t cp = code_point_at(_text, i);
    const FormTables& t = tables();

    bool no = false;
    bool maybe = false;
    std::uint8_t ccc = 0;
    // Supplementary code points are not in the tables and are asked of ICU.
    if (cp < 0x10000) {
        no = t.flags[cp] & QuickCheckNo;
        maybe = t.flags[cp] & QuickCheckMaybe;
        ccc = t.combining_class[cp];
    } else {
        const auto check = UNormalizationCheckResult(u_getIntPropertyValue(UChar32(cp), UCHAR_NFC_QUICK_CHECK));
        no = check == UNORM_NO;
        maybe = check == UNORM_MAYBE;
        ccc = u_getCombiningClass(UChar32(cp));
    }
    // A starter that is always NFC needs nothing.
    if (!no && !maybe && ccc == 0)
        return;
    // A character never in NFC is rewritten at once, whatever surrounds it.
    if (no) {
        normalize_around(i);
        return;
    }
    // At the start of the text there is nothing to compose with or reorder against.
    if (i == 0)
        return;
    const char32_t previous = code_point_before(_text, i);
    // Marks must rise in class. A class 220 mark after a class 230 mark is out of order; class 0
    // before any mark is not.
    if (ccc != 0 && combining_class(previous) > ccc) {
        normalize_around(i); // marks out of canonical order
        return;
    }
    // A mark in order whose quick check is Yes composes with nothing before it.
    if (!maybe)
        return;
    if (ccc == 0) {
        // A mark of class 0, such as the Tamil length mark ா, composes only with the character
        // just before it: ெ + ா is ொ.
        if (composes(previous, cp))
            normalize_around(i);
        return;
    }
    // A combining mark of a higher class may reach back over other marks to its starter; rare
    // enough to let the normaliser decide whenever that starter composes with anything.
    qsizetype at = i;
    // Walks back over the marks to their starter; reaching the text's start without one leaves the
    // mark as it is.
    while (at > 0) {
        const char32_t before = code_point_before(_text, at);
        at -= before > 0xFFFF ? 2 : 1;
        if (combining_class(before) == 0) {
            // Supplementary starters are not in the table, so they are always handed to the
            // normaliser.
            if (before >= 0x10000 || (t.flags[before] & ComposesForward))
                normalize_around(i);
            return;
        }
    }
}

// Normalises the stretch between the NFC boundaries around position i and reports it when it
// changes.
void NfcScan::normalize_around(qsizetype i)
{
    const UNormalizer2* nfc = tables().nfc;
    if (!nfc)
        return;
    qsizetype start = i;
    // The stretch never reaches back below `_done`, so reported stretches never overlap.
    while (start > _done && !unorm2_hasBoundaryBefore(nfc, UChar32(code_point_at(_text, start))))
        start -= code_point_before(_text, start) > 0xFFFF ? 2 : 1;
    qsizetype end = i + (code_point_at(_text, i) > 0xFFFF ? 2 : 1);
    while (end < _text.size() && !unorm2_hasBoundaryBefore(nfc, UChar32(code_point_at(_text, end))))
        end += code_point_at(_text, end) > 0xFFFF ? 2 : 1;

    const QStringView stretch = _text.sliced(start, end - start);
    UErrorCode status = U_ZERO_ERROR;
    // Room for three times the input, the most NFC can lengthen a text, plus a few units.
    std::vector<UChar> out(std::size_t(stretch.size()) * 3 + 4);
    const int32_t length = unorm2_normalize(nfc, stretch.utf16(), int32_t(stretch.size()), out.data(),
                                            int32_t(out.size()), &status);
    // Set even when ICU fails or the text is already normal, so units up to `end` are not visited
    // again.
    _done = end;
    if (U_FAILURE(status))
        return;
    const QStringView normalized(out.data(), length);
    if (normalized == stretch)
        return;
    // The change in code points; ெ + ா (2) becoming ொ (1) adds -1.
    _delta += code_points(normalized) - code_points(stretch);
    if (_on_stretch)
        _on_stretch(start, end, normalized.toString());
}

// The number of code points the text would have after NFC, found without building the normalised
// text: only units that nfc_attention and nfc_visit_needed both pick are visited.
qsizetype nfc_code_points(QStringView text)
{
    NfcScan scan(text);
    const char16_t* p = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (nfc_attention(p[i]) && nfc_visit_needed(p, i))
            scan.visit(i);
    }
    return code_points(text) + scan.delta();
}

// Calls `on_stretch` for each stretch that NFC would change, in text order, with its start and end
// as UTF-16 offsets into `text` and its normalised form.
void for_each_unnormalized_stretch(QStringView text, const NfcScan::OnStretch& on_stretch)
{
    NfcScan scan(text, on_stretch);
    const char16_t* p = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (nfc_attention(p[i]) && nfc_visit_needed(p, i))
            scan.visit(i);
    }
}

// The distinct normalised forms in order of first appearance; `contains` is linear, so the cost
// grows with the square of the number of distinct forms.
QStringList unnormalized_forms(QStringView text)
{
    QStringList forms;
    for_each_unnormalized_stretch(text, [&forms](qsizetype, qsizetype, const QString& normalized) {
        if (!forms.contains(normalized))
            forms.append(normalized);
    });
    return forms;
}

} // namespace kavrel
