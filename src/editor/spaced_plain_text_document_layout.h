// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPlainTextDocumentLayout>

namespace kavrel {

// A plain-text layout that stands every visual line of a paragraph (the continuation lines of
// a wrapped paragraph too) at a fixed pitch: the natural height of the paragraph's first line
// times the multiplier. The lines themselves are moved, so the caret, selections, hit testing
// and painting all follow the spaced positions. It can also add room below the document's last
// paragraph.
class SpacedPlainTextDocumentLayout : public QPlainTextDocumentLayout {
    Q_OBJECT

public:
    explicit SpacedPlainTextDocumentLayout(QTextDocument* document);

    // Kept within 0.5..5.0. A change of 1e-9 or more lays the whole document out again once;
    // a smaller one does nothing.
    void setLineSpacingMultiplier(double multiplier);
    double lineSpacingMultiplier() const { return _line_spacing_mult; }

    // Pixels added below the last paragraph; negative becomes 0. A change re-measures only the
    // last paragraph.
    void setLastBlockExtra(int pixels);
    int lastBlockExtra() const { return _last_block_extra; }

    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // The height the block's lines take, without what the layout adds below the document's
    // last block (the document margin and the last-block extra). Lays the block out if needed.
    qreal blockLinesHeight(const QTextBlock& block) const;

private:
    QRectF _spaced_rect(const QTextBlock& block, bool with_end_room) const;
    bool _is_spaced() const;

    double _line_spacing_mult = 1.0;
    int _last_block_extra = 0;
};

} // namespace kavrel
