// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/spaced_plain_text_document_layout.h"
#include "editor_test_support.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// `piece` repeated until the text holds at least `length` code units.
QString repeated(const QString& piece, qsizetype length)
{
    QString text;
    while (text.size() < length)
        text += piece;
    return text;
}

// The editor's pair at a pixel size: Noto Sans with Noto Sans Tamil.
QFont pair_font(int pixels)
{
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Tamil")});
    font.setPixelSize(pixels);
    return font;
}

// Tamil and English words whose letters neither rise above the x-height nor go below the
// baseline, so that each line's lowest ink is its baseline and the lines stay apart even when
// condensed; runs of each script long enough to fill lines of their own. The lines still differ
// where it matters: the Tamil family's ascent is larger than the Latin one's.
QString mixed_paragraph()
{
    const QString english = QStringLiteral("moon rain came over a warm sea as a new ocean wave swam on ");
    const QString tamil = QStringLiteral("அமர கனம நடனம வலம மரம அவன கடல மனம ");
    return english + english + tamil + tamil + english + tamil + english + english + tamil + tamil;
}

// The rows of `image` holding ink: pixels much darker than the white page.
QList<int> ink_rows(const QImage& image)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                rows.append(y);
                break;
            }
        }
    }
    return rows;
}

// The baseline of every drawn line. The ink rows fall into bands separated by blank rows; a
// band much shorter than the font (the dots and vowel signs above a Tamil letter) belongs to
// the band below it. Most glyphs of a line end on its baseline, so each line's baseline is the
// row below the lowest ink that most of its ink columns share.
QList<int> ink_baselines(const QImage& image, int font_pixels)
{
    const QList<int> rows = ink_rows(image);
    QList<QPair<int, int>> bands; // first and last row
    for (int y : rows) {
        if (!bands.isEmpty() && bands.last().second == y - 1)
            bands.last().second = y;
        else
            bands.append({y, y});
    }
    QList<QPair<int, int>> lines;
    int pending_top = -1;
    for (const auto& [top, bottom] : bands) {
        const int first = pending_top >= 0 ? pending_top : top;
        if (bottom - top + 1 < font_pixels / 3) {
            pending_top = first;
            continue;
        }
        lines.append({first, bottom});
        pending_top = -1;
    }
    QList<int> baselines;
    for (const auto& [top, bottom] : lines) {
        QHash<int, int> lowest_counts;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = bottom; y >= top; --y) {
                if (qGray(image.pixel(x, y)) < 128) {
                    ++lowest_counts[y];
                    break;
                }
            }
        }
        int best = top;
        for (auto it = lowest_counts.cbegin(); it != lowest_counts.cend(); ++it) {
            if (it.value() > lowest_counts.value(best))
                best = it.key();
        }
        baselines.append(best + 1);
    }
    return baselines;
}

// Where each visual line after the first starts, as offsets into the block's text.
QList<int> line_starts(const QTextBlock& block)
{
    QList<int> starts;
    const QTextLayout* layout = block.layout();
    for (int i = 1; i < layout->lineCount(); ++i)
        starts.append(layout->lineAt(i).textStart());
    return starts;
}

} // namespace

class TestSpacedLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void every_visual_line_gets_a_slot_data()
    {
        QTest::addColumn<double>("percent");
        QTest::newRow("condensed") << 75.0;
        QTest::newRow("single") << 100.0;
        QTest::newRow("1.5 lines") << 150.0;
        QTest::newRow("double") << 200.0;
        QTest::newRow("triple") << 300.0;
    }
    void every_visual_line_gets_a_slot()
    {
        QFETCH(double, percent);
        ShownEditor shown(QSize(420, 600));
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        const QString paragraph = paragraph_of_lines(editor, 3);
        editor.setPlainText(paragraph + QStringLiteral("\nnext paragraph"));
        editor.setLineSpacingPercent(percent);

        auto* layout = editor.spacingLayout();
        const QTextBlock first = editor.document()->firstBlock();
        const QRectF rect = layout->blockBoundingRect(first);
        QTextLayout* lines = first.layout();
        QCOMPARE(lines->lineCount(), 3);

        // The pitch is the line height of the whole family list, spread by the preset.
        int ascent = 0;
        int descent = 0;
        for (const QString& family : editor.font().families()) {
            QFont single = editor.font();
            single.setFamilies({family});
            const QFontMetricsF metrics(single, editor.viewport());
            ascent = std::max(ascent, int(std::ceil(metrics.ascent())));
            descent = std::max(descent, int(std::ceil(metrics.descent())));
        }
        const int pitch = int(std::lround((ascent + descent) * percent / 100.0));
        QCOMPARE(layout->linePitch(), pitch);
        QCOMPARE(rect.height(), 3.0 * pitch);
        for (int i = 0; i < 3; ++i) {
            // Each slot holds its line at the top, its baseline the grid's ascent below the
            // slot's top; the added space lies below it.
            QCOMPARE(lines->lineAt(i).y() + lines->lineAt(i).ascent(), qreal(i * pitch + ascent));
        }
        // The next paragraph starts right below the third slot; the last one is one slot and
        // the last-block room tall.
        QCOMPARE(editor.viewportGeometry(first.next()).top(), editor.viewportGeometry(first).top() + 3 * pitch);
        const QTextBlock last = editor.document()->lastBlock();
        QCOMPARE(layout->blockBoundingRect(last).height(), qreal(pitch + layout->lastBlockExtra()));
    }

    // What a writer sees: a paragraph of Tamil and English wrapped over several lines, some
    // lines with Latin letters only, drawn at every spacing preset and three sizes. The
    // baselines are read from the drawn glyphs (words without descenders end on them).
    void mixed_lines_stand_on_one_pitch_data()
    {
        add_spacing_and_size_rows();
    }
    void mixed_lines_stand_on_one_pitch()
    {
        QFETCH(double, percent);
        QFETCH(int, pixels);
        ShownEditor shown(QSize(520, 900));
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        editor.setFont(pair_font(pixels));
        editor.setLineSpacingPercent(percent);
        editor.setCursorWidth(0); // the caret is no glyph
        editor.setPlainText(mixed_paragraph());
        QVERIFY(editor.document()->firstBlock().layout()->lineCount() >= 4);

        // Only the lines wholly in view are read (the paragraph runs on below at large sizes).
        const QTextBlock block = editor.document()->firstBlock();
        const int top = int(editor.viewportGeometry(block).top());
        const int pitch = editor.spacingLayout()->linePitch();
        const int line_count = std::min(block.layout()->lineCount(), (editor.viewport()->height() - top) / pitch);
        const QImage image = editor.viewport()->grab().toImage().copy(0, 0, editor.viewport()->width(),
                                                                       top + line_count * pitch);
        const QList<int> baselines = ink_baselines(image, pixels);
        QCOMPARE(baselines.size(), line_count);
        QVERIFY2(baselines.size() >= 4, qPrintable(QStringLiteral("%1 lines found").arg(baselines.size())));
        int least = INT_MAX;
        int most = 0;
        for (qsizetype i = 1; i < baselines.size(); ++i) {
            least = std::min(least, baselines[i] - baselines[i - 1]);
            most = std::max(most, baselines[i] - baselines[i - 1]);
        }
        QVERIFY2(most - least <= 1, qPrintable(QStringLiteral("pitches from %1 to %2 px").arg(least).arg(most)));
    }

    // A freshly opened document fills the view with whole lines: the bottom line is never cut
    // by the fitting of the viewport, at the top of the document or scrolled down. (Condensed
    // lines overlap, so there the top of the next line may show at the edge.)
    void the_bottom_line_is_whole_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<int>("height");
        for (const double percent : {100.0, 150.0, 200.0, 300.0}) {
            for (const int height : {650, 611, 900}) {
                const QByteArray name = QByteArray::number(percent) + "% in " + QByteArray::number(height) + " px";
                QTest::newRow(name.constData()) << percent << height;
            }
        }
    }
    void the_bottom_line_is_whole()
    {
        QFETCH(double, percent);
        QFETCH(int, height);
        ShownEditor shown(QSize(1000, height));
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        editor.setFont(pair_font(21));
        editor.setLineSpacingPercent(percent);
        editor.setCursorWidth(0);
        QStringList lines;
        for (int i = 0; i < 60; ++i)
            lines << (i % 2 ? QStringLiteral("அமரன் கடலில் நடனம் %1").arg(i) : QStringLiteral("Arun ate lemon %1").arg(i));
        editor.setPlainText(lines.join(QLatin1Char('\n')));
        QApplication::processEvents();

        const auto last_row_is_clear = [&editor] {
            const QImage image = editor.viewport()->grab().toImage();
            const QList<int> rows = ink_rows(image);
            return rows.isEmpty() || rows.last() < image.height() - 1;
        };
        QVERIFY2(last_row_is_clear(), "the bottom line is cut at the top of the document");
        editor.verticalScrollBar()->setValue(3);
        QApplication::processEvents();
        QVERIFY2(last_row_is_clear(), "the bottom line is cut after scrolling");
        // The view still shows lines down to less than a pitch above its bottom.
        const QImage image = editor.viewport()->grab().toImage();
        QVERIFY(ink_rows(image).last() > image.height() - 1 - 2 * editor._line_pitch_px());
    }

    void click_lands_on_the_spaced_line()
    {
        ShownEditor shown(QSize(420, 600));
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        editor.setPlainText(paragraph_of_lines(editor, 3) + QStringLiteral("\nnext paragraph"));
        editor.setLineSpacingPercent(200);

        const QTextBlock first = editor.document()->firstBlock();
        QTextLayout* lines = first.layout();
        QCOMPARE(lines->lineCount(), 3);
        const QTextLine third = lines->lineAt(2);
        const QRectF block_rect = editor.viewportGeometry(first);
        const QPoint click(static_cast<int>(block_rect.left() + third.x() + 20),
                           static_cast<int>(block_rect.top() + third.y() + third.height() / 2));
        QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::NoModifier, click);

        const int offset = editor.textCursor().position() - first.position();
        QVERIFY2(offset >= third.textStart() && offset <= third.textStart() + third.textLength(),
                 qPrintable(QStringLiteral("caret at %1, third line %2..%3")
                                .arg(offset)
                                .arg(third.textStart())
                                .arg(third.textStart() + third.textLength())));
        // The caret is drawn in the third slot.
        QCOMPARE(editor.cursorRect().top(), static_cast<int>(block_rect.top() + third.y()));
    }

    void arrow_keys_move_line_by_line()
    {
        ShownEditor shown(QSize(420, 600));
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        editor.setPlainText(paragraph_of_lines(editor, 3) + QStringLiteral("\nnext paragraph"));
        editor.setLineSpacingPercent(200);
        editor.setFocus();
        editor.moveCursor(QTextCursor::Start);

        const QTextBlock first = editor.document()->firstBlock();
        QTextLayout* lines = first.layout();
        int previous_top = editor.cursorRect().top();
        const int pitch = editor.spacingLayout()->linePitch();
        for (int line = 1; line < 3; ++line) {
            QTest::keyClick(&editor, Qt::Key_Down);
            const int offset = editor.textCursor().position() - first.position();
            QCOMPARE(lines->lineForTextPosition(offset).lineNumber(), line);
            QVERIFY(std::abs(editor.cursorRect().top() - (previous_top + pitch)) <= 1);
            previous_top = editor.cursorRect().top();
        }
        QTest::keyClick(&editor, Qt::Key_Down);
        QCOMPARE(editor.textCursor().block(), first.next());
    }

    // A paragraph with a stretch longer than the limit and no break between words in it is
    // wrapped anywhere, between letter clusters; every other paragraph wraps between words.
    void unbroken_stretches_wrap_anywhere_data()
    {
        const qsizetype over = SpacedPlainTextDocumentLayout::UNBROKEN_STRETCH_LIMIT + 1;
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("anywhere");
        QTest::addColumn<bool>("between_words"); // every line starts after white space
        QTest::newRow("Latin letters without a break")
            << repeated(QStringLiteral("abcdefghij"), over) << true << false;
        // Consonants with vowel signs and viramas: a letter cluster is two or three code units.
        QTest::newRow("Tamil letters without a break")
            << repeated(QStringLiteral("தமிழ்நாடுக்ஷேத்திரம்"), over) << true << false;
        QTest::newRow("no-break spaces do not break")
            << repeated(QStringLiteral("word\u00a0"), over) << true << false;
        QTest::newRow("ordinary words between long stretches")
            << QStringLiteral("Some words before. ") + repeated(QStringLiteral("x"), over)
                   + QStringLiteral(" and after.")
            << true << false;
        QTest::newRow("a long paragraph of words")
            << repeated(QStringLiteral("தமிழ் word, நாடு another. "), 3 * over) << false << true;
        // The toolkit itself breaks a stretch wider than a line, wherever it has to.
        QTest::newRow("a stretch just at the limit")
            << QStringLiteral("a few words ") + repeated(QStringLiteral("y"), over - 1)
                   + QStringLiteral(" and then some more words to wrap")
            << false << false;
    }
    void unbroken_stretches_wrap_anywhere()
    {
        QFETCH(QString, text);
        QFETCH(bool, anywhere);
        QFETCH(bool, between_words);
        ShownEditor shown(QSize(420, 600));
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        editor.setPlainText(text + QStringLiteral("\nnext paragraph"));
        const QTextBlock block = editor.document()->firstBlock();
        editor.spacingLayout()->blockBoundingRect(block);

        QCOMPARE(editor.spacingLayout()->wrapsAnywhere(block), anywhere);
        QCOMPARE(block.layout()->textOption().wrapMode(),
                 anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
        // The document keeps its own wrap mode; the next paragraph is laid out with it.
        QCOMPARE(editor.document()->defaultTextOption().wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        editor.spacingLayout()->blockBoundingRect(block.next());
        QCOMPARE(block.next().layout()->textOption().wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

        const QList<int> starts = line_starts(block);
        QVERIFY(starts.size() > 2);
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
        for (const int start : starts) {
            // Never inside a letter cluster; without the fallback, only after white space.
            clusters.setPosition(start);
            QVERIFY2(clusters.isAtBoundary(), qPrintable(QStringLiteral("line starts at %1").arg(start)));
            if (between_words)
                QVERIFY2(text.at(start - 1).isSpace(), qPrintable(QStringLiteral("line starts at %1").arg(start)));
        }
        // The lines are full: wrapping anywhere leaves no stretch hanging past the edge or
        // breaking early.
        if (anywhere) {
            const QTextLayout* layout = block.layout();
            for (int i = 0; i + 1 < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                QVERIFY(line.naturalTextWidth() <= line.width());
                QVERIFY(line.naturalTextWidth() > line.width() * 0.8);
            }
        }
    }

    void edits_keep_a_paragraph_wrapping_anywhere()
    {
        ShownEditor shown(QSize(420, 600));
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        const QString stretch = repeated(QStringLiteral("தமிழ்abc"), SpacedPlainTextDocumentLayout::UNBROKEN_STRETCH_LIMIT + 1);
        editor.setPlainText(QStringLiteral("first\n") + stretch);
        const QTextBlock block = editor.document()->lastBlock();
        editor.spacingLayout()->blockBoundingRect(block);
        const int lines = block.layout()->lineCount();
        QVERIFY(lines > 2);

        // Typing inside the paragraph lays it out at once, and still anywhere.
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + 500);
        cursor.insertText(QStringLiteral("தமிழ்"));
        QCOMPARE(block.layout()->textOption().wrapMode(), QTextOption::WrapAnywhere);
        QVERIFY(block.layout()->lineCount() >= lines);

        // Breaking the stretch with spaces lets the paragraph wrap between words again.
        for (int at = block.length() - 100; at > 0; at -= 100) {
            cursor.setPosition(block.position() + at);
            cursor.insertText(QStringLiteral(" "));
        }
        QVERIFY(!editor.spacingLayout()->wrapsAnywhere(block));
        QCOMPARE(block.layout()->textOption().wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

        // Without word wrap nothing wraps anywhere.
        cursor.setPosition(block.position());
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(stretch);
        QVERIFY(editor.spacingLayout()->wrapsAnywhere(block));
        editor.setWordWrap(false);
        QVERIFY(!editor.spacingLayout()->wrapsAnywhere(block));
        editor.spacingLayout()->blockBoundingRect(block);
        QCOMPARE(block.layout()->lineCount(), 1);
    }

    void multiplier_is_clamped_and_unchanged_values_cost_nothing()
    {
        QTextDocument document;
        auto* layout = new SpacedPlainTextDocumentLayout(&document);
        document.setDocumentLayout(layout);
        document.setPlainText(QStringLiteral("one\ntwo\nthree"));
        QCOMPARE(layout->lineSpacingMultiplier(), 1.0);

        QSignalSpy updates(layout, &QAbstractTextDocumentLayout::update);
        layout->setLineSpacingMultiplier(2.0);
        QCOMPARE(layout->lineSpacingMultiplier(), 2.0);
        QCOMPARE(updates.count(), 1);
        // Every block is laid out anew.
        for (QTextBlock b = document.firstBlock(); b.isValid(); b = b.next())
            QCOMPARE(b.layout()->lineCount(), 0);

        updates.clear();
        layout->setLineSpacingMultiplier(2.0 + 1e-10);
        QCOMPARE(updates.count(), 0);
        QCOMPARE(layout->lineSpacingMultiplier(), 2.0);

        layout->setLineSpacingMultiplier(9.0);
        QCOMPARE(layout->lineSpacingMultiplier(), 5.0);
        layout->setLineSpacingMultiplier(0.1);
        QCOMPARE(layout->lineSpacingMultiplier(), 0.5);
    }

    void last_block_extra_remeasures_only_the_last_block()
    {
        QTextDocument document;
        auto* layout = new SpacedPlainTextDocumentLayout(&document);
        document.setDocumentLayout(layout);
        document.setPlainText(QStringLiteral("one\ntwo\nthree"));
        for (QTextBlock b = document.firstBlock(); b.isValid(); b = b.next())
            layout->blockBoundingRect(b);
        const QTextBlock last = document.lastBlock();
        const qreal before = layout->blockBoundingRect(last).height();

        layout->setLastBlockExtra(30);
        QCOMPARE(layout->lastBlockExtra(), 30);
        QVERIFY(document.firstBlock().layout()->lineCount() > 0);
        QVERIFY(document.firstBlock().next().layout()->lineCount() > 0);
        QCOMPARE(layout->blockBoundingRect(last).height(), before + 30);
        // The room does not count as the block's lines.
        QCOMPARE(layout->blockLinesHeight(last), before - document.documentMargin());

        layout->setLastBlockExtra(-4);
        QCOMPARE(layout->lastBlockExtra(), 0);
        QCOMPARE(layout->blockBoundingRect(last).height(), before);
    }
};

QTEST_MAIN(TestSpacedLayout)
#include "test_spaced_layout.moc"
