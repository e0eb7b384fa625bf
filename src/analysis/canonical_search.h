// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/letter_clusters.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

class QTextDocument;

namespace kavrel {

// One match in a paragraph: UTF-16 offsets, end exclusive.
struct TextRange {
    qsizetype start = 0;
    qsizetype end = 0;

    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// A text to look for in paragraphs, prepared once for many of them. Matching is the find of
// the editor with three additions:
// - canonically equivalent text is equal text: «கொ» stored as U+0B95 U+0BCA is found by «கொ»
//   typed as U+0B95 U+0BC6 U+0BBE and the other way round (both sides are compared in NFD,
//   through ICU's normaliser);
// - a match begins and ends on letter-cluster boundaries (LetterClusters), so «பக» is not found
//   in «பக்கம்», where it would end between a letter and its virama;
// - a needle that begins with a mark (a vowel sign searched alone, «ா») may also begin where
//   the tail of a cluster's signs begins, so it finds «கா» but not «கொ» (whose sign is ொ, in
//   whichever form it is stored).
// As before, case is ignored the way QString's case-insensitive search ignores it, and when the
// needle holds a space or a no-break space, each of the two matches the other.
class CanonicalSearch {
public:
    // Where a match may end.
    enum class Ends {
        // On a letter-cluster boundary: find and replace.
        Clusters,
        // Also where a cluster's tail of signs begins, so that a stem finds its inflected forms
        // («எழுதின» in «எழுதினான்», «கட» in «கடிதம்»); never inside the signs («கெ» is not
        // found in «கொ»). Partial word highlighting.
        ClustersOrSigns,
    };

    explicit CanonicalSearch(const QString& needle, Ends ends = Ends::Clusters);
    ~CanonicalSearch();
    CanonicalSearch(const CanonicalSearch&) = delete;
    CanonicalSearch& operator=(const CanonicalSearch&) = delete;

    // True when nothing can match (an empty needle).
    bool empty() const noexcept { return _needle.isEmpty(); }

    // Calls `on_match` for the matches in `paragraph` that start at or after `from`, left to
    // right, each search continuing at the end of the previous match; stops when it returns
    // false. `accept`, when given, may turn a candidate down; the search then goes on one code
    // unit further, so a rejected candidate hides no overlapping match.
    void for_each_match(QStringView paragraph, qsizetype from,
                        const std::function<bool(const TextRange&)>& on_match,
                        const std::function<bool(QStringView, const TextRange&)>& accept = {});

    // The first match in `paragraph` that starts at or after `from`.
    std::optional<TextRange> first_match(QStringView paragraph, qsizetype from = 0);

private:
    // The paragraph as it is searched: in NFD where it is not already, with the pieces that
    // differ from the paragraph remembered for mapping offsets back.
    struct Piece {
        qsizetype start = 0;        // in the paragraph
        qsizetype end = 0;
        qsizetype mirror_start = 0; // in the searched text
        qsizetype mirror_end = 0;
    };
    void _prepare(QStringView paragraph);
    // The paragraph offset of searched-text offset `at`, or -1 when it falls inside a piece.
    qsizetype _to_paragraph(qsizetype at) const;
    qsizetype _to_mirror(qsizetype at) const;
    bool _on_cluster_edges(qsizetype start, qsizetype end);

    QString _needle;        // NFD, a no-break space as a space when spaces are folded
    bool _fold_spaces = false;
    bool _sensitive = false; // some text other than the needle itself can be canonically equal to it
    bool _starts_with_mark = false;
    Ends _ends = Ends::Clusters;
    QStringView _paragraph;
    QStringView _haystack;
    QString _mirror;
    std::vector<Piece> _pieces;
    LetterClusters _clusters;
};

// The first match of `search` in `document` that starts at or after document position `from`,
// looking paragraph by paragraph (a match never spans two), in document positions; none when
// there is no match up to the end of the document.
std::optional<TextRange> find_in_document(CanonicalSearch& search, const QTextDocument& document, int from);

} // namespace kavrel
