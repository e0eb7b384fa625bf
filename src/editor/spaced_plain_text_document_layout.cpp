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
    const bool spaced = _is_spaced() && layout && layout->lineCount() > 0 && layout->lineAt(0).height() > 0;
    if (!spaced) {
        if (!with_end_room && last && block.isVisible())
            rect.setHeight(std::max<qreal>(0, rect.height() - document()->documentMargin()));
        if (extra != 0)
            rect.setHeight(rect.height() + extra);
        return rect;
    }

    // Every line takes the pitch of the first, even where a later line is naturally taller;
    // the text sits at the top of its slot. Repeated on every call, because the base layout
    // puts lines back at their natural positions whenever it lays a block out anew.
    const qreal pitch = layout->lineAt(0).height() * _line_spacing_mult;
    const int line_count = layout->lineCount();
    for (int i = 0; i < line_count; ++i) {
        QTextLine line = layout->lineAt(i);
        const QPointF wanted(line.position().x(), i * pitch);
        if (line.position() != wanted)
            line.setPosition(wanted);
    }
    return QRectF(rect.topLeft(), QSizeF(rect.width(), line_count * pitch + extra));
}

} // namespace kavrel
