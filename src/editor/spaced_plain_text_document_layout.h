// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPlainTextDocumentLayout>

namespace kavrel {

// A plain-text layout that stands every visual line of every paragraph (the continuation lines
// of a wrapped paragraph too) on one grid: the pitch is the line height of the document's font
// (its whole family list: the larger ascent plus the larger descent of the families) times the
// multiplier, and every line's baseline lies the same distance below the top of its slot,
// whichever of the families its glyphs come from. The lines themselves are moved, so the caret,
// selections, hit testing and painting all follow the spaced positions. It can also add room
// below the document's last paragraph.
//
// Two things keep long paragraphs cheap. A paragraph with an over-long stretch that has no break
// between words is wrapped anywhere (between letter clusters, never inside one) instead of at
// word boundaries: the toolkit's word-boundary wrapping measures such a stretch again for every
// line it makes, so a megabyte without a space takes hours. And every paragraph keeps its shaped
// text from its layout to the paint, the caret's position and the caret's blinking that follow,
// instead of the toolkit dropping it and analysing the whole paragraph again for them.
class SpacedPlainTextDocumentLayout : public QPlainTextDocumentLayout {
    Q_OBJECT

public:
    // A stretch of more code units than this without a break between words makes its paragraph
    // wrap anywhere. No word is that long; the wrapping of ordinary paragraphs never changes.
    static constexpr qsizetype UNBROKEN_STRETCH_LIMIT = 2000;

    explicit SpacedPlainTextDocumentLayout(QTextDocument* document);

    // Kept within 0.5..5.0. A change of 1e-9 or more lays the whole document out again once;
    // a smaller one does nothing.
    void setLineSpacingMultiplier(double multiplier);
    double lineSpacingMultiplier() const { return _line_spacing_mult; }

    // The ascent and descent, in whole pixels, that every line is given: the largest of the
    // font's families. A change lays the whole document out again once. Until they are set
    // (both 0) a paragraph takes its pitch from its first line.
    void setLineMetrics(int ascent, int descent);
    // The distance between consecutive baselines, in whole pixels (at least 1); 0 while no line
    // metrics are set.
    int linePitch() const;
    // How far below the top of its slot every line's baseline lies.
    int baselineOffset() const { return _ascent; }

    // Pixels added below the last paragraph; negative becomes 0. A change re-measures only the
    // last paragraph.
    void setLastBlockExtra(int pixels);
    int lastBlockExtra() const { return _last_block_extra; }

    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // The height the block's lines take, without what the layout adds below the document's
    // last block (the document margin and the last-block extra). Lays the block out if needed.
    qreal blockLinesHeight(const QTextBlock& block) const;

    // Whether `block` is wrapped anywhere rather than at word boundaries: the document wraps at
    // word boundaries and the paragraph has an unbroken stretch over UNBROKEN_STRETCH_LIMIT.
    bool wrapsAnywhere(const QTextBlock& block) const;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // Runs `lay_out`, which may lay `block` out through the base layout, with the block's own
    // wrap mode and with its shaped text kept afterwards.
    template <typename LayOut>
    void _laying_out(const QTextBlock& block, LayOut&& lay_out) const;

    QRectF _spaced_rect(const QTextBlock& block, bool with_end_room) const;
    bool _is_spaced() const;

    double _line_spacing_mult = 1.0;
    int _last_block_extra = 0;
    int _ascent = 0;
    int _descent = 0;
    // Set while the document's text option is switched for one paragraph's layout: the change
    // of option is no change of the document.
    bool _switching_wrap_mode = false;
};

} // namespace kavrel
