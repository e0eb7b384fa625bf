// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPlainTextEdit>
#include <QPoint>
#include <QTextCursor>

#include <optional>
#include <vector>

class QMenu;
class QNativeGestureEvent;
class QTimer;

namespace kavrel {

class LineNumberArea;
class SpacedPlainTextDocumentLayout;
class WordIndexOverlay;

// The writing surface of the main window: plain-text editing with a gutter of paragraph
// numbers, word wrap, a scroll bar that can hide itself, line spacing and side margins, a
// triple click and context-menu entries that search the web, and plain-text paste.
//
// What only the window can do, the editor asks for through its signals; with nothing connected
// every such gesture is harmless.
class CodeEditor : public QPlainTextEdit {
    Q_OBJECT

Q_SIGNALS:
    // A Google web search for `text`, already normalised and never empty: the triple click and
    // the "Search Google for" context-menu entry.
    void web_search_requested(const QString& text);
    // A Sorkuvai dictionary search for `text` (normalised, never empty): the "Search Sorkuvai
    // for" context-menu entry.
    void sorkuvai_search_requested(const QString& text);
    // One zoom step (+1 or -1) from Ctrl with a zoom key. The editor keeps the key press to
    // itself only while something is connected; otherwise the toolkit handles it like any key.
    void font_size_step_requested(int step);
    // Whole zoom steps (either sign, possibly several) from one Ctrl wheel, trackpad or pinch
    // event: the window makes them one font change.
    void zoom_steps_requested(int steps);
    // A navigation key (arrows, Home, End, Page Up, Page Down) was handled.
    void navigation_key_handled();
    // The editor lost the keyboard focus.
    void focus_lost();

public:
    explicit CodeEditor(QWidget* parent = nullptr);
    ~CodeEditor() override;

    // --- Text
    // The document's text with the user's own characters kept (a no-break space stays one);
    // only paragraph and line separators become line feeds. Every write of the document
    // takes its text from here.
    QString documentText() const;

    // As setPlainText with the concatenation of `pieces`, taking them in order and emptying each
    // once the document holds it, so the text is never there twice. One change of the document.
    void setPlainTextPieces(std::vector<QString>& pieces);
    // Appends `pieces` after the text in the same way, as one change without undo, leaving the
    // cursor and the modified state where they were.
    void appendPlainTextPieces(std::vector<QString>& pieces);

    // Inserts the clipboard's text as plain text at the cursor, replacing any selection;
    // nothing when the clipboard offers no text or an empty one.
    void paste_plain_text();

    // --- Wrap and scroll bar
    void setWordWrap(bool enabled);
    bool isWordWrap() const { return _wrap_enabled; }
    // The vertical scroll bar keeps its slot but only shows while the text moves.
    void setAutoHideScrollbar(bool enabled);
    bool isAutoHideScrollbar() const { return _auto_hide_scrollbar; }

    // --- Gutter
    // 0 while the gutter is hidden.
    int lineNumberAreaWidth() const;
    void setLineNumbersVisible(bool visible);
    bool isLineNumbersVisible() const { return _line_numbers_visible; }
    // Re-applies the viewport margins (which follow the gutter width); the argument is ignored.
    void updateLineNumberAreaWidth(int);
    // Keeps the gutter in step with an update request of the viewport.
    void updateLineNumberArea(const QRect& rect, int dy);
    void lineNumberAreaPaintEvent(QPaintEvent* event);
    // The baseline of `block`'s first line, in viewport coordinates: its paragraph number is
    // drawn on it (in the gutter, which starts the viewport's top margin higher). A block not
    // laid out yet counts from its top by the editor font's ascent.
    qreal paragraphNumberBaseline(const QTextBlock& block) const;

    // Sets the widget's and the document's font and re-applies line spacing and margins.
    // Every font change of the editor goes through here.
    void setFont(const QFont& font);

    // --- Line spacing and margins
    // Kept within 50..300 percent (no number gives 100).
    void setLineSpacingPercent(double percent);
    double lineSpacingPercent() const { return _line_spacing_percent; }
    // Side margins in percent of the window width; negative becomes 0.
    void setTextMarginPercent(int percent);
    int textMarginPercent() const { return _text_margin_percent; }
    // The side margin used on each side, in pixels.
    int _effective_text_margin_px() const;
    // The extra room at the top and bottom edges for spread lines, in pixels.
    int _line_spacing_edge_margin_px() const;
    // Places the viewport: gutter, side margins, overlay strip, edge room, document margin,
    // last-block room, and a bottom edge that shows a whole number of lines.
    void _apply_viewport_margins();
    // The line pitch that the viewport is snapped to: the grid's, on which every line stands.
    int _line_pitch_px() const;
    // How far below the viewport's top the grid of lines starts (0 up to the pitch).
    int _line_grid_phase_px() const;
    // The ascent and descent every line is given: the largest of the font's families, in
    // whole pixels.
    QPair<int, int> _line_metrics_px() const;

    // --- Word index overlay
    // While the overlay is shown the viewport keeps a clear strip of the top margin above the text.
    void setWordIndexVisible(bool visible);
    bool isWordIndexVisible() const { return _word_index_visible; }
    // Kept within 0..60 pixels.
    void setWordIndexTopMargin(int pixels);
    int wordIndexTopMargin() const { return _word_index_top_margin; }
    // The overlay's look (see WordIndexOverlay).
    void setWordIndexAdaptiveDensity(bool enabled);
    bool wordIndexAdaptiveDensity() const;
    void setWordIndexVisualOpacities(int backdrop_dark, int backdrop_light, int text, int halo_dark, int halo_light);
    void setWordIndexColorName(const QString& name);
    void setWordIndexAlignmentName(const QString& name);
    WordIndexOverlay* wordIndexOverlay() const { return _word_index_overlay; }

    // --- Searching
    static QString _normalize_search_text(const QString& text);
    // Normalise `text`; when not empty, ask for a web (or Sorkuvai) search of it.
    void _trigger_search(const QString& text);
    void _trigger_sorkuvai_search(const QString& text);
    // The context menu for a request at `pos` (viewport coordinates): the toolkit's standard
    // entries, with the search entries in front when there is something to search for.
    // The caller owns the menu.
    QMenu* _build_context_menu(const QPoint& pos);
    // The word under `cursor`'s position, selected on a copy; no selection when the position
    // has white space (or the paragraph's edge) on both sides.
    static QTextCursor _word_cursor(QTextCursor cursor);

    // --- Zoom by wheel, trackpad and pinch
    // Angle-delta units per step (one notch of a common mouse wheel).
    static constexpr double _WHEEL_STEP = 120.0;
    // Pixel-delta units per step (trackpads and smooth-scrolling devices).
    static constexpr double _PIXEL_STEP = 80.0;
    // A wheel pause longer than this starts a new gesture.
    static constexpr double _ZOOM_GESTURE_IDLE_S = 0.25;
    static constexpr double _PINCH_MAGNIFICATION_PER_STEP = 0.2;
    static constexpr int _PINCH_MAX_STEPS_PER_EVENT = 1;
    // A pinch silent for longer than this counts as over.
    static constexpr double _NATIVE_ZOOM_IDLE_S = 0.5;

    // Adds one Ctrl wheel event's vertical deltas to the accumulator and returns the whole
    // steps they complete. A non-zero pixel delta wins over the angle delta; the remainder is
    // kept (with its sign) until a pause, a reversal of direction or a wheel event without Ctrl.
    int _consume_zoom_steps(int angle_delta, int pixel_delta);
    void _reset_zoom_accumulator();
    // Whether a pinch is running; a pinch silent for too long is ended here.
    bool _native_pinch_in_progress();
    // Begin, zoom and end of a pinch; true when the event was one of them.
    bool _handle_native_gesture(QNativeGestureEvent* event);

    SpacedPlainTextDocumentLayout* spacingLayout() const { return _spacing_layout; }
    LineNumberArea* lineNumberAreaWidget() const { return lineNumberArea; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void _refresh_wrap_layout(bool force);
    void _apply_layout_spacing();
    void _set_viewport_margins(const QMargins& margins);
    // Sets the document margin without making it an edit of the text, while the document has
    // no undo history; with history the margin waits until the history is gone.
    void _set_document_margin(int margin);
    void _place_line_number_area();
    // How far below its block's top the first line's baseline lies.
    qreal _first_baseline_offset(const QTextBlock& block) const;
    void _flash_scrollbar();
    void _hide_scrollbar();
    void _reset_triple_click();
    void _handle_triple_click(const QPoint& pos);
    // A cursor selecting the word under `pos` (viewport coordinates); no selection when the
    // position lies in white space.
    QTextCursor _word_cursor_at(const QPoint& pos) const;

    // The word index overlay follows the viewport after every geometry change, the editor's
    // update requests, and the document's edits (as bursts that end 150 ms after the last edit).
    void _update_word_index_overlay();
    void _sync_word_index_overlay(const QRect& rect, int dy);
    void _on_document_contents_change(int position, int removed, int added);
    void _flush_overlay_update();

    // The overlay reads the block geometry that QPlainTextEdit keeps protected.
    friend class WordIndexOverlay;

    bool _wrap_enabled = true;
    bool _last_wrap_enabled = true;
    int _last_wrap_viewport_width = -1;
    bool _refreshing_wrap_layout = false;
    bool _line_numbers_visible = true;
    int _text_margin_percent = 0;
    double _line_spacing_percent = 100.0;
    bool _applying_margins = false;
    bool _word_index_visible = false;
    int _word_index_top_margin = 20;
    double _triple_click_deadline = 0.0;
    std::optional<QPoint> _triple_click_pos;
    // The word a triple click selected, put back after the toolkit has handled the release.
    std::optional<QTextCursor> _triple_click_selection;
    bool _auto_hide_scrollbar = false;

    double _zoom_accum_angle = 0.0;
    double _zoom_accum_pixels = 0.0;
    int _zoom_accum_sign = 0; // -1, +1, or 0 for no direction yet
    double _last_zoom_wheel_ts = 0.0;
    bool _native_zoom_active = false;
    double _native_zoom_accum = 0.0;
    double _last_native_zoom_ts = 0.0;

    LineNumberArea* lineNumberArea = nullptr;
    SpacedPlainTextDocumentLayout* _spacing_layout = nullptr;
    QTimer* _scrollbar_hide_timer = nullptr;
    WordIndexOverlay* _word_index_overlay = nullptr;
    QTimer* _overlay_dirty_timer = nullptr;
};

} // namespace kavrel
