// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/clickable_label.h"
#include "editor/editor_geometry.h"
#include "editor/line_number_area.h"
#include "settings/line_spacing.h"
#include "editor/spaced_plain_text_document_layout.h"
#include "editor_test_support.h"
#include "support/ink_rows.h"
#include "platform/monotonic_clock.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QWheelEvent>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// Centre of the character at `position`, in viewport coordinates.
QPoint point_at(CodeEditor& editor, int position)
{
    // The caret rectangle before `position` and the one before the next character give the
    // character's left and right edges; halving their sum picks the middle column, e.g. left edges
    // 10 and 18 give x = 14, while y is the middle of the caret's line.
    QTextCursor cursor(editor.document());
    cursor.setPosition(position);
    const QRect caret = editor.cursorRect(cursor);
    cursor.setPosition(position + 1);
    const QRect next = editor.cursorRect(cursor);
    return QPoint((caret.left() + next.left()) / 2, caret.center().y());
}

void send_mouse(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
{
    // A release reports no buttons still held, while a press or double click reports the button it
    // carries, matching what a real mouse sends.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Replays the order in which Qt delivers a double click: press, release, double-click event,
// release, so the editor sees the same sequence as from a real mouse.
void double_click(QWidget* target, const QPoint& pos)
{
    send_mouse(target, QEvent::MouseButtonPress, pos);
    send_mouse(target, QEvent::MouseButtonRelease, pos);
    send_mouse(target, QEvent::MouseButtonDblClick, pos);
    send_mouse(target, QEvent::MouseButtonRelease, pos);
}

// A single press and release at `pos` with the left button, used as the third click after
// double_click.
void click(QWidget* target, const QPoint& pos)
{
    send_mouse(target, QEvent::MouseButtonPress, pos);
    send_mouse(target, QEvent::MouseButtonRelease, pos);
}

void set_clipboard(QMimeData* data)
{
    // The clipboard takes ownership of `data`, so callers create it with new and never delete it.
    QGuiApplication::clipboard()->setMimeData(data);
}

QStringList action_texts(const QMenu& menu)
{
    // Separators are written as "|" so expected menus can be spelled out as plain string lists,
    // with the separator's place checked along with the entries.
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts.append(action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

// The first argument of every emission a spy recorded, in order.
template <typename T> QList<T> emitted(const QSignalSpy& spy)
{
    // Converts each recorded first argument to `T` with QVariant::value, so a spy on a QString or
    // int signal compares directly against a QList.
    QList<T> values;
    for (const QList<QVariant>& arguments : spy)
        values.append(arguments.at(0).value<T>());
    return values;
}

// Sends one press of `key` as a keyboard would (with its text); whether a widget accepted it.
bool press_accepted(QWidget& target, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Only these four keys carry text; any other key is sent with an empty text, as for a
    // non-printing key.
    const QString text = key == Qt::Key_Plus ? QStringLiteral("+")
        : key == Qt::Key_Minus               ? QStringLiteral("-")
        : key == Qt::Key_Equal               ? QStringLiteral("=")
        : key == Qt::Key_Underscore          ? QStringLiteral("_")
                                             : QString();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&target, &press);
    // A key event starts out accepted and a handler that does not use the key calls ignore(), so
    // the flag after sending tells whether the widget took the press.
    return press.isAccepted();
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills a table whose rows the
// slot of the same name reads through QFETCH, and cleanup runs after every test.
class TestCodeEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Emptying the clipboard after each test keeps one test's mime data from reaching a later
    // paste test.
    void cleanup() { QGuiApplication::clipboard()->clear(); }

    // --- Gutter

    void gutter_width_follows_the_paragraph_count()
    {
        ShownEditor shown;
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        // The gutter's width is expected to be 6 pixels plus one digit width per digit of the
        // largest paragraph number; with a 9 of 8 pixels, two digits give 22 pixels.
        const int digit = QFontMetrics(editor_test_font()).horizontalAdvance(QLatin1Char('9'));
        const int contents_left = editor.contentsRect().left();

        // Even a one-paragraph document reserves room for two digits, and the viewport starts
        // right after the gutter.
        QCOMPARE(editor.lineNumberAreaWidth(), 6 + 2 * digit);
        QCOMPARE(editor.viewport()->geometry().left(), contents_left + 6 + 2 * digit);

        QStringList paragraphs;
        for (int i = 1; i <= 99; ++i)
            paragraphs.append(QString::number(i));
        // Ninety-nine paragraphs still fit in two digits, so the width must not change yet.
        editor.setPlainText(paragraphs.join(QLatin1Char('\n')));
        QCOMPARE(editor.blockCount(), 99);
        QCOMPARE(editor.lineNumberAreaWidth(), 6 + 2 * digit);

        editor.moveCursor(QTextCursor::End);
        // Return at the end adds the 100th paragraph, the first three-digit number, and the gutter
        // and viewport must widen by exactly one digit.
        QTest::keyClick(&editor, Qt::Key_Return);
        QCOMPARE(editor.blockCount(), 100);
        QCOMPARE(editor.lineNumberAreaWidth(), 6 + 3 * digit);
        QCOMPARE(editor.viewport()->geometry().left(), contents_left + 6 + 3 * digit);
        // The gutter fills the left strip of the contents rectangle from its top to its bottom.
        QCOMPARE(editor.lineNumberAreaWidget()->geometry(),
                 QRect(contents_left, editor.contentsRect().top(), 6 + 3 * digit, editor.contentsRect().height()));

        // Hiding the numbers must give their width back: zero width, a hidden gutter widget and
        // the viewport at the contents' left edge.
        editor.setLineNumbersVisible(false);
        QCOMPARE(editor.lineNumberAreaWidth(), 0);
        QVERIFY(editor.lineNumberAreaWidget()->isHidden());
        QCOMPARE(editor.viewport()->geometry().left(), contents_left);

        // Showing them again restores the three-digit width for the current 100 paragraphs.
        editor.setLineNumbersVisible(true);
        QVERIFY(editor.lineNumberAreaWidget()->isVisible());
        QCOMPARE(editor.viewport()->geometry().left(), contents_left + 6 + 3 * digit);
    }

    void gutter_numbers_stand_level_with_their_paragraphs_data()
    {
        // Each row pairs a spacing percent with whether the 20 pixel strip above the text is
        // shown, since both move where lines start.
        QTest::addColumn<double>("spacing");
        QTest::addColumn<bool>("overlay_strip");
        QTest::newRow("single spacing") << 100.0 << false;
        QTest::newRow("20 px overlay strip") << 100.0 << true;
        QTest::newRow("double spacing") << 200.0 << false;
        QTest::newRow("double spacing and overlay strip") << 200.0 << true;
    }
    void gutter_numbers_stand_level_with_their_paragraphs()
    {
        QFETCH(double, spacing);
        QFETCH(bool, overlay_strip);
        ShownEditor shown(QSize(420, 700));
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        // The repeated paragraph wraps into several lines, so the gutter must number paragraphs,
        // not visual lines.
        const QString wrapped = paragraph_of_lines(editor, 3);
        editor.setPlainText(wrapped + QStringLiteral("\nshort\n") + wrapped);
        editor.setLineSpacingPercent(spacing);
        editor.setWordIndexVisible(overlay_strip);
        // The viewport's top margin is the strip (20 pixels when shown) plus the edge margin that
        // the line spacing adds.
        QCOMPARE(editor.viewportMargins().top(),
                 (overlay_strip ? 20 : 0) + editor._line_spacing_edge_margin_px());

        // ink_rows yields each vertical run of rows holding ink in the grabbed gutter, as first
        // and last row; three runs mean three numbers.
        const QImage gutter = editor.lineNumberAreaWidget()->grab().toImage();
        const QList<QPair<int, int>> runs = ink_rows(gutter);
        QCOMPARE(runs.size(), 3); // one number per paragraph, none for continuation lines

        // The viewport's top in gutter coordinates.
        const int offset = editor.viewport()->geometry().top() - editor.lineNumberAreaWidget()->geometry().top();
        // Each number's ink must fall inside the band one font line tall that starts at its
        // paragraph's top, so a number drawn against a continuation line or between lines fails.
        const int band_height = QFontMetrics(editor_test_font()).height();
        QTextBlock block = editor.document()->firstBlock();
        for (const auto& run : runs) {
            // viewportGeometry gives the paragraph's top in viewport coordinates and the offset
            // moves it into gutter coordinates; e.g. offset 20, top 0 and band 17 require ink
            // within rows 20 to 36.
            const int band_top = offset + static_cast<int>(editor.viewportGeometry(block).top());
            QVERIFY2(run.first >= band_top && run.second < band_top + band_height,
                     qPrintable(QStringLiteral("block %1: ink %2..%3, first line %4..%5")
                                    .arg(block.blockNumber() + 1)
                                    .arg(run.first)
                                    .arg(run.second)
                                    .arg(band_top)
                                    .arg(band_top + band_height - 1)));
            // Runs come top to bottom, so stepping to the next block keeps each run paired with
            // its own paragraph.
            block = block.next();
        }
    }

    void gutter_number_sits_on_the_first_line_baseline_data()
    {
        // Each row sets the text, spacing percent, font pixel size, side margin percent and
        // whether the strip is shown.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("pixel_size");
        QTest::addColumn<int>("margin");
        QTest::addColumn<bool>("overlay_strip");
        // Tamil glyphs come from a fallback font whose ascent exceeds the editor font's, and
        // some reach below the baseline; the digits "42" in each line stand exactly on it.
        const QString tamil = QStringLiteral("\u0b85\u0bae\u0bcd\u0bae\u0bbe");
        // The three texts put the digits after Tamil, between English words, and after a mix, so
        // both the editor font's and the fallback font's metrics are tried.
        const std::pair<const char*, QString> texts[] = {
            {"Tamil", tamil + QStringLiteral(" 42 ") + tamil},
            {"English", QStringLiteral("Kavrel 42 writes")},
            {"mixed", QStringLiteral("Kavrel ") + tamil + QStringLiteral(" 42")},
        };
        for (const auto& [kind, text] : texts) {
            // Every line spacing preset is tried at 15 pixels; larger fonts come with double and
            // triple spacing, and one row adds a 20% margin and the strip.
            for (const LineSpacingPreset& preset : LINE_SPACING_PRESETS)
                QTest::addRow("%s, %s, 15 px", kind, preset.key) << text << preset.percent << 15 << 0 << false;
            QTest::addRow("%s, double, 28 px", kind) << text << 200 << 28 << 0 << false;
            QTest::addRow("%s, triple, 40 px", kind) << text << 300 << 40 << 0 << false;
            // addRow takes a printf-style format, so "%%" prints one percent sign in the row's
            // name.
            QTest::addRow("%s, 1.5 lines, 20%% margin, overlay strip", kind) << text << 150 << 15 << 20 << true;
        }
    }
    void gutter_number_sits_on_the_first_line_baseline()
    {
        QFETCH(QString, text);
        QFETCH(int, percent);
        QFETCH(int, pixel_size);
        QFETCH(int, margin);
        QFETCH(bool, overlay_strip);
        ShownEditor shown(QSize(700, 700));
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        // A named font is set so the digits and Latin letters come from it while the Tamil letters
        // come from a fallback font.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(pixel_size);
        editor.setFont(font);
        editor.setLineSpacingPercent(percent);
        editor.setTextMarginPercent(margin);
        editor.setWordIndexVisible(overlay_strip);
        // One paragraph (a condensed next line would reach into this one) and no caret drawn.
        editor.setPlainText(text);
        editor.setCursorWidth(0);

        const QTextBlock block = editor.document()->firstBlock();
        const QTextLine line = block.layout()->lineAt(0);
        // The caret rectangle in viewport coordinates before the character at `position`, read
        // from a fresh cursor so the editor's own cursor is left as it is.
        const auto caret_at = [&](int position) {
            QTextCursor cursor(editor.document());
            cursor.setPosition(position);
            return editor.cursorRect(cursor);
        };
        const QRect caret = caret_at(block.position());
        // The caret's rectangle is whole pixels.
        QVERIFY(std::abs(editor.paragraphNumberBaseline(block) - (caret.top() + line.ascent())) < 1.0);

        // What is drawn: the number's ink and the ink of the digits in the line end on one row.
        const QImage image = editor.grab().toImage();
        const QRect viewport = editor.viewport()->geometry();
        const int digits = static_cast<int>(text.indexOf(QStringLiteral("42")));
        // The caret's top is in viewport coordinates; adding the viewport's top places the line in
        // the grabbed image.
        const int line_top = viewport.top() + caret.top();
        const int line_bottom = line_top + static_cast<int>(line.height());
        // Only the first line's rows are searched, so ink of other lines cannot be taken for the
        // number's or the digits'; a negative result means no ink was found.
        const auto lowest_ink = [&](int left, int right) {
            return lowest_ink_row(image, QRect(QPoint(left, line_top), QPoint(right, line_bottom)));
        };
        const QRect gutter = editor.lineNumberAreaWidget()->geometry();
        const int number_ink = lowest_ink(gutter.left(), gutter.right());
        // The column range runs from the caret before the 4 up to one pixel before the caret after
        // the 2, covering just the two digits.
        const int digits_ink = lowest_ink(viewport.left() + caret_at(digits).left(),
                                          viewport.left() + caret_at(digits + 2).left() - 1);
        QVERIFY2(number_ink >= 0 && digits_ink >= 0,
                 qPrintable(QStringLiteral("no ink in rows %1..%2").arg(line_top).arg(line_bottom)));
        // The lowest ink rows of the number and of the digits, both of which stand on the
        // baseline, may differ by at most one row.
        QVERIFY2(std::abs(number_ink - digits_ink) <= 1,
                 qPrintable(QStringLiteral("the number's ink ends at row %1, the line's digits' at %2")
                                .arg(number_ink)
                                .arg(digits_ink)));
    }

    // --- Wrap and scroll bar

    void word_wrap_decides_the_horizontal_scroll_bar()
    {
        ShownEditor shown(QSize(300, 200));
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        // Two 40-character words with one space let a 300 pixel editor wrap only at the space,
        // giving more than one line while wrapping.
        editor.setPlainText(QString(40, QLatin1Char('x')) + QStringLiteral(" ") + QString(40, QLatin1Char('y')));
        QVERIFY(editor.isWordWrap());
        // While words wrap, nothing is ever wider than the viewport, so the horizontal bar stays
        // off.
        QCOMPARE(editor.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(editor.document()->firstBlock().layout()->lineCount() > 1);

        editor.setWordWrap(false);
        QVERIFY(!editor.isWordWrap());
        QCOMPARE(editor.lineWrapMode(), QPlainTextEdit::NoWrap);
        // QTRY lets the event loop run until the relayout has shown the bar; turning wrapping off
        // leaves the long paragraph on one line.
        QTRY_VERIFY(editor.horizontalScrollBar()->isVisible());
        QCOMPARE(editor.document()->firstBlock().layout()->lineCount(), 1);

        editor.setWordWrap(true);
        QCOMPARE(editor.lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QTRY_VERIFY(!editor.horizontalScrollBar()->isVisible());
    }

    void auto_hide_scroll_bar_flashes_while_the_text_moves()
    {
        ShownEditor shown(QSize(400, 200));
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        QScrollBar* bar = editor.verticalScrollBar();
        // The timer is found by object name, so renaming it inside the editor breaks this test.
        auto* timer = editor.findChild<QTimer*>(QStringLiteral("_scrollbar_hide_timer"));
        QVERIFY(timer);
        // The bar hides 1.5 seconds after the last movement, once per start.
        QCOMPARE(timer->interval(), 1500);
        QVERIFY(timer->isSingleShot());

        editor.setAutoHideScrollbar(true);
        QVERIFY(editor.isAutoHideScrollbar());
        // Auto-hide keeps the policy at always-on, so the bar's slot stays reserved and the text
        // width never changes as the bar appears and disappears; only the bar widget is hidden.
        QCOMPARE(editor.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(bar->isHidden());

        // A document shorter than the viewport never shows the bar.
        QTest::keyClicks(&editor, QStringLiteral("short"));
        QTest::keyClick(&editor, Qt::Key_Return);
        QVERIFY(bar->isHidden());
        QVERIFY(!timer->isActive());

        QStringList lines;
        for (int i = 0; i < 200; ++i)
            lines.append(QStringLiteral("line %1").arg(i));
        editor.setPlainText(lines.join(QLatin1Char('\n')));
        QTRY_VERIFY(bar->maximum() > 0);
        const int text_width = editor.viewport()->width();
        // Moving the bar shows it and starts the hide timer without changing the text width.
        bar->setValue(20);
        QVERIFY(!bar->isHidden());
        QVERIFY(timer->isActive());
        QCOMPARE(editor.viewport()->width(), text_width); // the slot stays reserved

        // A 10 millisecond interval lets QTRY see the bar hide without waiting 1.5 seconds; the
        // second move restarts the timer with that interval.
        timer->setInterval(10);
        bar->setValue(25); // restarts the timer
        QTRY_VERIFY(bar->isHidden());
        QCOMPARE(editor.viewport()->width(), text_width);

        // Turning auto-hide off shows the bar for good, returns to the as-needed policy, and
        // scrolling no longer starts the timer.
        editor.setAutoHideScrollbar(false);
        QVERIFY(!bar->isHidden());
        QCOMPARE(editor.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        bar->setValue(30);
        QVERIFY(!timer->isActive());
    }

    // --- Text

    void document_text_keeps_the_users_characters()
    {
        CodeEditor editor;
        // The text mixes a no-break space (U+00A0), a line separator (U+2028) and a newline.
        const QString typed = QStringLiteral("a") + QChar(0x00A0) + QStringLiteral("b") + QChar(QChar::LineSeparator)
                              + QStringLiteral("c\nd");
        editor.setPlainText(typed);
        // documentText keeps the no-break space but writes the line separator as "\n"; "a",
        // U+00A0, "b", U+2028, "c\nd" comes back as "a", U+00A0, "b\nc\nd".
        QCOMPARE(editor.documentText(), QStringLiteral("a") + QChar(0x00A0) + QStringLiteral("b\nc\nd"));
        // The toolkit's own export would have replaced the no-break space.
        QVERIFY(!editor.toPlainText().contains(QChar(0x00A0)));
        // Loading text with setPlainText leaves the document unmodified.
        QVERIFY(!editor.document()->isModified());
    }

    // --- Margins and the viewport

    void side_margins_follow_the_window_width()
    {
        ShownEditor shown(QSize(1000, 300));
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        // At 25% of a 1000 pixel window each side gets 250 pixels; the left margin adds the
        // gutter's width on top.
        editor.setTextMarginPercent(25);
        QCOMPARE(editor.textMarginPercent(), 25);
        QCOMPARE(editor._effective_text_margin_px(), 250);
        QCOMPARE(editor.viewportMargins().left(), editor.lineNumberAreaWidth() + 250);
        QCOMPARE(editor.viewportMargins().right(), 250);

        // Inside a wider window the request follows the window; the text keeps 320 pixels.
        QWidget window;
        window.resize(1000, 300);
        ProbeEditor inner;
        inner.setParent(&window);
        inner.setFont(editor_test_font());
        inner.setGeometry(0, 0, 700, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        inner.setTextMarginPercent(25);
        const int available = inner.contentsRect().width() - inner.lineNumberAreaWidth();
        QCOMPARE(inner._effective_text_margin_px(), (available - 320) / 2);
        QCOMPARE(inner.viewportMargins().right(), (available - 320) / 2);

        // A negative percent is stored as 0 and removes the right margin.
        inner.setTextMarginPercent(-5);
        QCOMPARE(inner.textMarginPercent(), 0);
        QCOMPARE(inner.viewportMargins().right(), 0);
    }

    // The height under the grid's start that the viewport keeps: whole lines from the first
    // line's top (condensed lines reach a little below their slots).
    static int lines_height(ProbeEditor& editor)
    {
        // With condensed spacing the first line's glyphs reach past its slot; e.g. ascent plus
        // descent of 20 at a 15 pixel pitch leaves 5 pixels that are not counted as room for
        // lines.
        const auto [ascent, descent] = editor._line_metrics_px();
        const int pitch = editor._line_pitch_px();
        return editor.viewport()->height() - editor._line_grid_phase_px() - std::max(0, ascent + descent - pitch);
    }

    void viewport_shows_whole_lines_data()
    {
        QTest::addColumn<double>("spacing");
        QTest::addColumn<int>("height");
        // The heights 300, 313 and 351 fall at different points of each pitch, so leftover pixels
        // must be taken up by the margin at each spacing.
        for (double spacing : {75.0, 100.0, 150.0, 200.0, 300.0}) {
            for (int height : {300, 313, 351}) {
                QTest::addRow("%d%% at %d px", static_cast<int>(spacing), height) << spacing << height;
            }
        }
    }
    void viewport_shows_whole_lines()
    {
        QFETCH(double, spacing);
        QFETCH(int, height);
        ShownEditor shown(QSize(420, height));
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        editor.setPlainText(paragraph_of_lines(editor, 2) + QStringLiteral("\nsecond\nthird"));
        editor.setLineSpacingPercent(spacing);

        const auto [ascent, descent] = editor._line_metrics_px();
        // The pitch is the rounded ascent plus descent times the spacing; e.g. 20 pixels at 150%
        // give 30, at 75% give 15.
        const int pitch = static_cast<int>(std::lround((ascent + descent) * spacing / 100.0));
        QCOMPARE(editor._line_pitch_px(), pitch);
        // The usable height is a whole number of pitches, so no line is cut at the bottom.
        QCOMPARE(lines_height(editor) % pitch, 0);

        // The top margin is exactly the spacing's edge margin; the bottom keeps at least that edge
        // and takes up less than one extra pitch of leftover height.
        const int edge = line_spacing_edge_margin_px(spacing, ascent + descent);
        QCOMPARE(editor.viewportMargins().top(), edge);
        QVERIFY(editor.viewportMargins().bottom() >= edge);
        QVERIFY(editor.viewportMargins().bottom() < edge + pitch);

        // Growing by 7 pixels moves the height off the grid; QTRY waits for the resize to be
        // handled and the margins recomputed.
        editor.resize(420, height + 7);
        QTRY_COMPARE(lines_height(editor) % pitch, 0);
    }

    void pitch_of_a_lone_paragraph_leaves_out_the_end_room()
    {
        ShownEditor shown;
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        // An empty document is one paragraph that is also the last one.
        const auto [ascent, descent] = editor._line_metrics_px();
        // In an empty document the one paragraph is also the last, and its pitch is plain ascent
        // plus descent, doubled at 200%.
        QCOMPARE(editor._line_pitch_px(), ascent + descent);
        editor.setLineSpacingPercent(200);
        QCOMPARE(editor._line_pitch_px(), 2 * (ascent + descent));
        QCOMPARE(lines_height(editor) % editor._line_pitch_px(), 0);
    }

    void font_change_reapplies_spacing_and_margins()
    {
        ShownEditor shown;
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        editor.setLineSpacingPercent(150);
        QFont large = editor_test_font();
        large.setPixelSize(30);
        editor.setFont(large);
        // setFont also becomes the document's default font, so new text uses it.
        QCOMPARE(editor.document()->defaultFont(), large);
        const QFontMetrics metrics(large);
        const auto [ascent, descent] = editor._line_metrics_px();
        // The line metrics may exceed the font's own ascent and descent but never fall below them.
        QVERIFY(ascent >= metrics.ascent() && descent >= metrics.descent());
        QCOMPARE(editor.viewportMargins().top(), line_spacing_edge_margin_px(150, ascent + descent));
        // The document margin is computed from the font's height and descent, and must follow the
        // new 30 pixel font.
        QCOMPARE(static_cast<int>(editor.document()->documentMargin()),
                 document_margin_px(metrics.height(), metrics.descent()));
        // The room kept after the last paragraph is the font's line spacing plus its descent; e.g.
        // 35 and 7 give 42.
        QCOMPARE(editor.spacingLayout()->lastBlockExtra(), metrics.lineSpacing() + metrics.descent());
        QCOMPARE(lines_height(editor) % editor._line_pitch_px(), 0);
    }

    // The document margin follows the font (zoom, the Font dialog, a mode) without becoming an
    // edit: the modified state stays, and one Undo takes back the writer's own edit.
    void font_change_is_no_edit_of_the_text()
    {
        ShownEditor shown;
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        QTextDocument* document = editor.document();
        editor.setPlainText(QStringLiteral("தமிழ் words\nsecond line"));
        // Starting unmodified lets the loop check that a font change marks nothing as edited.
        document->setModified(false);
        QFont font = editor_test_font();
        const auto wanted_margin = [&editor] {
            const QFontMetrics metrics(editor.font());
            return document_margin_px(metrics.height(), metrics.descent());
        };
        // Without history: the margin follows the font, and no step is left behind.
        for (const int pixels : {30, 12}) {
            font.setPixelSize(pixels);
            editor.setFont(font);
            QCOMPARE(static_cast<int>(document->documentMargin()), wanted_margin());
            QVERIFY(!document->isModified());
            QVERIFY(!document->isUndoAvailable());
        }

        // With history: the writer's edit stays the one step Undo takes back.
        editor.moveCursor(QTextCursor::End);
        // One typed character is the writer's only edit before the font change.
        editor.insertPlainText(QStringLiteral("!"));
        font.setPixelSize(44);
        editor.setFont(font);
        QVERIFY(document->isModified());
        // Undo removes only the "!", not a margin step, returning to the unmodified state with
        // nothing more to undo and the edit ready to redo.
        editor.undo();
        QCOMPARE(editor.documentText(), QStringLiteral("தமிழ் words\nsecond line"));
        QVERIFY(!document->isModified());
        QVERIFY(!document->isUndoAvailable());
        QVERIFY(document->isRedoAvailable());
        editor.redo();
        QCOMPARE(editor.documentText(), QStringLiteral("தமிழ் words\nsecond line!"));

        // Once the history is gone, the margin catches up.
        editor.setPlainText(QStringLiteral("new document"));
        // After setPlainText has dropped the history, the test expects the margin to match the 44
        // pixel font once this spacing call has run.
        editor.setLineSpacingPercent(100);
        QCOMPARE(static_cast<int>(document->documentMargin()), wanted_margin());
    }

    void line_spacing_percent_is_clamped()
    {
        CodeEditor editor;
        // Percentages are held between 50 and 300; the layout's multiplier is the percent over
        // 100, so 20 becomes 0.5.
        editor.setLineSpacingPercent(20);
        QCOMPARE(editor.lineSpacingPercent(), 50.0);
        QCOMPARE(editor.spacingLayout()->lineSpacingMultiplier(), 0.5);
        editor.setLineSpacingPercent(500);
        QCOMPARE(editor.lineSpacingPercent(), 300.0);
        // NaN passes no comparison, so it gets its own case and falls back to 100%, a multiplier
        // of 1.
        editor.setLineSpacingPercent(std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(editor.lineSpacingPercent(), 100.0);
        QCOMPARE(editor.spacingLayout()->lineSpacingMultiplier(), 1.0);
    }

    void overlay_strip_is_clamped()
    {
        ShownEditor shown;
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        // The strip's height is held between 0 and 60 pixels, and it only adds to the top margin
        // while the overlay is visible.
        editor.setWordIndexTopMargin(90);
        QCOMPARE(editor.wordIndexTopMargin(), 60);
        QCOMPARE(editor.viewportMargins().top(), 0); // only while the overlay is shown
        editor.setWordIndexVisible(true);
        QCOMPARE(editor.viewportMargins().top(), 60);
        editor.setWordIndexTopMargin(0);
        QCOMPARE(editor.viewportMargins().top(), 0);
        editor.setWordIndexTopMargin(-3);
        QCOMPARE(editor.wordIndexTopMargin(), 0);
    }

    // --- Context menu

    void context_menu_offers_searches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("select_all");
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("searched");

        // The phrase has 64 characters; left(60) gives a selection too long for the Sorkuvai
        // entry, and the label cuts it at 45 characters with "...".
        const QString phrase = QStringLiteral("the quick brown fox jumps over the lazy dog and keeps on running");
        const QString phrase60 = phrase.left(60);
        // Only the Google entry appears, with a shortened label, while the search itself carries
        // all 60 characters.
        QTest::newRow("selected phrase of 60 characters")
            << phrase60 << true << 5
            << QStringList{QStringLiteral("Search Google for \"%1...\"").arg(phrase60.left(45)), QStringLiteral("|")}
            << phrase60;
        // With no selection, the word under position 1 is searched, and the Sorkuvai entry comes
        // before the Google one.
        QTest::newRow("single unselected word")
            << QStringLiteral("hello world") << false << 1
            << QStringList{QStringLiteral("Search Sorkuvai for \"hello\""), QStringLiteral("Search Google for \"hello\""),
                           QStringLiteral("|")}
            << QStringLiteral("hello");
        // The whole Tamil word, with its combining signs, is taken as the word under the click.
        QTest::newRow("Tamil word") << QStringLiteral("தமிழ் நாடு") << false << 1
                                    << QStringList{QStringLiteral("Search Sorkuvai for \"தமிழ்\""),
                                                   QStringLiteral("Search Google for \"தமிழ்\""), QStringLiteral("|")}
                                    << QStringLiteral("தமிழ்");
        // Menu texts double the ampersand so Qt draws it rather than taking it as a shortcut
        // marker, while the searched text keeps one ampersand.
        QTest::newRow("ampersand is not a mnemonic")
            << QStringLiteral("R&D") << true << 0
            << QStringList{QStringLiteral("Search Sorkuvai for \"R&&D\""), QStringLiteral("Search Google for \"R&&D\""),
                           QStringLiteral("|")}
            << QStringLiteral("R&D");
        // Position 10 lies inside the run of spaces and nothing is selected, so no search entries
        // appear.
        QTest::newRow("white space without selection")
            << QStringLiteral("hello          world") << false << 10 << QStringList() << QString();
    }
    void context_menu_offers_searches()
    {
        QFETCH(QString, text);
        QFETCH(bool, select_all);
        QFETCH(int, position);
        QFETCH(QStringList, entries);
        QFETCH(QString, searched);
        ShownEditor shown;
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        QSignalSpy web(&editor, &CodeEditor::web_search_requested);
        QSignalSpy sorkuvai(&editor, &CodeEditor::sorkuvai_search_requested);
        editor.setPlainText(text);
        if (select_all)
            editor.selectAll();
        const QTextCursor before = editor.textCursor();

        // The caller owns the built menu, so the unique_ptr deletes it when the test ends.
        std::unique_ptr<QMenu> menu(editor._build_context_menu(point_at(editor, position)));
        const QStringList texts = action_texts(*menu);
        // The search entries and their separator come first, in the row's order.
        QCOMPARE(texts.mid(0, entries.size()), entries);
        // The standard entries follow.
        QVERIFY(texts.size() > entries.size());
        // Right after the search block comes a standard entry: neither another search nor a second
        // separator.
        QVERIFY(!texts.at(entries.size()).startsWith(QStringLiteral("Search")));
        QVERIFY(texts.at(entries.size()) != QStringLiteral("|"));
        QCOMPARE(editor.textCursor(), before); // the probe leaves the selection alone

        if (entries.isEmpty())
            return;
        // The Google entry is the last search entry, just before the separator, at index 0 when
        // alone and 1 after Sorkuvai.
        menu->actions().at(entries.size() - 2)->trigger();
        QCOMPARE(emitted<QString>(web), QStringList{searched});
        QCOMPARE(sorkuvai.count(), 0);
        if (entries.size() == 3) {
            menu->actions().at(0)->trigger();
            QCOMPARE(emitted<QString>(sorkuvai), QStringList{searched});
            // Triggering the Sorkuvai entry emits only its own signal; the web count stays at its
            // one earlier emission.
            QCOMPARE(web.count(), 1);
        }
    }

    void context_menu_request_runs_the_menu()
    {
        ShownEditor shown;
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        editor.setPlainText(QStringLiteral("hello world"));
        QStringList seen;
        QPointer<QMenu> menu;
        // The context-menu handler does not return until its menu closes, so this zero-delay timer
        // fires inside the menu's event loop, records the entries and closes the menu.
        QTimer::singleShot(0, &editor, [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu) {
                seen = action_texts(*menu);
                menu->close();
            }
        });
        const QPoint pos = point_at(editor, 1);
        QContextMenuEvent request(QContextMenuEvent::Mouse, pos, editor.viewport()->mapToGlobal(pos));
        QApplication::sendEvent(editor.viewport(), &request);
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first(), QStringLiteral("Search Sorkuvai for \"hello\""));
        // The QPointer turns null once the closed menu is deleted.
        QTRY_VERIFY(menu.isNull()); // scheduled for deletion
    }

    // --- Triple click

    void triple_click_searches_the_word_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addColumn<double>("delay_s");
        QTest::addColumn<int>("distance");
        QTest::addColumn<bool>("searches");
        // A third click exactly the drag distance from the double click still counts; one pixel
        // farther does not.
        const int drag = QApplication::startDragDistance();
        QTest::newRow("on time") << QString() << 0.05 << 0 << true;
        QTest::newRow("at the drag distance") << QString() << 0.05 << drag << true;
        QTest::newRow("farther than the drag distance") << QString() << 0.05 << drag + 1 << false;
        // A negative delay stands for one millisecond past the double-click interval.
        QTest::newRow("late") << QString() << -1.0 << 0 << false;
        QTest::newRow("after typing") << QStringLiteral("key") << 0.05 << 0 << false;
        QTest::newRow("after the wheel") << QStringLiteral("wheel") << 0.05 << 0 << false;
        QTest::newRow("after losing focus") << QStringLiteral("blur") << 0.05 << 0 << false;
    }
    void triple_click_searches_the_word()
    {
        QFETCH(QString, between);
        QFETCH(double, delay_s);
        QFETCH(int, distance);
        QFETCH(bool, searches);
        // Delays between clicks are set with clock.advance instead of waiting, so a row's timing
        // is exact.
        ManualClock clock;
        ShownEditor shown;
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        QSignalSpy web(&editor, &CodeEditor::web_search_requested);
        editor.setPlainText(QStringLiteral("alpha betagamma delta"));
        QWidget* viewport = editor.viewport();
        // Position 10 falls inside "betagamma", which spans positions 6 to 14.
        const QPoint word = point_at(editor, 10); // inside "betagamma"

        double_click(viewport, word);
        const double interval = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
        // The style hint is in milliseconds and the clock advances in seconds, hence the division
        // by 1000.
        clock.advance(delay_s < 0 ? interval + 0.001 : delay_s);
        if (between == QStringLiteral("key")) {
            QTest::keyClick(&editor, Qt::Key_Z);
        } else if (between == QStringLiteral("wheel")) {
            QWheelEvent wheel(QPointF(word), QPointF(viewport->mapToGlobal(word)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        } else if (between == QStringLiteral("blur")) {
            QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
            QApplication::sendEvent(&editor, &out);
        }
        // Splitting the offset makes its Manhattan length exactly `distance`; with 11 the click
        // lands (5, 6) away.
        click(viewport, word + QPoint(distance / 2, distance - distance / 2));

        if (searches) {
            QCOMPARE(emitted<QString>(web), QStringList{QStringLiteral("betagamma")});
            // The third click selects the whole word as well as asking for its search.
            QCOMPARE(editor.textCursor().selectedText(), QStringLiteral("betagamma"));
        } else {
            QCOMPARE(web.count(), 0);
        }

        // The sequence is over either way: another press is an ordinary click.
        clock.advance(0.01);
        // Ten milliseconds later, within the interval, another click must not start a second
        // search, as the sequence has ended.
        click(viewport, word);
        QCOMPARE(web.count(), searches ? 1 : 0);
    }

    void triple_click_needs_the_left_button_and_a_word()
    {
        ManualClock clock;
        ShownEditor shown;
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        QSignalSpy web(&editor, &CodeEditor::web_search_requested);
        editor.setPlainText(QStringLiteral("alpha          beta"));
        QWidget* viewport = editor.viewport();

        // A right-button double click abandons the sequence.
        const QPoint word = point_at(editor, 2);
        double_click(viewport, word);
        // A right-button double click after the left one breaks the sequence, so the following
        // left click starts nothing.
        send_mouse(viewport, QEvent::MouseButtonDblClick, word, Qt::RightButton);
        send_mouse(viewport, QEvent::MouseButtonRelease, word, Qt::RightButton);
        click(viewport, word);
        QCOMPARE(web.count(), 0);

        // On white space there is nothing to search.
        const QPoint space = point_at(editor, 10);
        double_click(viewport, space);
        click(viewport, space);
        QCOMPARE(web.count(), 0);
    }

    void gestures_with_nothing_connected_are_harmless()
    {
        // With no slot connected to any signal, gestures and direct search triggers must leave the
        // text as it was; Ctrl+= in particular must insert no "=".
        ManualClock clock;
        ShownEditor shown;
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        editor.setPlainText(QStringLiteral("alpha beta"));
        const QPoint word = point_at(editor, 7);
        double_click(editor.viewport(), word);
        click(editor.viewport(), word);
        QTest::keyClick(&editor, Qt::Key_Equal, Qt::ControlModifier);
        QTest::keyClick(&editor, Qt::Key_Left);
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(&editor, &out);
        editor._trigger_search(QStringLiteral("alpha"));
        editor._trigger_sorkuvai_search(QStringLiteral("alpha"));
        QCOMPARE(editor.documentText(), QStringLiteral("alpha beta"));
    }

    void searches_carry_normalised_text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("searched");
        // Runs of white space, a newline included, become single spaces and the ends are trimmed;
        // white space only or an empty string emits nothing.
        QTest::newRow("spread over lines")
            << QStringLiteral("  Tamil \n Nadu ") << QStringList{QStringLiteral("Tamil Nadu")};
        QTest::newRow("white space only") << QStringLiteral("   ") << QStringList();
        QTest::newRow("empty") << QString() << QStringList();
    }
    void searches_carry_normalised_text()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, searched);
        CodeEditor editor;
        QSignalSpy web(&editor, &CodeEditor::web_search_requested);
        QSignalSpy sorkuvai(&editor, &CodeEditor::sorkuvai_search_requested);
        editor._trigger_search(text);
        QCOMPARE(emitted<QString>(web), searched);
        QCOMPARE(sorkuvai.count(), 0);
        editor._trigger_sorkuvai_search(text);
        QCOMPARE(emitted<QString>(sorkuvai), searched);
        // Each trigger emits only its own signal, so the web count stays at one per non-empty
        // text.
        QCOMPARE(web.count(), searched.size());
    }

    // --- Keys and focus

    void zoom_keys_reach_the_window_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("step");
        // Plus and underscore are reached with Shift on the main keys, the keypad variants carry
        // the keypad modifier, and plus without Ctrl is no zoom key.
        QTest::newRow("Ctrl+=") << int(Qt::Key_Equal) << int(Qt::ControlModifier) << 1;
        QTest::newRow("Ctrl+Plus") << int(Qt::Key_Plus) << int(Qt::ControlModifier | Qt::ShiftModifier) << 1;
        QTest::newRow("Ctrl+Minus") << int(Qt::Key_Minus) << int(Qt::ControlModifier) << -1;
        QTest::newRow("Ctrl+Underscore") << int(Qt::Key_Underscore) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                         << -1;
        QTest::newRow("Ctrl+keypad plus") << int(Qt::Key_Plus) << int(Qt::ControlModifier | Qt::KeypadModifier) << 1;
        QTest::newRow("Ctrl+keypad minus") << int(Qt::Key_Minus) << int(Qt::ControlModifier | Qt::KeypadModifier)
                                           << -1;
        QTest::newRow("plus without Ctrl") << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << 0;
    }
    void zoom_keys_reach_the_window()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, step);
        ShownEditor shown;
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        QSignalSpy steps(&editor, &CodeEditor::font_size_step_requested);
        QTest::keyClick(&editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(emitted<int>(steps), step == 0 ? QList<int>() : QList<int>{step});
        // A zoom key is consumed as a step and inserts nothing into the text.
        if (step != 0)
            QVERIFY(editor.documentText().isEmpty());
    }

    // With nothing connected (a spy is a connection too) the editor handles every zoom key
    // exactly as the toolkit's own editor does.
    void zoom_keys_with_nothing_connected_reach_the_toolkit_data() { zoom_keys_reach_the_window_data(); }
    // A plain QPlainTextEdit serves as the reference: the editor must accept each key exactly when
    // it does and leave the same text.
    void zoom_keys_with_nothing_connected_reach_the_toolkit()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QPlainTextEdit plain;
        CodeEditor editor;
        const auto pressed_key = Qt::Key(key);
        const auto held = Qt::KeyboardModifiers(modifiers);
        QCOMPARE(press_accepted(editor, pressed_key, held), press_accepted(plain, pressed_key, held));
        QCOMPARE(editor.documentText(), plain.toPlainText());
    }

    void navigation_and_focus_loss_notify_the_window()
    {
        ShownEditor shown;
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        QSignalSpy navigations(&editor, &CodeEditor::navigation_key_handled);
        QSignalSpy blurs(&editor, &CodeEditor::focus_lost);
        editor.setPlainText(QStringLiteral("one\ntwo\nthree"));

        // Each of the eight navigation keys emits one notification, Shift+Right counts as
        // navigation too, and typing or Backspace add none.
        const QList<Qt::Key> navigation = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down,
                                           Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown};
        for (Qt::Key key : navigation)
            QTest::keyClick(&editor, key);
        QCOMPARE(navigations.count(), navigation.size());
        QTest::keyClick(&editor, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(navigations.count(), navigation.size() + 1);
        QTest::keyClick(&editor, Qt::Key_A);
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QCOMPARE(navigations.count(), navigation.size() + 1);

        QCOMPARE(blurs.count(), 0);
        // A synthetic focus-out is enough to emit focus_lost once.
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(&editor, &out);
        QCOMPARE(blurs.count(), 1);
    }

    // --- Paste

    void plain_paste_takes_the_clipboards_text()
    {
        ShownEditor shown;
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        editor.setPlainText(QStringLiteral("before [x] after"));
        QTextCursor cursor = editor.textCursor();
        // Positions 7 to 10 select "[x]", which the paste replaces.
        cursor.setPosition(7);
        cursor.setPosition(10, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);

        // The clipboard offers rich HTML and plain text; the plain paste must take only the text
        // form.
        auto* data = new QMimeData;
        data->setHtml(QStringLiteral("<p><b>Tamil</b> <i>Nadu</i></p>"));
        data->setText(QStringLiteral("Tamil Nadu"));
        set_clipboard(data);
        editor.paste_plain_text();
        QCOMPARE(editor.documentText(), QStringLiteral("before Tamil Nadu after"));
    }

    void plain_paste_without_text_does_nothing()
    {
        CodeEditor editor;
        editor.setPlainText(QStringLiteral("kept"));
        // HTML only, an empty text and a cleared clipboard must each leave the document as it was.
        auto* html_only = new QMimeData;
        html_only->setHtml(QStringLiteral("<b>rich</b>"));
        set_clipboard(html_only);
        editor.paste_plain_text();
        auto* empty = new QMimeData;
        empty->setText(QString());
        set_clipboard(empty);
        editor.paste_plain_text();
        QGuiApplication::clipboard()->clear();
        editor.paste_plain_text();
        QCOMPARE(editor.documentText(), QStringLiteral("kept"));
    }

    void paste_with_shift_held_is_plain()
    {
        ShownEditor shown;
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        const QString source = QStringLiteral("**bold** text");
        // Each call builds new mime data, since the clipboard owns and may delete what it was last
        // given.
        auto markdown = [&] {
            auto* data = new QMimeData;
            data->setData(QStringLiteral("text/markdown"), source.toUtf8());
            data->setText(source);
            return data;
        };

        // Shift with the platform's paste key (Shift+Insert): exactly the text.
        set_clipboard(markdown());
        // Shift+Insert pastes the Markdown source exactly as written, asterisks and all.
        QTest::keyClick(&editor, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(editor.documentText(), source);

        // An ordinary paste lets the toolkit read the Markdown format.
        editor.clear();
        set_clipboard(markdown());
        // Ctrl+V lets the toolkit read the Markdown format, so the result equals the plain text of
        // the parsed fragment rather than the source.
        QTest::keyClick(&editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor.documentText(),
                 QTextDocumentFragment::fromMarkdown(source).toPlainText());
    }

    // --- Status-bar label

    void clickable_label_reports_left_clicks()
    {
        // The label shows its text, uses a pointing hand cursor, and emits clicked only for the
        // left button; right and middle clicks add nothing.
        ClickableLabel label(QStringLiteral("Words: 3"));
        QCOMPARE(label.text(), QStringLiteral("Words: 3"));
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
        QSignalSpy clicks(&label, &ClickableLabel::clicked);
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        QTest::mouseClick(&label, Qt::RightButton);
        QTest::mouseClick(&label, Qt::MiddleButton);
        QCOMPARE(clicks.count(), 1);
    }
};

// QTEST_MAIN creates the application and runs every test slot; the moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestCodeEditor)
#include "test_code_editor.moc"
