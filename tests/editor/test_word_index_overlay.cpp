// SPDX-License-Identifier: GPL-3.0-or-later
// The word index overlay on a real editor: running numbers, edit bursts, label geometry, the
// label font, colours and painting.
#include "analysis/paragraph_counts.h"
#include "editor/word_index_overlay.h"
#include "editor_test_support.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTimer>
#include <QtTest>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// Collects each draw item's text in the order the overlay built the items, so that a whole row of
// labels can be compared with numbers() in one step.
QStringList label_texts(const std::vector<WordIndexOverlay::DrawItem>& items)
{
    QStringList texts;
    for (const auto& item : items)
        texts.append(item.text);
    return texts;
}

// The decimal strings from first to last inclusive. When last is below first the list is empty;
// for example, numbers(1, 0) is what a text without words expects.
QStringList numbers(int first, int last)
{
    QStringList texts;
    for (int n = first; n <= last; ++n)
        texts.append(QString::number(n));
    return texts;
}

// A shown editor, alone in its window, with the overlay switched on.
struct OverlayEditor : ShownEditor {
    // The size defaults to 600 by 400 pixels; the text is set first and the overlay switched on
    // after it.
    explicit OverlayEditor(const QString& text, QSize size = QSize(600, 400)) : ShownEditor(size)
    {
        editor.setPlainText(text);
        editor.setWordIndexVisible(true);
    }
    WordIndexOverlay& overlay() { return *editor.wordIndexOverlay(); }
    // Builds the items for the overlay's whole rectangle, as one full repaint would, without
    // painting anything.
    std::vector<WordIndexOverlay::DrawItem> labels() { return overlay()._build_draw_items(overlay().rect()); }
};

// Only the Base role changes. The colour tests pick a dark or a light page this way, and the glow
// and wash follow it.
void set_base(QWidget& widget, const QColor& base)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Base, base);
    widget.setPalette(palette);
}

} // namespace

class TestWordIndexOverlay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The paragraph cache is looked up by block number. The running number carries over across
    // paragraphs: block 0 holds three words (1 to 3), block 1 is empty, and block 2 starts at 1 +
    // 3 = 4.
    void numbers_run_on_across_paragraphs()
    {
        OverlayEditor f(QStringLiteral("one two three\n\nfour five"));
        QVERIFY(f.exposed);
        WordIndexOverlay& overlay = f.overlay();

        const auto first = overlay._cache_entry(0);
        const auto third = overlay._cache_entry(2);
        QVERIFY(first && third);
        QCOMPARE(first->first_number, 1);
        QCOMPARE(first->span_count, 3);
        QVERIFY(!overlay._cache_entry(1)); // the empty paragraph has no entry
        QCOMPARE(third->first_number, 4);
        QCOMPARE(third->span_count, 2);

        const auto items = f.labels();
        QCOMPARE(label_texts(items), numbers(1, 5));

        // Each label spans its word, in overlay coordinates (the viewport's plus the top strip).
        QTextCursor cursor(f.editor.document()->findBlockByNumber(2));
        // The caret rectangle at the start of the third block gives the left edge of "four"; after
        // EndOfWord it gives the right edge, so the difference is the word's width.
        const QRect four_start = f.editor.cursorRect(cursor);
        cursor.movePosition(QTextCursor::EndOfWord);
        const QRect four_end = f.editor.cursorRect(cursor);
        const QRect four = items.at(3).rect;
        QCOMPARE(four.left(), four_start.x());
        QCOMPARE(four.width(), four_end.x() - four_start.x());
        // The label lies in overlay coordinates, which sit the top strip lower than the
        // viewport's. Shifting the caret's bottom by the strip lets the two be compared.
        QVERIFY(four.bottom() < four_start.bottom() + f.editor.wordIndexTopMargin());
    }

    // The numbers stand above the highest ink of their word (the vowel signs and the pulli of
    // a Tamil word included), at every spacing preset and at small, middle and Writer sizes.
    void labels_stand_clear_of_the_ink_data()
    {
        add_spacing_and_size_rows();
    }
    // Reads the drawn text from a grab of the viewport and compares each label's bottom with the
    // topmost dark pixel in the columns the label covers.
    void labels_stand_clear_of_the_ink()
    {
        QFETCH(double, percent);
        QFETCH(int, pixels);
        OverlayEditor f(QStringLiteral("இலக்கியம் Kavrel கீழ்த்திசை 2024 பூங்குழலி"), QSize(900, 400));
        QVERIFY(f.exposed);
        QFont font;
        font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Tamil")});
        font.setPixelSize(pixels);
        f.editor.setFont(font);
        f.editor.setLineSpacingPercent(percent);
        f.editor.setCursorWidth(0); // the caret is no ink of a word
        // With a single line, every label's columns hold only its own word's ink, so the topmost
        // ink found under a label belongs to that word.
        QCOMPARE(f.editor.document()->firstBlock().layout()->lineCount(), 1);

        const QImage text = f.editor.viewport()->grab().toImage();
        const int strip = f.editor.wordIndexTopMargin();
        const auto items = f.labels();
        QCOMPARE(label_texts(items), numbers(1, 5));
        for (const auto& item : items) {
            // Moving the rectangle up by the strip turns overlay coordinates into the grab's
            // viewport coordinates.
            const QRect label = item.rect.translated(0, -strip); // viewport coordinates
            // Starts at the image height, meaning no ink found. Each column is scanned downward
            // only as far as the best row so far, so ink_top ends as the highest pixel with grey
            // below 200 in any of the label's columns. For example, columns whose ink starts at
            // 40, 33 and 37 leave 33.
            int ink_top = text.height();
            // The columns are clamped to the image, so a label that runs past either edge reads
            // only pixels that exist.
            for (int x = std::max(0, label.left()); x <= std::min(text.width() - 1, label.right()); ++x) {
                for (int y = 0; y < ink_top; ++y) {
                    if (qGray(text.pixel(x, y)) < 200) {
                        ink_top = y;
                        break;
                    }
                }
            }
            QVERIFY2(ink_top < text.height(), qPrintable(QStringLiteral("no ink under label %1").arg(item.text)));
            QVERIFY2(label.bottom() < ink_top,
                     qPrintable(QStringLiteral("label %1 ends at %2, its word's ink starts at %3")
                                    .arg(item.text)
                                    .arg(label.bottom())
                                    .arg(ink_top)));
            // Close to the word, not floating far above it.
            QVERIFY(label.bottom() >= ink_top - 6);
        }
    }

    // Inserting "zero, minus one.\n" at the start adds a paragraph of three words, so the labels
    // run from 1 to 3 + 3 + 2 = 8. The fourth block, "four five", starts at 1 + 3 + 3 = 7.
    void numbers_follow_the_counts_kept_per_paragraph()
    {
        // With the counters' per-paragraph counts on the document, the numbering reads them
        // instead of the text; edits and the end of those counts change nothing visible.
        OverlayEditor f(QStringLiteral("one two three\n\nfour five"));
        QVERIFY(f.exposed);
        auto kept = std::make_unique<ParagraphCounts>(f.editor.document());
        QTextCursor cursor(f.editor.document());
        cursor.insertText(QStringLiteral("zero, minus one.\n"));
        // Dropping the cache makes the next build renumber at once instead of waiting for the edit
        // burst's timer.
        f.overlay().invalidate_cache();
        QCOMPARE(label_texts(f.labels()), numbers(1, 8));
        const auto fourth = f.overlay()._cache_entry(3);
        QVERIFY(fourth);
        QCOMPARE(fourth->first_number, 7);
        QCOMPARE(fourth->span_count, 2);

        // Once the kept counts are gone, the numbering falls back to the text. The cursor stands
        // at the start of "one two three", so "more " makes nine words.
        kept.reset();
        cursor.insertText(QStringLiteral("more "));
        f.overlay().invalidate_cache();
        QCOMPARE(label_texts(f.labels()), numbers(1, 9));
    }

    void labels_keep_their_numbers_until_the_burst_is_over()
    {
        OverlayEditor f(QStringLiteral("one two three"));
        QVERIFY(f.exposed);
        WordIndexOverlay& overlay = f.overlay();
        QCOMPARE(label_texts(f.labels()), numbers(1, 3));
        // A snapshot of the rebuild counter, so the test can show that the burst costs no rebuild
        // and its end costs exactly one.
        const quint64 rebuilds = overlay.cacheRebuilds();
        // The debounce timer is found by its object name; its 150 ms interval is the length of the
        // quiet that ends a burst.
        auto* timer = f.editor.findChild<QTimer*>(QStringLiteral("_overlay_dirty_timer"));
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 150);

        // Typing a burst of words: the stale cache is drawn, full repaints included.
        QTextCursor cursor(f.editor.document());
        cursor.movePosition(QTextCursor::End);
        for (const char* word : {" four", " five", " six"}) {
            cursor.insertText(QLatin1String(word));
            QVERIFY(overlay.inEditBurst());
            QVERIFY(timer->isActive());
            // repaint() paints at once, so a rebuild during the burst would show in the counter
            // checked after the loop.
            overlay.repaint();
            QCOMPARE(label_texts(f.labels()), numbers(1, 3));
        }
        QCOMPARE(overlay.cacheRebuilds(), rebuilds);

        // 150 ms after the last change the numbers update, with one rebuild.
        QSignalSpy fired(timer, &QTimer::timeout);
        // Waits up to a second for the timer to fire; it should fire about 150 ms after the last
        // insert.
        QVERIFY(fired.wait(1000));
        QVERIFY(!overlay.inEditBurst());
        QCOMPARE(label_texts(f.labels()), numbers(1, 6));
        overlay.repaint();
        // The repaint after the burst does the single rebuild the three inserts were held back
        // for.
        QCOMPARE(overlay.cacheRebuilds(), rebuilds + 1);
    }

    // Editing while the overlay is hidden marks a burst but starts no timer. Showing the overlay
    // ends the burst and renumbers at once: "zero\n" plus the two words gives 1 to 3.
    void editing_while_hidden_then_showing_numbers_at_once()
    {
        OverlayEditor f(QStringLiteral("one two"));
        QVERIFY(f.exposed);
        auto* timer = f.editor.findChild<QTimer*>(QStringLiteral("_overlay_dirty_timer"));
        f.editor.setWordIndexVisible(false);
        QVERIFY(f.overlay().isHidden());

        QTextCursor cursor(f.editor.document());
        cursor.insertText(QStringLiteral("zero\n"));
        QVERIFY(f.overlay().inEditBurst());
        QVERIFY(!timer->isActive()); // no timer while hidden

        f.editor.setWordIndexVisible(true);
        QVERIFY(!f.overlay().inEditBurst());
        QCOMPARE(label_texts(f.labels()), numbers(1, 3));
    }

    // The rows sit on both sides of each threshold. Up to 110 labels the font is scaled by 0.84,
    // up to 180 by 0.78, up to 260 by 0.72 and above that by 0.66. With density off, even 261
    // labels keep 0.84.
    void label_font_follows_the_label_count_data()
    {
        QTest::addColumn<bool>("adaptive");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("scale");
        QTest::newRow("110") << true << 110 << 0.84;
        QTest::newRow("111") << true << 111 << 0.78;
        QTest::newRow("180") << true << 180 << 0.78;
        QTest::newRow("181") << true << 181 << 0.72;
        QTest::newRow("260") << true << 260 << 0.72;
        QTest::newRow("261") << true << 261 << 0.66;
        QTest::newRow("261, density off") << false << 261 << 0.84;
    }
    void label_font_follows_the_label_count()
    {
        QFETCH(bool, adaptive);
        QFETCH(int, count);
        QFETCH(double, scale);
        CodeEditor editor;
        QFont font = editor_test_font();
        font.setPointSizeF(20.0);
        editor.setFont(font);
        editor.setWordIndexAdaptiveDensity(adaptive);
        // The expected size is the editor's point size times the row's scale; for example, 111
        // labels at 20 points give 20 × 0.78 = 15.6.
        QCOMPARE(editor.wordIndexOverlay()->_overlay_font(count).pointSizeF(), 20.0 * scale);
    }

    // A 6-point editor font would give 6 × 0.84 = 5.04 points for one label and 6 × 0.66 = 3.96
    // for 300, but both are raised to the 7-point floor.
    void label_font_has_a_floor_and_a_default_base()
    {
        CodeEditor editor;
        QFont font = editor_test_font();
        font.setPointSizeF(6.0);
        editor.setFont(font);
        QCOMPARE(editor.wordIndexOverlay()->_overlay_font(1).pointSizeF(), 7.0);
        QCOMPARE(editor.wordIndexOverlay()->_overlay_font(300).pointSizeF(), 7.0);
        // A font sized in pixels has no point size: the base is 12 points.
        editor.setFont(editor_test_font());
        // 12 × 0.84 = 10.08 points for a single label.
        QCOMPARE(editor.wordIndexOverlay()->_overlay_font(1).pointSizeF(), 12.0 * 0.84);
    }

    void a_full_viewport_of_words_shrinks_the_labels()
    {
        // Enough short words to put well over 260 labels into one whole repaint.
        QString text;
        // 4000 two-letter words in one paragraph, far more than a 900 by 700 view can show.
        for (int i = 0; i < 4000; ++i)
            text += QStringLiteral("ab ");
        OverlayEditor f(text, QSize(900, 700));
        QVERIFY(f.exposed);
        const auto items = f.labels();
        QVERIFY2(items.size() > 260, qPrintable(QString::number(items.size())));
        QCOMPARE(items.front().text, QStringLiteral("1"));
        // Fewer items than words means only the words in view are labelled.
        QVERIFY(items.size() < 4000); // only what the viewport shows
    }

    void colours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("glow");
        QTest::addColumn<QColor>("wash");
        // The names match regardless of case and surrounding spaces (" White ", "BLACK"). The glow
        // is the opposite of the text colour: alpha 230 on a dark page, 245 on a light one. The
        // wash is white at alpha 78 on dark and black at alpha 70 on light, and an unknown name
        // gives white text.
        QTest::newRow("white on dark") << " White " << true << QColor(255, 255, 255, 255) << QColor(0, 0, 0, 230)
                                       << QColor(255, 255, 255, 78);
        QTest::newRow("white on light") << "white" << false << QColor(255, 255, 255, 255) << QColor(0, 0, 0, 245)
                                        << QColor(0, 0, 0, 70);
        QTest::newRow("black on dark") << "black" << true << QColor(0, 0, 0, 255) << QColor(255, 255, 255, 230)
                                       << QColor(255, 255, 255, 78);
        QTest::newRow("black on light") << "BLACK" << false << QColor(0, 0, 0, 255) << QColor(255, 255, 255, 245)
                                        << QColor(0, 0, 0, 70);
        QTest::newRow("yellow") << "yellow" << true << QColor(255, 226, 0) << QColor(0, 0, 0, 230)
                                << QColor(255, 255, 255, 78);
        QTest::newRow("blue, a dark colour") << "blue" << false << QColor(61, 136, 255) << QColor(0, 0, 0, 245)
                                             << QColor(0, 0, 0, 70);
        QTest::newRow("unknown is white") << "purple" << false << QColor(255, 255, 255) << QColor(0, 0, 0, 245)
                                          << QColor(0, 0, 0, 70);
    }
    void colours()
    {
        QFETCH(QString, name);
        QFETCH(bool, dark);
        QFETCH(QColor, text);
        QFETCH(QColor, glow);
        QFETCH(QColor, wash);
        CodeEditor editor;
        // Dark rows use the page colour 0x202124; light rows use white.
        set_base(editor, dark ? QColor(0x20, 0x21, 0x24) : QColor(0xff, 0xff, 0xff));
        editor.setWordIndexColorName(name);
        const WordIndexOverlay& overlay = *editor.wordIndexOverlay();
        QCOMPARE(overlay._text_color(), text);
        QCOMPARE(overlay._glow_color(), glow);
        QCOMPARE(overlay._wash_color(), wash);
        // The static name lookup needs no editor and no page colour.
        QCOMPARE(WordIndexOverlay::_color_for_name(QStringLiteral("grey")), QColor(170, 170, 170));
        QCOMPARE(WordIndexOverlay::_color_for_name(QStringLiteral("green")), QColor(0, 204, 102));
    }

    void top_strip_follows_the_margin_data()
    {
        // Margins above 60 are clamped to 60.
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("expected");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("default") << 20 << 20;
        QTest::newRow("largest") << 60 << 60;
        QTest::newRow("clamped") << 90 << 60;
    }
    void top_strip_follows_the_margin()
    {
        QFETCH(int, margin);
        QFETCH(int, expected);
        OverlayEditor f(QStringLiteral("one two"));
        QVERIFY(f.exposed);
        f.editor.setWordIndexVisible(false);
        // The top viewport margin with the overlay hidden, so each later check measures only what
        // the strip adds.
        const int hidden_top = f.editor.viewportMargins().top();
        f.editor.setWordIndexTopMargin(margin);
        QCOMPARE(f.editor.viewportMargins().top(), hidden_top); // no strip while hidden
        f.editor.setWordIndexVisible(true);
        QCOMPARE(f.editor.viewportMargins().top(), hidden_top + expected);

        // The overlay covers the viewport and the strip above it, nothing else.
        const QRect viewport = f.editor.viewport()->geometry();
        // The overlay matches the viewport's geometry, extended upward by the strip.
        QCOMPARE(f.overlay().geometry(), viewport.adjusted(0, -expected, 0, 0));
        QVERIFY(!f.overlay().isHidden());
        // Mouse events pass through the overlay, so clicks on the text still reach the editor.
        QVERIFY(f.overlay().testAttribute(Qt::WA_TransparentForMouseEvents));

        f.editor.setWordIndexVisible(false);
        QCOMPARE(f.editor.viewportMargins().top(), hidden_top);
        QVERIFY(f.overlay().isHidden());
    }

    // Sixty words on one unwrapped line. After scrolling fully to the right, the first label is
    // past word 1, the last is word 60, and every label overlaps the viewport's width.
    void words_out_of_view_sideways_get_no_label()
    {
        QString line;
        for (int i = 0; i < 60; ++i)
            line += QStringLiteral("word%1 ").arg(i);
        OverlayEditor f(line);
        QVERIFY(f.exposed);
        f.editor.setWordWrap(false);
        QVERIFY(f.labels().front().text == QStringLiteral("1"));
        QScrollBar* bar = f.editor.horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        const auto items = f.labels();
        QVERIFY(!items.empty());
        QVERIFY(items.front().text.toInt() > 1);
        QCOMPARE(items.back().text, QStringLiteral("60"));
        for (const auto& item : items)
            QVERIFY(item.rect.right() >= 0 && item.rect.left() <= f.editor.viewport()->width());
    }

    void a_word_broken_by_wrapping_gets_a_label_as_wide_as_its_text()
    {
        // A run of 120 "m" letters is wider than the view and wraps over several lines, yet the
        // label spans the advance of the whole word rather than the part on one line.
        const QString word(120, QLatin1Char('m'));
        OverlayEditor f(QStringLiteral("go ") + word);
        QVERIFY(f.exposed);
        const auto items = f.labels();
        QCOMPARE(label_texts(items), numbers(1, 2));
        QCOMPARE(items.at(1).rect.width(), QFontMetrics(f.editor.font()).horizontalAdvance(word));
    }

    // The overlay counts words as the word counter does, whatever window the editor is in.
    void words_are_those_of_the_word_counter_data()
    {
        // Apostrophes, straight or curly, and single hyphens join a word. Underscores, double
        // hyphens and full stops split it: "snake_case a--b e.g." gives snake, case, a, b, e and
        // g, which is six words.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("words");
        QTest::newRow("plain") << QStringLiteral("one two") << 2;
        QTest::newRow("Tamil with vowel signs and virama") << QStringLiteral("தமிழ் நாடு கொண்டாட்டம்") << 3;
        QTest::newRow("joined by connectors") << QStringLiteral("don't rock’n’roll well-known") << 3;
        QTest::newRow("split by punctuation") << QStringLiteral("snake_case a--b e.g.") << 6;
        QTest::newRow("punctuation only") << QStringLiteral(" -- ... ' ") << 0;
    }
    void words_are_those_of_the_word_counter()
    {
        QFETCH(QString, text);
        QFETCH(int, words);
        OverlayEditor f(QStringLiteral("stale words here"));
        QVERIFY(f.exposed);
        QCOMPARE(label_texts(f.labels()), numbers(1, 3));
        f.editor.setPlainText(text);
        f.overlay().invalidate_cache();
        QCOMPARE(label_texts(f.labels()), numbers(1, words));
        // A first paragraph without words gets no cache entry, as the empty paragraph does in the
        // first test.
        QCOMPARE(f.overlay()._cache_entry(0).has_value(), words > 0);
    }

    void painting()
    {
        OverlayEditor f(QStringLiteral("one two three"));
        QVERIFY(f.exposed);
        set_base(f.editor, QColor(255, 255, 255));
        f.editor.setWordIndexColorName(QStringLiteral("blue"));
        WordIndexOverlay& overlay = f.overlay();
        const int strip = f.editor.wordIndexTopMargin();

        // Each render starts from a fully transparent image and draws only the overlay, so any
        // pixel it leaves untouched keeps alpha 0.
        const auto render = [&overlay] {
            QImage image(overlay.size(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            overlay.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        QImage image = render();
        // The strip above the text stays clear; the text area gets the wash (black, alpha 70).
        QCOMPARE(qAlpha(image.pixel(overlay.width() / 2, strip / 2)), 0);
        // A pixel near the bottom right corner lies in the text area, away from the three short
        // labels, so only the wash covers it.
        const QColor wash = image.pixelColor(overlay.width() - 5, overlay.height() - 5);
        QCOMPARE(wash.alpha(), 70);
        // The mask drops the alpha, leaving only the colour channels, which must all be zero for a
        // black wash.
        QCOMPARE(wash.rgb() & 0xffffff, 0u);
        // The label text is drawn in the label colour somewhere inside the first label.
        const QRect first = f.labels().front().rect;
        // True if any pixel inside the first label's rectangle has exactly the given colour.
        const auto label_has = [&](const QImage& picture, const QColor& colour) {
            for (int y = first.top(); y <= first.bottom(); ++y) {
                for (int x = first.left(); x <= first.right(); ++x) {
                    if (picture.pixelColor(x, y) == colour)
                        return true;
                }
            }
            return false;
        };
        // This is the blue that the colours test expects for the name "blue".
        QVERIFY(label_has(image, QColor(61, 136, 255)));
        // A new colour is drawn at once, not the labels drawn before.
        f.editor.setWordIndexColorName(QStringLiteral("yellow"));
        image = render();
        QVERIFY(label_has(image, QColor(255, 226, 0)));
        QVERIFY(!label_has(image, QColor(61, 136, 255)));

        // An empty document draws nothing at all, not even the wash.
        f.editor.setPlainText(QString());
        f.overlay().invalidate_cache();
        image = render();
        QCOMPARE(qAlpha(image.pixel(overlay.width() - 5, overlay.height() - 5)), 0);
    }
};

QTEST_MAIN(TestWordIndexOverlay)
#include "test_word_index_overlay.moc"
