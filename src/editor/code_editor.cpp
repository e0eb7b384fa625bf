// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/code_editor.h"

#include "documents/document_text.h"
#include "editor/editor_geometry.h"
#include "editor/line_number_area.h"
#include "editor/search_text.h"
#include "editor/spaced_plain_text_document_layout.h"
#include "editor/word_index_overlay.h"
#include "platform/monotonic_clock.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kavrel {

namespace {

constexpr int SCROLLBAR_HIDE_DELAY_MS = 1500;
constexpr int MAX_WORD_INDEX_TOP_MARGIN = 60;
constexpr int OVERLAY_EDIT_BURST_MS = 150;

bool is_navigation_key(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// +1 for the enlarging zoom keys, -1 for the shrinking ones, 0 for any other key. The keypad's
// plus and minus arrive as the same keys.
int zoom_step_for_key(int key)
{
    switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return 1;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return -1;
    default:
        return 0;
    }
}

// A menu entry's text shows "&" as a mnemonic marker unless it is doubled.
QString menu_text(const QString& label)
{
    return QString(label).replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

CodeEditor::CodeEditor(QWidget* parent) : QPlainTextEdit(parent)
{
    lineNumberArea = new LineNumberArea(this);

    // The document keeps the layout and deletes the toolkit's own one. The layout measures
    // text on the viewport, as the toolkit's layout did.
    _spacing_layout = new SpacedPlainTextDocumentLayout(document());
    _spacing_layout->setPaintDevice(viewport());
    document()->setDocumentLayout(_spacing_layout);
    _apply_layout_spacing();

    _scrollbar_hide_timer = new QTimer(this);
    _scrollbar_hide_timer->setObjectName(QStringLiteral("_scrollbar_hide_timer"));
    _scrollbar_hide_timer->setSingleShot(true);
    _scrollbar_hide_timer->setInterval(SCROLLBAR_HIDE_DELAY_MS);
    connect(_scrollbar_hide_timer, &QTimer::timeout, this, &CodeEditor::_hide_scrollbar);

    _word_index_overlay = new WordIndexOverlay(this);
    _overlay_dirty_timer = new QTimer(this);
    _overlay_dirty_timer->setObjectName(QStringLiteral("_overlay_dirty_timer"));
    _overlay_dirty_timer->setSingleShot(true);
    _overlay_dirty_timer->setInterval(OVERLAY_EDIT_BURST_MS);
    connect(_overlay_dirty_timer, &QTimer::timeout, this, &CodeEditor::_flush_overlay_update);

    // Where one signal feeds two slots, they run in the order connected here.
    connect(this, &QPlainTextEdit::blockCountChanged, this, &CodeEditor::updateLineNumberAreaWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &CodeEditor::updateLineNumberArea);
    connect(this, &QPlainTextEdit::updateRequest, this, &CodeEditor::_sync_word_index_overlay);
    connect(document(), &QTextDocument::contentsChange, this, &CodeEditor::_on_document_contents_change);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CodeEditor::_update_word_index_overlay);
    // Scrolled to another line, the grid may start at another height in the viewport.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CodeEditor::_apply_viewport_margins);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &CodeEditor::_update_word_index_overlay);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CodeEditor::_flash_scrollbar);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &CodeEditor::_flash_scrollbar);

    updateLineNumberAreaWidth(0);
    setWordWrap(true);
    _update_word_index_overlay();
    document()->setModified(false);
}

CodeEditor::~CodeEditor() = default;

// --- Text

QString CodeEditor::documentText() const
{
    return separators_to_line_feeds(document()->toRawText());
}

void CodeEditor::setPlainTextPieces(std::vector<QString>& pieces)
{
    // The toolkit's own reset first (undo history, formats, cursor), then the pieces.
    setPlainText(QString());
    appendPlainTextPieces(pieces);
    setTextCursor(QTextCursor(document()));
}

void CodeEditor::appendPlainTextPieces(std::vector<QString>& pieces)
{
    QTextDocument* doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    const bool modified = doc->isModified();
    doc->setUndoRedoEnabled(false);
    QTextCursor end(doc);
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    for (QString& piece : pieces) {
        end.insertText(piece);
        piece = QString();
    }
    end.endEditBlock();
    doc->setUndoRedoEnabled(undo);
    doc->setModified(modified);
}

void CodeEditor::paste_plain_text()
{
    if (isReadOnly())
        return;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasText())
        return;
    const QString text = data->text();
    if (text.isEmpty())
        return;
    insertPlainText(text);
}

void CodeEditor::insertFromMimeData(const QMimeData* source)
{
    if (source && (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) && source->hasText()) {
        const QString text = source->text();
        if (!text.isEmpty()) {
            insertPlainText(text);
            return;
        }
    }
    // The toolkit may read rich or Markdown clipboard formats before it falls back to text.
    QPlainTextEdit::insertFromMimeData(source);
}

// --- Wrap

void CodeEditor::setWordWrap(bool enabled)
{
    _wrap_enabled = enabled;
    _refresh_wrap_layout(true);
    _apply_viewport_margins();
    _update_word_index_overlay();
}

void CodeEditor::_refresh_wrap_layout(bool force)
{
    if (_refreshing_wrap_layout)
        return;
    const int width = viewport()->width();
    if (!force && width == _last_wrap_viewport_width && _wrap_enabled == _last_wrap_enabled)
        return;
    const bool only_width = !force && _wrap_enabled == _last_wrap_enabled;
    _last_wrap_viewport_width = width;
    _last_wrap_enabled = _wrap_enabled;
    // A new width alone has already made the toolkit lay every block out again at that width;
    // passing through "no wrap" once more would lay a long paragraph out twice over.
    if (only_width)
        return;
    _refreshing_wrap_layout = true;
    const auto done = qScopeGuard([this] { _refreshing_wrap_layout = false; });

    // Passing through "no wrap" makes the toolkit lay every block out again at the current width.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    if (_wrap_enabled) {
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}

// --- Self-hiding scroll bar

void CodeEditor::setAutoHideScrollbar(bool enabled)
{
    _auto_hide_scrollbar = enabled;
    QScrollBar* bar = verticalScrollBar();
    if (enabled) {
        // Always on keeps the bar's slot reserved, so the text width never changes when the
        // bar itself comes and goes.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        bar->hide();
    } else {
        _scrollbar_hide_timer->stop();
        bar->show();
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}

void CodeEditor::_flash_scrollbar()
{
    if (!_auto_hide_scrollbar)
        return;
    QScrollBar* bar = verticalScrollBar();
    if (bar->minimum() == bar->maximum())
        return;
    bar->show();
    _scrollbar_hide_timer->start();
}

void CodeEditor::_hide_scrollbar()
{
    if (_auto_hide_scrollbar)
        verticalScrollBar()->hide();
}

// --- Gutter

int CodeEditor::lineNumberAreaWidth() const
{
    if (!_line_numbers_visible)
        return 0;
    return gutter_width_px(blockCount(), fontMetrics().horizontalAdvance(QLatin1Char('9')));
}

void CodeEditor::setLineNumbersVisible(bool visible)
{
    _line_numbers_visible = visible;
    _apply_viewport_margins();
    viewport()->update();
    _update_word_index_overlay();
}

void CodeEditor::updateLineNumberAreaWidth(int)
{
    _apply_viewport_margins();
    _update_word_index_overlay();
}

void CodeEditor::updateLineNumberArea(const QRect& rect, int dy)
{
    if (dy != 0) {
        lineNumberArea->scroll(0, dy);
    } else {
        lineNumberArea->update(0, rect.y() + viewportMargins().top(), lineNumberArea->width(), rect.height());
    }
    if (rect.contains(viewport()->rect()))
        updateLineNumberAreaWidth(0);
}

void CodeEditor::_place_line_number_area()
{
    if (!_line_numbers_visible)
        return;
    const QRect contents = contentsRect();
    lineNumberArea->setGeometry(QRect(contents.left(), contents.top(), lineNumberAreaWidth(), contents.height()));
}

qreal CodeEditor::_first_baseline_offset(const QTextBlock& block) const
{
    // The first line can be taller than the editor font, for example where Tamil glyphs come
    // from a fallback font with a larger ascent: the number follows the line, not the font.
    const QTextLayout* layout = block.layout();
    if (layout && layout->lineCount() > 0) {
        const QTextLine first = layout->lineAt(0);
        return first.y() + first.ascent();
    }
    return QFontMetricsF(font()).ascent();
}

qreal CodeEditor::paragraphNumberBaseline(const QTextBlock& block) const
{
    return blockBoundingGeometry(block).translated(contentOffset()).top() + _first_baseline_offset(block);
}

void CodeEditor::lineNumberAreaPaintEvent(QPaintEvent* event)
{
    if (!_line_numbers_visible)
        return;
    const QRect damaged = event->rect();
    QPainter painter(lineNumberArea);
    painter.fillRect(damaged, palette().color(QPalette::AlternateBase));
    painter.setPen(palette().color(QPalette::Window).lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black));
    painter.setFont(font());

    // Block positions are taken on the viewport and moved down by its top margin; each number
    // stands on the baseline of its paragraph's first line, whatever lies above the text.
    const int top_margin = viewportMargins().top();
    const qreal number_right = lineNumberAreaWidth() - GUTTER_PADDING_PX;
    const QFontMetricsF metrics(font());
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber() + 1;
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top() + top_margin;
    qreal bottom = top + blockBoundingRect(block).height();
    while (block.isValid() && top <= damaged.bottom()) {
        if (block.isVisible() && bottom >= damaged.top()) {
            const QString text = QString::number(number);
            const QPointF baseline_start(number_right - metrics.horizontalAdvance(text),
                                         top + _first_baseline_offset(block));
            painter.drawText(baseline_start, text);
        }
        block = block.next();
        ++number;
        top = bottom;
        bottom = top + blockBoundingRect(block).height();
    }
}

void CodeEditor::resizeEvent(QResizeEvent* event)
{
    // Resizes of the viewport, which every margin change causes, arrive here as well.
    QPlainTextEdit::resizeEvent(event);
    _apply_viewport_margins();
    _place_line_number_area();
    _refresh_wrap_layout(false);
    _update_word_index_overlay();
}

// --- Font

void CodeEditor::setFont(const QFont& font)
{
    QPlainTextEdit::setFont(font);
    document()->setDefaultFont(font);
    _word_index_overlay->invalidate_cache();
    _apply_layout_spacing();
    _apply_viewport_margins();
    _update_word_index_overlay();
}

// --- Line spacing and margins

void CodeEditor::setLineSpacingPercent(double percent)
{
    _line_spacing_percent = clamp_line_spacing_percent(percent);
    _apply_layout_spacing();
    _apply_viewport_margins();
    _update_word_index_overlay();
}

QPair<int, int> CodeEditor::_line_metrics_px() const
{
    // Each family of the list on its own: the toolkit's metrics of a font are those of its
    // first family, while a Tamil line takes its height from the Tamil family.
    const QFont base = font();
    QStringList families = base.families();
    if (families.isEmpty())
        families = {base.family()};
    qreal ascent = QFontMetricsF(base).ascent();
    qreal descent = QFontMetricsF(base).descent();
    for (const QString& family : families) {
        QFont single = base;
        single.setFamilies({family});
        const QFontMetricsF metrics(single, viewport());
        ascent = std::max(ascent, metrics.ascent());
        descent = std::max(descent, metrics.descent());
    }
    return {static_cast<int>(std::ceil(ascent)), static_cast<int>(std::ceil(descent))};
}

void CodeEditor::_apply_layout_spacing()
{
    const auto [ascent, descent] = _line_metrics_px();
    _spacing_layout->setLineMetrics(ascent, descent);
    _spacing_layout->setLineSpacingMultiplier(_line_spacing_percent / 100.0);
}

void CodeEditor::setTextMarginPercent(int percent)
{
    _text_margin_percent = std::max(0, percent);
    _apply_viewport_margins();
    _refresh_wrap_layout(false);
    viewport()->update();
    _update_word_index_overlay();
}

int CodeEditor::_effective_text_margin_px() const
{
    const QWidget* top_level = window();
    return effective_text_margin_px(_text_margin_percent, top_level ? top_level->width() : 0, width(),
                                    contentsRect().width(), lineNumberAreaWidth());
}

int CodeEditor::_line_spacing_edge_margin_px() const
{
    const auto [ascent, descent] = _line_metrics_px();
    return line_spacing_edge_margin_px(_line_spacing_percent, ascent + descent);
}

int CodeEditor::_line_pitch_px() const
{
    if (const int pitch = _spacing_layout->linePitch(); pitch > 0)
        return pitch;
    return line_pitch_px(0.0, 0, fontMetrics().height());
}

int CodeEditor::_line_grid_phase_px() const
{
    // Every paragraph is a whole number of lines tall, so the top of the first visible one lies
    // on the grid, wherever the view is scrolled to (at the very top it is the document margin).
    const QTextBlock block = firstVisibleBlock();
    if (!block.isValid())
        return 0;
    const int top = static_cast<int>(std::lround(blockBoundingGeometry(block).translated(contentOffset()).top()));
    const int pitch = _line_pitch_px();
    return ((top % pitch) + pitch) % pitch;
}

void CodeEditor::_set_viewport_margins(const QMargins& margins)
{
    if (viewportMargins() != margins)
        setViewportMargins(margins);
}

void CodeEditor::_set_document_margin(int margin)
{
    // The toolkit records a margin change as a format change of the document: an undo step of
    // its own that marks the document modified, whose undo moves the caret, and which ends
    // any redo. The margin follows the font, not the text: it changes only while the document
    // has no history, and the step it leaves goes at once. Otherwise it waits, a few pixels
    // off, until the history is gone (another document, New) and the margins are applied.
    QTextDocument* doc = document();
    if (doc->isUndoAvailable() || doc->isRedoAvailable())
        return;
    const bool modified = doc->isModified();
    doc->setDocumentMargin(margin);
    doc->clearUndoRedoStacks();
    doc->setModified(modified);
}

void CodeEditor::_apply_viewport_margins()
{
    // Viewport resizes caused by the margin changes below come back through resizeEvent.
    if (_applying_margins)
        return;
    _applying_margins = true;
    const auto done = qScopeGuard([this] { _applying_margins = false; });

    const QFontMetrics metrics = fontMetrics();
    const int side = _effective_text_margin_px();
    const int edge = _line_spacing_edge_margin_px();
    const int left = lineNumberAreaWidth() + side;
    const int top = (_word_index_visible ? _word_index_top_margin : 0) + edge;

    const int document_margin = document_margin_px(metrics.height(), metrics.descent());
    if (std::abs(document()->documentMargin() - document_margin) >= 1.0)
        _set_document_margin(document_margin);
    _spacing_layout->setLastBlockExtra(last_block_extra_px(metrics.lineSpacing(), metrics.descent()));
    const int pitch = _line_pitch_px();

    // The viewport's height once the new top and bottom margins are in place, so that the
    // snapped margins can be set in one step instead of resizing the viewport twice.
    const QMargins current = viewportMargins();
    // The lines start below the top of the viewport by the grid's phase, so it is the height
    // under that start that holds whole lines; the bottom line is never cut by the fitting.
    // Condensed lines are closer than the font is tall: the last one's descent reaches below its
    // slot, and is kept in view too.
    const auto [ascent, descent] = _line_metrics_px();
    const int start = _line_grid_phase_px() + std::max(0, ascent + descent - pitch);
    const int unsnapped_height = viewport()->height() + current.top() + current.bottom() - top - edge;
    const int bottom = edge + viewport_snap_px(unsnapped_height - start, pitch);
    _set_viewport_margins(QMargins(left, top, side, bottom));
    // A scroll bar that came or went with the new margins changes the height: snap again.
    const int remainder = viewport_snap_px(viewport()->height() - start, pitch);
    if (remainder > 0)
        _set_viewport_margins(QMargins(left, top, side, bottom + remainder));

    lineNumberArea->setVisible(_line_numbers_visible);
    _place_line_number_area();
}

// --- Word index overlay

void CodeEditor::setWordIndexVisible(bool visible)
{
    _word_index_visible = visible;
    _apply_viewport_margins();
    if (visible) {
        _word_index_overlay->invalidate_cache();
        _word_index_overlay->show();
        _word_index_overlay->sync_with_viewport();
    } else {
        _overlay_dirty_timer->stop();
        _word_index_overlay->hide();
        viewport()->update();
    }
}

void CodeEditor::setWordIndexTopMargin(int pixels)
{
    const int value = std::clamp(pixels, 0, MAX_WORD_INDEX_TOP_MARGIN);
    if (value == _word_index_top_margin)
        return;
    _word_index_top_margin = value;
    _apply_viewport_margins();
    _update_word_index_overlay();
}

void CodeEditor::setWordIndexAdaptiveDensity(bool enabled)
{
    _word_index_overlay->setAdaptiveDensity(enabled);
}

bool CodeEditor::wordIndexAdaptiveDensity() const
{
    return _word_index_overlay->adaptiveDensity();
}

void CodeEditor::setWordIndexVisualOpacities(int backdrop_dark, int backdrop_light, int text, int halo_dark,
                                             int halo_light)
{
    _word_index_overlay->setVisualOpacities(backdrop_dark, backdrop_light, text, halo_dark, halo_light);
}

void CodeEditor::setWordIndexColorName(const QString& name)
{
    _word_index_overlay->setTextColorName(name);
}

void CodeEditor::setWordIndexAlignmentName(const QString& name)
{
    _word_index_overlay->setLabelAlignmentName(name);
}

void CodeEditor::_update_word_index_overlay()
{
    // Called from the constructor's first geometry changes too, before the overlay exists.
    if (_word_index_overlay)
        _word_index_overlay->sync_with_viewport();
}

void CodeEditor::_sync_word_index_overlay(const QRect& rect, int dy)
{
    _word_index_overlay->sync_with_viewport(rect, dy);
}

void CodeEditor::_on_document_contents_change(int, int, int)
{
    _word_index_overlay->begin_edit_burst();
    if (_word_index_visible)
        _overlay_dirty_timer->start();
}

void CodeEditor::_flush_overlay_update()
{
    _word_index_overlay->end_edit_burst();
}

// --- Searching

QString CodeEditor::_normalize_search_text(const QString& text)
{
    return normalize_search_text(text);
}

void CodeEditor::_trigger_search(const QString& text)
{
    const QString normalized = _normalize_search_text(text);
    if (normalized.isEmpty())
        return;
    Q_EMIT web_search_requested(normalized);
}

void CodeEditor::_trigger_sorkuvai_search(const QString& text)
{
    const QString normalized = _normalize_search_text(text);
    if (normalized.isEmpty())
        return;
    Q_EMIT sorkuvai_search_requested(normalized);
}

QMenu* CodeEditor::_build_context_menu(const QPoint& pos)
{
    // The standard menu wants document coordinates.
    QMenu* menu = createStandardContextMenu(pos - contentOffset().toPoint());

    QString text = _normalize_search_text(textCursor().selectedText());
    if (text.isEmpty())
        text = _normalize_search_text(_word_cursor_at(pos).selectedText());
    if (text.isEmpty())
        return menu;

    QList<QAction*> entries;
    if (is_single_word(text)) {
        auto* sorkuvai = new QAction(menu_text(sorkuvai_search_label(text)), menu);
        connect(sorkuvai, &QAction::triggered, this, [this, text] { _trigger_sorkuvai_search(text); });
        entries.append(sorkuvai);
    }
    auto* google = new QAction(menu_text(google_search_label(text)), menu);
    connect(google, &QAction::triggered, this, [this, text] { _trigger_search(text); });
    entries.append(google);

    const QList<QAction*> standard = menu->actions();
    if (standard.isEmpty()) {
        menu->addActions(entries);
    } else {
        QAction* first = standard.first();
        menu->insertActions(first, entries);
        menu->insertSeparator(first);
    }
    return menu;
}

void CodeEditor::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = _build_context_menu(event->pos());
    menu->exec(event->globalPos());
    menu->deleteLater();
}

// --- Triple click

void CodeEditor::_reset_triple_click()
{
    _triple_click_deadline = 0.0;
    _triple_click_pos.reset();
}

void CodeEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const double interval_s = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
        _triple_click_deadline = monotonic_seconds() + interval_s;
        _triple_click_pos = event->position().toPoint();
    } else {
        _reset_triple_click();
    }
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

void CodeEditor::mousePressEvent(QMouseEvent* event)
{
    _triple_click_selection.reset();
    const QPoint pos = event->position().toPoint();
    bool triple = false;
    if (event->button() == Qt::LeftButton && _triple_click_deadline > 0.0 && _triple_click_pos) {
        triple = monotonic_seconds() <= _triple_click_deadline
                 && (pos - *_triple_click_pos).manhattanLength() <= QApplication::startDragDistance();
    }
    _reset_triple_click();
    QPlainTextEdit::mousePressEvent(event);
    if (triple)
        _handle_triple_click(pos);
}

void CodeEditor::mouseReleaseEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    // A press inside the double click's selection may make the toolkit clear the selection
    // on release; the triple-clicked word stays selected all the same.
    if (_triple_click_selection) {
        setTextCursor(*_triple_click_selection);
        _triple_click_selection.reset();
    }
}

QTextCursor CodeEditor::_word_cursor_at(const QPoint& pos) const
{
    return _word_cursor(cursorForPosition(pos));
}

QTextCursor CodeEditor::_word_cursor(QTextCursor cursor)
{
    cursor.clearSelection();
    // The toolkit's word under a caret in white space is the word before it; a position with
    // white space (or the paragraph's edge) on both sides has no word under it.
    const QString text = cursor.block().text();
    const int offset = cursor.positionInBlock();
    const auto space_at = [&text](int i) { return i < 0 || i >= text.size() || text.at(i).isSpace(); };
    if (space_at(offset - 1) && space_at(offset))
        return cursor;
    cursor.select(QTextCursor::WordUnderCursor);
    return cursor;
}

void CodeEditor::_handle_triple_click(const QPoint& pos)
{
    const QTextCursor cursor = _word_cursor_at(pos);
    const QString text = _normalize_search_text(cursor.selectedText());
    if (text.isEmpty())
        return;
    // The word stays selected, replacing whatever the toolkit selected for this press.
    setTextCursor(cursor);
    _triple_click_selection = cursor;
    _trigger_search(text);
}

// --- Keys, wheel and focus

void CodeEditor::keyPressEvent(QKeyEvent* event)
{
    _reset_triple_click();
    if (event->modifiers() & Qt::ControlModifier) {
        const int step = zoom_step_for_key(event->key());
        // With nothing connected the key goes on to the toolkit, as any other key does.
        if (step != 0 && isSignalConnected(QMetaMethod::fromSignal(&CodeEditor::font_size_step_requested))) {
            Q_EMIT font_size_step_requested(step);
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
    if (is_navigation_key(event->key()))
        Q_EMIT navigation_key_handled();
}

void CodeEditor::wheelEvent(QWheelEvent* event)
{
    _reset_triple_click();
    if (!(event->modifiers() & Qt::ControlModifier)) {
        _reset_zoom_accumulator();
        QPlainTextEdit::wheelEvent(event);
        return;
    }
    // A Ctrl wheel event never scrolls, even when it completes no step; during a pinch the
    // pinch alone zooms.
    event->accept();
    if (_native_pinch_in_progress())
        return;
    const int steps = _consume_zoom_steps(event->angleDelta().y(), event->pixelDelta().y());
    if (steps != 0)
        Q_EMIT zoom_steps_requested(steps);
}

// --- Zoom ------------------------------------------------------------------------------------

int CodeEditor::_consume_zoom_steps(int angle_delta, int pixel_delta)
{
    const double now = monotonic_seconds();
    if (now - _last_zoom_wheel_ts > _ZOOM_GESTURE_IDLE_S)
        _reset_zoom_accumulator();
    _last_zoom_wheel_ts = now;

    // Trackpads report both deltas; the pixel one is the finer measure.
    const bool pixels = pixel_delta != 0;
    if (!pixels && angle_delta == 0)
        return 0;
    const double delta = pixels ? pixel_delta : angle_delta;
    const double step = pixels ? _PIXEL_STEP : _WHEEL_STEP;
    double& accum = pixels ? _zoom_accum_pixels : _zoom_accum_angle;
    double& other = pixels ? _zoom_accum_angle : _zoom_accum_pixels;

    // A reversal takes effect at once, without paying off the travel in the old direction.
    const int sign = delta > 0 ? 1 : -1;
    if (_zoom_accum_sign != 0 && _zoom_accum_sign != sign) {
        _zoom_accum_angle = 0.0;
        _zoom_accum_pixels = 0.0;
    }
    _zoom_accum_sign = sign;

    accum += delta;
    other = 0.0;
    const int steps = static_cast<int>(std::trunc(accum / step));
    accum -= steps * step;
    return steps;
}

void CodeEditor::_reset_zoom_accumulator()
{
    _zoom_accum_angle = 0.0;
    _zoom_accum_pixels = 0.0;
    _zoom_accum_sign = 0;
}

bool CodeEditor::_native_pinch_in_progress()
{
    if (!_native_zoom_active)
        return false;
    if (monotonic_seconds() - _last_native_zoom_ts > _NATIVE_ZOOM_IDLE_S) {
        _native_zoom_active = false;
        _native_zoom_accum = 0.0;
        return false;
    }
    return true;
}

bool CodeEditor::_handle_native_gesture(QNativeGestureEvent* event)
{
    switch (event->gestureType()) {
    case Qt::BeginNativeGesture:
        _native_zoom_active = true;
        _native_zoom_accum = 0.0;
        _last_native_zoom_ts = monotonic_seconds();
        return true;
    case Qt::EndNativeGesture:
        _native_zoom_active = false;
        _native_zoom_accum = 0.0;
        _last_native_zoom_ts = 0.0;
        return true;
    case Qt::ZoomNativeGesture: {
        _native_pinch_in_progress(); // ends a stale pinch before this one continues
        _native_zoom_active = true;
        _last_native_zoom_ts = monotonic_seconds();
        // The value is the change of magnification since the previous zoom event.
        const double value = event->value();
        if (value != 0.0 && _native_zoom_accum != 0.0 && (value > 0) != (_native_zoom_accum > 0))
            _native_zoom_accum = 0.0;
        _native_zoom_accum += value;
        // Sums of small magnifications land a hair below a whole step; they still count as one.
        const double ratio = _native_zoom_accum / _PINCH_MAGNIFICATION_PER_STEP;
        int steps = static_cast<int>(std::trunc(ratio + (ratio > 0 ? 1e-9 : -1e-9)));
        if (steps != 0) {
            steps = std::clamp(steps, -_PINCH_MAX_STEPS_PER_EVENT, _PINCH_MAX_STEPS_PER_EVENT);
            _native_zoom_accum -= steps * _PINCH_MAGNIFICATION_PER_STEP;
            Q_EMIT zoom_steps_requested(steps);
        }
        return true;
    }
    default:
        return false;
    }
}

bool CodeEditor::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture && _handle_native_gesture(static_cast<QNativeGestureEvent*>(event))) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

bool CodeEditor::viewportEvent(QEvent* event)
{
    // The pointer is over the viewport, so a pinch arrives there first.
    if (event->type() == QEvent::NativeGesture && _handle_native_gesture(static_cast<QNativeGestureEvent*>(event))) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::viewportEvent(event);
}

void CodeEditor::focusOutEvent(QFocusEvent* event)
{
    _reset_triple_click();
    QPlainTextEdit::focusOutEvent(event);
    Q_EMIT focus_lost();
}

} // namespace kavrel
