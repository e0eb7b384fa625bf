// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>

// The two ways Unicode lets one text be stored: «கொ» as KA with the one vowel sign U+0BCA
// (composed, the NFC form) or as KA, U+0BC6 and U+0BBE (decomposed). Counting and searching
// treat both as the same text; these helpers find where a text is not in NFC, through ICU's
// normaliser, without normalising the whole text.

namespace kavrel {

// The code point that starts at unit i of `text`, and the one that ends just before unit i
// (i > 0); a lone surrogate stands for itself.
char32_t code_point_at(QStringView text, qsizetype i);
char32_t code_point_before(QStringView text, qsizetype i);

// True for a BMP code unit that may change or take part in a change under NFC: anything but a
// character that is NFC_Quick_Check=Yes with combining class 0. Surrogates count as such too.
// The word scanner keeps this as one bit of its flag table.
bool nfc_attention(char16_t unit) noexcept;

namespace nfc_detail {
// Per BMP code unit: bit 0 NFC_Quick_Check=No, bit 1 Maybe, bit 2 the first of a composing
// pair, bit 3 a surrogate; the combining class in the high byte.
const std::uint16_t* unit_table() noexcept;
} // namespace nfc_detail

// Whether unit i of the n units at p, which nfc_attention marks, needs NfcScan::visit: false for
// the common marks that cannot change here, such as a Tamil vowel sign after a consonant or a
// virama after its letter (cheap enough for every marked unit of a large text).
inline bool nfc_visit_needed(const char16_t* p, qsizetype i) noexcept
{
    const std::uint16_t* table = nfc_detail::unit_table();
    const std::uint16_t unit = table[p[i]];
    if ((unit & 0x09) != 0 || i == 0) {
        return (unit & 0x09) != 0; // No, or a surrogate: let the scan decide
    }
    const std::uint16_t previous = table[p[i - 1]];
    if (previous & 0x08) {
        return true;
    }
    const unsigned ccc = unit >> 8;
    if (ccc == 0) {
        // Maybe with class 0 (ா, ௗ): only after a character that composes with something.
        return (previous & 0x04) != 0;
    }
    // A mark: out of order after a mark of a higher class, or one that may compose backwards.
    return (previous >> 8) > ccc || (unit & 0x02) != 0;
}

// Works out, stretch by stretch, what NFC changes in a text. visit(i) is called, in ascending
// order, for units i of the text that nfc_attention marks (others may be passed too); wherever
// the text around i is not in NFC, the stretch between the normalisation boundaries around it
// is normalised on its own and the difference in code points added up.
class NfcScan {
public:
    // `on_stretch` (optional) receives each stretch that NFC changes: its start, its end and
    // its NFC form.
    using OnStretch = std::function<void(qsizetype start, qsizetype end, const QString& normalized)>;

    explicit NfcScan(QStringView text, OnStretch on_stretch = {});

    void visit(qsizetype i);
    // Code points of the NFC form minus code points of the text, for the stretches seen so far.
    qsizetype delta() const noexcept { return _delta; }

private:
    void normalize_around(qsizetype i);

    QStringView _text;
    OnStretch _on_stretch;
    qsizetype _delta = 0;
    qsizetype _done = 0; // the text before this offset has been judged
};

// The number of code points of `text` once in NFC: «கொ» counts 2 in either form.
qsizetype nfc_code_points(QStringView text);

// Calls `on_stretch` for every stretch of `text` that NFC changes, in order.
void for_each_unnormalized_stretch(QStringView text, const NfcScan::OnStretch& on_stretch);

// Calls `visit` with every character that has a canonical decomposition (ICU's NFD_QC=No set),
// in code point order; nothing when ICU cannot give the set.
void for_each_precomposed(const std::function<void(char32_t)>& visit);

// The NFC forms of the stretches of `text` that are not in NFC, each once, in order of first
// appearance: for a text holding decomposed «கொ» and «பௌ», «ொ» and «ௌ».
QStringList unnormalized_forms(QStringView text);

} // namespace kavrel
