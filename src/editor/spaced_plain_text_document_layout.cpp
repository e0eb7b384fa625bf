// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/spaced_plain_text_document_layout.h"

#include "editor/editor_geometry.h"
#include "editor/line_breaks.h"

#include <QScopeGuard>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace kavrel {

namespace {

constexpr double SAME_MULTIPLIER = 1e-9;

bool is_last_block(const QTextBlock& block)
{
    return block.isValid() && !block.next().isValid();
}

} // namespace

SpacedPlainTextDocumentLayout::SpacedPlainTextDocumentLayout(QTextDocument* document)
    : QPlainTextDocumentLayout(document)
{
}

bool SpacedPlainTextDocumentLayout::_is_spaced() const
{
    return std::abs(_line_spacing_mult - 1.0) >= SAME_MULTIPLIER;
}

void SpacedPlainTextDocumentLayout::setLineSpacingMultiplier(double multiplier)
{
    const double value = clamp_line_spacing_multiplier(multiplier);
    if (std::abs(value - _line_spacing_mult) < SAME_MULTIPLIER)
        return;
    _line_spacing_mult = value;
    // Every block is measured anew on its next use.
    documentChanged(0, 0, document()->characterCount());
}

void SpacedPlainTextDocumentLayout::setLineMetrics(int ascent, int descent)
{
    ascent = std::max(0, ascent);
    descent = std::max(0, descent);
    if (ascent == _ascent && descent == _descent)
        return;
    _ascent = ascent;
    _descent = descent;
    documentChanged(0, 0, document()->characterCount());
}

int SpacedPlainTextDocumentLayout::linePitch() const
{
    if (_ascent + _descent <= 0)
        return 0;
    // Whole pixels, so that every baseline of the grid falls on a pixel row.
    return std::max(1, static_cast<int>(std::lround((_ascent + _descent) * _line_spacing_mult)));
}

void SpacedPlainTextDocumentLayout::setLastBlockExtra(int pixels)
{
    const int value = std::max(0, pixels);
    if (value == _last_block_extra)
        return;
    _last_block_extra = value;
    const QTextBlock last = document()->lastBlock();
    if (last.isValid())
        documentChanged(last.position(), 0, 0);
}

bool SpacedPlainTextDocumentLayout::wrapsAnywhere(const QTextBlock& block) const
{
    if (!block.isValid() || block.length() - 1 <= UNBROKEN_STRETCH_LIMIT)
        return false;
    if (document()->defaultTextOption().wrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere)
        return false;
    return has_unbroken_stretch_longer_than(block.text(), UNBROKEN_STRETCH_LIMIT);
}

template <typename LayOut>
void SpacedPlainTextDocumentLayout::_laying_out(const QTextBlock& block, LayOut&& lay_out) const
{
    // Without the cache the toolkit throws the shaped text away at the end of each layout, and
    // the paint, the caret's position and every blink that follow itemize and analyse the
    // whole paragraph again. What is kept is what a painted paragraph keeps anyway.
    if (block.isValid())
        block.layout()->setCacheEnabled(true);
    if (!wrapsAnywhere(block)) {
        lay_out();
        return;
    }
    // The base layout takes the wrap mode from the document's text option, so the option is
    // switched for the time of this paragraph's layout; the switch itself lays nothing out.
    auto* self = const_cast<SpacedPlainTextDocumentLayout*>(this);
    QTextDocument* doc = document();
    const QTextOption option = doc->defaultTextOption();
    QTextOption anywhere = option;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);
    self->_switching_wrap_mode = true;
    doc->setDefaultTextOption(anywhere);
    self->_switching_wrap_mode = false;
    const auto restore = qScopeGuard([&] {
        self->_switching_wrap_mode = true;
        doc->setDefaultTextOption(option);
        self->_switching_wrap_mode = false;
    });
    lay_out();
}

void SpacedPlainTextDocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    if (_switching_wrap_mode)
        return;
    QTextDocument* doc = document();
    // A change of the whole document's look (its text option, margin or line spacing) lays every
    // paragraph out anew on its next use; the base layout would lay a document of one paragraph
    // out at once, and a single line of megabytes once for every such change.
    if (from == 0 && charsRemoved == 0 && charsAdded == doc->characterCount() && doc->blockCount() == 1) {
        doc->firstBlock().clearLayout();
        Q_EMIT update(QRectF(0., -doc->documentMargin(), 1000000000., 1000000000.));
        return;
    }
    // An edit inside one paragraph makes the base layout lay that paragraph out at once.
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(std::max(0, from + charsRemoved + charsAdded - 1));
    if (first.isValid() && first == last) {
        _laying_out(first, [&] { QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded); });
        return;
    }
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
}

QRectF SpacedPlainTextDocumentLayout::blockBoundingRect(const QTextBlock& block) const
{
    return _spaced_rect(block, true);
}

qreal SpacedPlainTextDocumentLayout::blockLinesHeight(const QTextBlock& block) const
{
    return _spaced_rect(block, false).height();
}

QRectF SpacedPlainTextDocumentLayout::_spaced_rect(const QTextBlock& block, bool with_end_room) const
{
    // The base layout lays the block out at natural positions when it has no lines yet; its
    // rectangle of the last block includes the document margin below it.
    QRectF rect;
    if (block.isValid() && block.layout()->lineCount() == 0)
        _laying_out(block, [&] { rect = QPlainTextDocumentLayout::blockBoundingRect(block); });
    else
        rect = QPlainTextDocumentLayout::blockBoundingRect(block);
    const bool last = is_last_block(block);
    const int extra = (with_end_room && last && _last_block_extra > 0) ? _last_block_extra : 0;

    QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
    const int grid_pitch = linePitch();
    const bool has_lines = layout && layout->lineCount() > 0 && layout->lineAt(0).height() > 0;
    const bool spaced = has_lines && (grid_pitch > 0 || _is_spaced());
    if (!spaced) {
        if (!with_end_room && last && block.isVisible())
            rect.setHeight(std::max<qreal>(0, rect.height() - document()->documentMargin()));
        if (extra != 0)
            rect.setHeight(rect.height() + extra);
        return rect;
    }

    // Every line takes the same pitch, even where a line is naturally taller or shorter; the
    // text sits at the top of its slot. With the grid's metrics set, each line is moved so that
    // its baseline lies the grid's ascent below the slot's top: a line of Latin letters, whose
    // own ascent is smaller than that of a Tamil line, stands on the same baselines. Without
    // them every line takes the pitch of the first. Repeated on every call, because the base
    // layout puts lines back at their natural positions whenever it lays a block out anew.
    const int line_count = layout->lineCount();
    const qreal pitch = grid_pitch > 0 ? qreal(grid_pitch) : layout->lineAt(0).height() * _line_spacing_mult;
    const auto wanted_y = [&](const QTextLine& line) {
        const qreal slot_top = line.lineNumber() * pitch;
        return grid_pitch > 0 ? slot_top + _ascent - line.ascent() : slot_top;
    };
    // The base layout places all of a block's lines at once, so a block whose first, middle and
    // last lines stand where they belong was placed here before; a long paragraph then costs
    // three lines, not all of them, on each of the many calls that follow.
    const auto placed = [&](int i) {
        const QTextLine line = layout->lineAt(i);
        return line.position().y() == wanted_y(line);
    };
    if (!(placed(0) && placed(line_count / 2) && placed(line_count - 1))) {
        for (int i = 0; i < line_count; ++i) {
            QTextLine line = layout->lineAt(i);
            const QPointF wanted(line.position().x(), wanted_y(line));
            if (line.position() != wanted)
                line.setPosition(wanted);
        }
    }
    return QRectF(rect.topLeft(), QSizeF(rect.width(), line_count * pitch + extra));
}

} // namespace kavrel
