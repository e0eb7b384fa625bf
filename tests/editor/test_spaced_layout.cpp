// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/spaced_plain_text_document_layout.h"
#include "editor_test_support.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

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

        QAbstractTextDocumentLayout* layout = editor.document()->documentLayout();
        const QTextBlock first = editor.document()->firstBlock();
        const QRectF rect = layout->blockBoundingRect(first);
        QTextLayout* lines = first.layout();
        QCOMPARE(lines->lineCount(), 3);

        const qreal pitch = lines->lineAt(0).height() * percent / 100.0;
        QCOMPARE(rect.height(), 3 * pitch);
        for (int i = 0; i < 3; ++i) {
            // Each slot holds its line at the top; the added space lies below it.
            QCOMPARE(lines->lineAt(i).y(), i * pitch);
        }
        // The next paragraph starts right below the third slot.
        QCOMPARE(editor.viewportGeometry(first.next()).top(), editor.viewportGeometry(first).top() + 3 * pitch);
    }

    void single_spacing_keeps_natural_positions()
    {
        ShownEditor shown(QSize(420, 600));
        QVERIFY(shown.exposed);
        ProbeEditor& editor = shown.editor;
        editor.setPlainText(paragraph_of_lines(editor, 3) + QStringLiteral("\nlast"));

        const QTextBlock first = editor.document()->firstBlock();
        QAbstractTextDocumentLayout* layout = editor.document()->documentLayout();
        QTextLayout* lines = first.layout();
        layout->blockBoundingRect(first);
        qreal y = 0;
        for (int i = 0; i < lines->lineCount(); ++i) {
            QCOMPARE(lines->lineAt(i).y(), y);
            y += lines->lineAt(i).height();
        }
        QCOMPARE(layout->blockBoundingRect(first).height(), y);

        // Only the last block grows, by the last-block room below the document margin.
        const QTextBlock last = editor.document()->lastBlock();
        const QFontMetrics metrics(editor_test_font());
        const qreal natural = last.layout()->lineAt(0).height();
        QCOMPARE(layout->blockBoundingRect(last).height(),
                 natural + editor.document()->documentMargin() + metrics.lineSpacing() + metrics.descent());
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
        const int pitch = static_cast<int>(lines->lineAt(0).height() * 2);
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
