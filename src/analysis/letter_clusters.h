// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

#include <memory>

namespace kavrel {

// The letter clusters of one paragraph: what a reader takes for one letter, and so the places
// a caret, a match or a replacement may begin and end. A letter cluster is a Unicode extended
// grapheme cluster (ICU's character break rules), except that the two Tamil conjuncts that
// are written and read as one letter stay whole: «க்ஷ» (KA, virama, SSA, with any vowel sign
// after it) and «ஸ்ரீ» (SA or SHA, virama, RA, II). So «க்» in «பக்கம்» is one cluster and
// «க» another, and «கொ» is one cluster however its vowel sign is stored.
//
// Positions are UTF-16 offsets into the text. The text must outlive the object.
class LetterClusters {
public:
    explicit LetterClusters(QStringView text);
    ~LetterClusters();
    LetterClusters(const LetterClusters&) = delete;
    LetterClusters& operator=(const LetterClusters&) = delete;

    // Looks at another paragraph from now on (keeps the break iterator, if one was opened).
    void reset(QStringView text);

    // True at 0, at the end, and between two letter clusters; false inside one, including
    // between the two halves of a surrogate pair.
    bool boundary(qsizetype pos);

    // True where the tail of a cluster's signs begins: after the cluster's last base character
    // (a letter or other non-mark), when only marks (vowel signs, virama, ...) follow up to the
    // cluster's end. In «கா» the tail «ா» starts at 1; in decomposed «கொ» (க ெ ா) the tail is
    // «ொ» from 1, and 2 is no tail start.
    bool tail_start(qsizetype pos);

    // The start of the cluster that ends at `pos` (0 < pos <= size, `pos` a boundary).
    qsizetype cluster_start_before(qsizetype pos);

private:
    bool grapheme_boundary(qsizetype pos);

    QStringView _text;
    struct Icu;
    std::unique_ptr<Icu> _icu; // opened on first need: most text never needs it
};

// True for a code point whose general category is a mark (Mn, Mc, Me).
bool is_mark(char32_t cp) noexcept;

} // namespace kavrel
