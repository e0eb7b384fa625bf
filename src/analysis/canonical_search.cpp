// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/canonical_search.h"

#include "editor/unicode_forms.h"

#include <QChar>
#include <QTextBlock>
#include <QTextDocument>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>

#include <algorithm>

namespace kavrel {

namespace {

// Returns ICU's NFD normaliser, fetched once on first call; it is null when ICU reports an error,
// and every caller then works on the text unchanged.
const UNormalizer2* nfd()
{
    static const UNormalizer2* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2* made = unorm2_getNFDInstance(&status);
        return U_SUCCESS(status) ? made : nullptr;
    }();
    return instance;
}

// Every code point that appears in the canonical decomposition of another character: the
// characters through which a text can equal the needle without holding the needle's own code
// units (ா in ொ, ஒ in ஔ, e in é, Ω in the ohm sign).
const std::vector<char32_t>& decomposition_parts()
{
    // Built once: the code points from the NFD decompositions of all precomposed characters,
    // sorted and without duplicates, so that the constructor can test each needle code point with
    // binary_search.
    static const std::vector<char32_t> parts = [] {
        std::vector<char32_t> found;
        const UNormalizer2* normalizer = nfd();
        if (!normalizer)
            return found;
        for_each_precomposed([&](char32_t c) {
            UChar decomposition[32];
            UErrorCode status = U_ZERO_ERROR;
            const int32_t length = unorm2_getDecomposition(normalizer, UChar32(c), decomposition, 32, &status);
            if (U_FAILURE(status))
                return;
            for (int32_t i = 0; i < length;) {
                UChar32 part = 0;
                // U16_NEXT reads a surrogate pair as one code point, so parts above U+FFFF are
                // kept whole.
                U16_NEXT(decomposition, i, length, part);
                found.push_back(char32_t(part));
            }
        });
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }();
    return parts;
}

QString to_nfd(const QString& text)
{
    const UNormalizer2* normalizer = nfd();
    if (!normalizer)
        return text;
    UErrorCode status = U_ZERO_ERROR;
    const auto* units = reinterpret_cast<const UChar*>(text.utf16());
    // First pass with no buffer: ICU returns the needed length and sets U_BUFFER_OVERFLOW_ERROR,
    // which is the expected result here, not a failure.
    const int32_t length = unorm2_normalize(normalizer, units, int32_t(text.size()), nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return text;
    QString out(length, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    unorm2_normalize(normalizer, units, int32_t(text.size()), reinterpret_cast<UChar*>(out.data()), length, &status);
    // If either pass fails, the text is returned unchanged.
    return U_SUCCESS(status) ? out : text;
}

int units_of(char32_t cp)
{
    // UTF-16 units per code point: 2 above U+FFFF, otherwise 1.
    return cp > 0xFFFF ? 2 : 1;
}

} // namespace

CanonicalSearch::CanonicalSearch(const QString& needle, Ends ends) : _ends(ends), _clusters(QStringView())
{
    if (needle.isEmpty())
        return;
    // Spaces fold only when the needle holds a space or a no-break space. U+00A0 then becomes a
    // plain space in both needle and text, one unit for one, so no offsets shift.
    _fold_spaces = needle.contains(QLatin1Char(' ')) || needle.contains(QChar::Nbsp);
    _needle = to_nfd(needle);
    if (_fold_spaces)
        _needle.replace(QChar::Nbsp, QLatin1Char(' '));
    // A sensitive needle makes _prepare normalise each paragraph. This comparison comes after the
    // NBSP replacement, so a needle that holds U+00A0 is also sensitive.
    _sensitive = _needle != needle;
    const std::vector<char32_t>& parts = decomposition_parts();
    for (qsizetype i = 0; i < _needle.size() && !_sensitive;) {
        const char32_t cp = code_point_at(_needle, i);
        // A needle already in NFD is still sensitive if a code point has a nonzero combining class
        // or is part of some decomposition. For example, the needle "Ω" must find the ohm sign
        // U+2126, whose NFD is Ω, and only the normalised text shows that.
        _sensitive = u_getCombiningClass(UChar32(cp)) != 0 || std::binary_search(parts.begin(), parts.end(), cp);
        i += units_of(cp);
    }
    // When the needle begins with a mark, _on_cluster_edges lets a match start at tail_start as
    // well as at a cluster boundary.
    _starts_with_mark = is_mark(code_point_at(_needle, 0));
}

CanonicalSearch::~CanonicalSearch() = default;

void CanonicalSearch::_prepare(QStringView paragraph)
{
    _paragraph = paragraph;
    _clusters.reset(paragraph);
    _pieces.clear();
    _haystack = paragraph;
    const UNormalizer2* normalizer = nfd();
    const qsizetype n = paragraph.size();
    const auto* units = reinterpret_cast<const UChar*>(paragraph.utf16());
    if (_sensitive && normalizer) {
        UErrorCode status = U_ZERO_ERROR;
        // This is the length of the leading stretch that is surely in NFD. If it covers the whole
        // paragraph, _haystack stays a view of the paragraph and nothing is copied.
        qsizetype at = unorm2_spanQuickCheckYes(normalizer, units, int32_t(n), &status);
        if (U_SUCCESS(status) && at < n) {
            // Only the stretches between normalisation boundaries that are not in NFD are
            // normalised; the rest is copied as it is.
            _mirror.resize(0);
            _mirror.append(paragraph.first(at));
            while (at < n) {
                // The stretch runs to the next code point that has a normalisation boundary before
                // it, so a base and the marks after it are normalised together.
                qsizetype end = at + units_of(code_point_at(paragraph, at));
                while (end < n && !unorm2_hasBoundaryBefore(normalizer, UChar32(code_point_at(paragraph, end))))
                    end += units_of(code_point_at(paragraph, end));
                // Most stretches fit the 64-unit stack buffer. On overflow, ICU has already
                // returned the needed length, and the stretch is normalised again into a heap
                // buffer.
                UChar buffer[64];
                std::vector<UChar> large;
                UChar* out = buffer;
                int32_t capacity = 64;
                status = U_ZERO_ERROR;
                int32_t length = unorm2_normalize(normalizer, units + at, int32_t(end - at), out, capacity, &status);
                if (status == U_BUFFER_OVERFLOW_ERROR) {
                    large.resize(std::size_t(length));
                    out = large.data();
                    capacity = length;
                    status = U_ZERO_ERROR;
                    length = unorm2_normalize(normalizer, units + at, int32_t(end - at), out, capacity, &status);
                }
                // If normalisation fails, the stretch is copied as it stands.
                if (U_FAILURE(status)) {
                    out = const_cast<UChar*>(units + at);
                    length = int32_t(end - at);
                }
                const qsizetype mirror_start = _mirror.size();
                _mirror.append(QStringView(out, length));
                // Each piece maps paragraph [start, end) to mirror [mirror_start, mirror_end).
                // Pieces are pushed in rising order on both sides, which the binary searches in
                // _to_paragraph and _to_mirror need. Text between pieces has the same length in
                // both.
                _pieces.push_back({at, end, mirror_start, _mirror.size()});
                at = end;
                if (at < n) {
                    status = U_ZERO_ERROR;
                    const qsizetype yes = unorm2_spanQuickCheckYes(normalizer, units + at, int32_t(n - at), &status);
                    if (U_FAILURE(status))
                        break;
                    _mirror.append(paragraph.sliced(at, yes));
                    at += yes;
                }
            }
            _haystack = _mirror;
        }
    }
    if (_fold_spaces && _haystack.contains(QChar::Nbsp)) {
        // When _haystack still views the paragraph, _mirror may hold an earlier paragraph, so the
        // paragraph is copied into it before the replacement.
        if (_haystack.data() != _mirror.constData())
            _mirror = _haystack.toString();
        _mirror.replace(QChar::Nbsp, QLatin1Char(' '));
        _haystack = _mirror;
    }
}

qsizetype CanonicalSearch::_to_paragraph(qsizetype at) const
{
    // With no pieces, offsets are the same in the mirror and the paragraph.
    if (_pieces.empty())
        return at;
    // The last piece that starts before `at` in the searched text.
    auto after = std::upper_bound(_pieces.begin(), _pieces.end(), at,
                                  [](qsizetype value, const Piece& piece) { return value <= piece.mirror_start; });
    if (after == _pieces.begin())
        return at;
    // Example: in "café" with a precomposed é, the piece is {3, 4, 3, 5}. Mirror offset 5 maps to
    // 5 - 5 + 4 = 4, offset 3 maps to 3 through the text before the piece, and offset 4 falls
    // inside the piece.
    const Piece& piece = *(after - 1);
    // An offset strictly inside a normalised piece has no place in the paragraph; the -1 makes
    // for_each_match reject the match.
    if (at < piece.mirror_end)
        return -1;
    return at - piece.mirror_end + piece.end;
}

qsizetype CanonicalSearch::_to_mirror(qsizetype at) const
{
    if (_pieces.empty())
        return at;
    auto after = std::upper_bound(_pieces.begin(), _pieces.end(), at,
                                  [](qsizetype value, const Piece& piece) { return value <= piece.start; });
    if (after == _pieces.begin())
        return at;
    const Piece& piece = *(after - 1);
    // A paragraph offset inside a piece maps to the piece's mirror start, so the search covers the
    // whole normalised stretch. With the example piece, offset 4 (its end) maps to 5.
    if (at < piece.end)
        return piece.mirror_start;
    return at - piece.end + piece.mirror_end;
}

bool CanonicalSearch::_on_cluster_edges(qsizetype start, qsizetype end)
{
    // The end must be a cluster boundary, or tail_start under Ends::ClustersOrSigns; otherwise a
    // match may not stop partway through a cluster.
    if (!_clusters.boundary(end) && !(_ends == Ends::ClustersOrSigns && _clusters.tail_start(end)))
        return false;
    return _clusters.boundary(start) || (_starts_with_mark && _clusters.tail_start(start));
}

void CanonicalSearch::for_each_match(QStringView paragraph, qsizetype from,
                                     const std::function<bool(const TextRange&)>& on_match,
                                     const std::function<bool(QStringView, const TextRange&)>& accept)
{
    // Nothing is searched for an empty needle, an empty paragraph, or a from at or past the
    // paragraph's end.
    if (_needle.isEmpty() || paragraph.isEmpty() || from >= paragraph.size())
        return;
    _prepare(paragraph);
    const qsizetype length = _needle.size();
    qsizetype at_mirror = _to_mirror(std::max<qsizetype>(from, 0));
    for (;;) {
        const qsizetype found = _haystack.indexOf(_needle, at_mirror, Qt::CaseInsensitive);
        if (found < 0)
            return;
        const qsizetype start = _to_paragraph(found);
        const qsizetype end = _to_paragraph(found + length);
        const TextRange range{start, end};
        // A start of -1, or one before from after _to_mirror moved back to a piece start, fails
        // start >= from.
        if (start >= from && end > start && _on_cluster_edges(start, end) && (!accept || accept(paragraph, range))) {
            // on_match returns false to end the search.
            if (!on_match(range))
                return;
            // After an accepted match the search resumes past it, so matches never overlap. A
            // rejected place moves on by only one unit, so a match overlapping it is still found.
            at_mirror = found + length;
        } else {
            at_mirror = found + 1;
        }
    }
}

std::optional<TextRange> CanonicalSearch::first_match(QStringView paragraph, qsizetype from)
{
    std::optional<TextRange> first;
    // The callback keeps the range and returns false, which stops at the first match.
    for_each_match(paragraph, from, [&first](const TextRange& range) {
        first = range;
        return false;
    });
    return first;
}

std::optional<TextRange> find_in_document(CanonicalSearch& search, const QTextDocument& document, int from)
{
    if (search.empty())
        return std::nullopt;
    // from is clamped to 0. The first block is searched from from's offset inside it and later
    // blocks from their start. Matches never span blocks, and block.position() turns them into
    // document positions.
    QTextBlock block = document.findBlock(std::max(from, 0));
    qsizetype offset = block.isValid() ? std::max(from, 0) - block.position() : 0;
    for (; block.isValid(); block = block.next(), offset = 0) {
        if (const std::optional<TextRange> found = search.first_match(block.text(), offset))
            return TextRange{block.position() + found->start, block.position() + found->end};
    }
    return std::nullopt;
}

} // namespace kavrel
