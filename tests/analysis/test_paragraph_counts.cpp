// SPDX-License-Identifier: GPL-3.0-or-later
// The counts kept per paragraph against a full count of the document's text: sentences that
// run across line breaks, summaries that combine, thousands of random edits with undo and
// redo, and the large changes (a new text, a paste of megabytes, a replacement everywhere).
#include "analysis/paragraph_counts.h"
#include "analysis/text_counts.h"

#include <QAbstractTextDocumentLayout>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

using namespace kavrel;

namespace {

const CounterFlags ALL_COUNTERS{true, true, true, true};

// A layout that lays nothing out: a document reports its changes only when it has a layout,
// and laying out megabytes of text would only slow the test down.
class NoLayout final : public QAbstractTextDocumentLayout {
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter*, const PaintContext&) override {}
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

// A document holding `text`, with no layout work.
std::unique_ptr<QTextDocument> unlaid_document(const QString& text = QString())
{
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentLayout(new NoLayout(document.get()));
    document->setPlainText(text);
    return document;
}

QString plain_text(const QTextDocument& document)
{
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// Pieces the random edits are made of: words of both scripts and of neither, connectors,
// terminators, spaces, line breaks, a pair of surrogates, a blank line and whole paragraphs,
// both stored forms of a Tamil vowel sign (and its halves, which an edit may join), initials
// and decimal points.
const QString PIECES[] = {
    QStringLiteral("தமிழ்"), QStringLiteral("நாடு"), QStringLiteral("word"), QStringLiteral("Tamilநாடு"),
    QStringLiteral("don't"), QStringLiteral("2024"), QStringLiteral("well-known"), QStringLiteral("café"),
    QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("."), QStringLiteral("!"), QStringLiteral("?"),
    QStringLiteral("..."), QStringLiteral("।"), QStringLiteral("\n"), QStringLiteral("\n\n"),
    QStringLiteral("\t"), QStringLiteral("-"), QStringLiteral("'"), QStringLiteral("😀"), QStringLiteral("\u2028"),
    QStringLiteral("அவர் வந்தார். He left\n"), QStringLiteral("\nOne more paragraph, no end"),
    QStringLiteral("\n...\n"), QStringLiteral("\n   \n"),
    QStringLiteral("\u0B95\u0BCA"), QStringLiteral("\u0B95\u0BC6\u0BBE"), QStringLiteral("\u0BC6"),
    QStringLiteral("\u0BBE"), QStringLiteral("மு. "), QStringLiteral("J."), QStringLiteral("2.5"),
};

// Pieces without white space or line breaks, so that a paragraph made of them stays unbroken.
const QString UNBROKEN_PIECES[] = {
    QStringLiteral("தமிழ்"), QStringLiteral("நாடு"), QStringLiteral("word"), QStringLiteral("Tamilநாடு"),
    QStringLiteral("don't"), QStringLiteral("2024"), QStringLiteral("-"), QStringLiteral("."), QStringLiteral("?"),
    QStringLiteral("'"), QStringLiteral("😀"), QStringLiteral("।"), QStringLiteral(" "),
};

QString random_snippet(QRandomGenerator& random, bool unbroken = false)
{
    QString snippet;
    const int pieces = 1 + int(random.bounded(4));
    for (int i = 0; i < pieces; ++i) {
        snippet += unbroken ? UNBROKEN_PIECES[random.bounded(int(std::size(UNBROKEN_PIECES)))]
                            : PIECES[random.bounded(int(std::size(PIECES)))];
    }
    return snippet;
}

// `piece` repeated until the text holds at least `length` code units.
QString repeated(const QString& piece, qsizetype length)
{
    QString text;
    while (text.size() < length)
        text += piece;
    return text;
}

} // namespace

class TestParagraphCounts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sentences_across_line_breaks_data();
    void sentences_across_line_breaks();
    void summaries_combine_at_every_line_break();
    void random_edits_keep_full_count_totals_data();
    void random_edits_keep_full_count_totals();
    void large_changes_keep_full_count_totals();
    void outlives_or_precedes_its_document();
    void empty_paragraphs_carry_no_summary();
};

void TestParagraphCounts::sentences_across_line_breaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("sentences");
    QTest::newRow("open sentence runs on") << QStringLiteral("a\nb.") << qsizetype(1);
    QTest::newRow("terminator ends before break") << QStringLiteral("ab.\nb") << qsizetype(2);
    QTest::newRow("only line breaks") << QStringLiteral("\n\n") << qsizetype(0);
    QTest::newRow("paragraph of terminators") << QStringLiteral("...!?") << qsizetype(0);
    QTest::newRow("terminator paragraph between") << QStringLiteral("a\n...\nb") << qsizetype(2);
    QTest::newRow("terminator paragraph after") << QStringLiteral("a\n?!\n") << qsizetype(1);
    QTest::newRow("blank lines between open ones") << QStringLiteral("a\n\n \n\tb") << qsizetype(1);
    QTest::newRow("blank lines after terminator") << QStringLiteral("ab.\n\n\nb") << qsizetype(2);
    QTest::newRow("terminator opens paragraph") << QStringLiteral("a\n. b") << qsizetype(2);
    QTest::newRow("Tamil across lines") << QStringLiteral("அவர்\nவந்தார்।\nசரி") << qsizetype(2);
    QTest::newRow("an initial runs on across a break") << QStringLiteral("J.\nRowling") << qsizetype(1);
    QTest::newRow("a decimal point never meets a break") << QStringLiteral("2.\n5") << qsizetype(2);
    QTest::newRow("space before break") << QStringLiteral("ab. \n b") << qsizetype(2);
}

void TestParagraphCounts::sentences_across_line_breaks()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, sentences);
    QCOMPARE(count_text(text, ALL_COUNTERS, ReadingSpeeds{}).sentences, sentences);

    // Set at once, and typed one character at a time (every split of a paragraph on the way).
    const auto document = unlaid_document(text);
    const ParagraphCounts kept(document.get());
    QCOMPARE(kept.counts(ALL_COUNTERS, ReadingSpeeds{}).sentences, sentences);
    const auto typed = unlaid_document();
    const ParagraphCounts kept_typed(typed.get());
    QTextCursor cursor(typed.get());
    for (const QChar c : text)
        cursor.insertText(QString(c));
    QCOMPARE(kept_typed.counts(ALL_COUNTERS, ReadingSpeeds{}), count_text(text, ALL_COUNTERS, ReadingSpeeds{}));
}

void TestParagraphCounts::summaries_combine_at_every_line_break()
{
    // Joining the summaries of the two sides of any line break gives the summary of the whole.
    const QString texts[] = {
        QStringLiteral("a\nb.\n\n...\n x y.\n"), QStringLiteral("\n\nதமிழ் நாடு\n\n!"),
        QStringLiteral("Hi!\n😀\n don't\n.\n"), QStringLiteral("one\n\ntwo\u2028three.\n   \nfour"),
    };
    for (const QString& text : texts) {
        const TextSummary whole = summarize_text(text);
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != QLatin1Char('\n'))
                continue;
            const TextSummary joined =
                summarize_text(QStringView(text).first(i)).joined_by_line_break(summarize_text(QStringView(text).sliced(i + 1)));
            QVERIFY2(joined == whole, qPrintable(QStringLiteral("break at %1 of %2").arg(i).arg(text)));
        }
        QCOMPARE(whole.counts(ALL_COUNTERS, ReadingSpeeds{120, 300}), count_text(text, ALL_COUNTERS, ReadingSpeeds{120, 300}));
    }
}

void TestParagraphCounts::random_edits_keep_full_count_totals_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("unbroken"); // only pieces without white space, and no paragraph edits
    QTest::newRow("short paragraphs") << QStringLiteral("Start here. தமிழ் உரை\nSecond line") << 4000 << false;
    // Edits inside one paragraph of more than 100,000 characters, with and without spaces.
    QTest::newRow("long paragraph")
        << QStringLiteral("Before.\n") + repeated(QStringLiteral("அவர் வந்தார், he said. தமிழ் நாடு "), 100'000)
               + QStringLiteral("\nAfter")
        << 600 << false;
    QTest::newRow("long paragraph without spaces")
        << QStringLiteral("Before.\n") + repeated(QStringLiteral("அவர்வந்தார்,hesaid.தமிழ்நாடு"), 100'000)
               + QStringLiteral("\nAfter")
        << 600 << true;
}

void TestParagraphCounts::random_edits_keep_full_count_totals()
{
    QFETCH(QString, start);
    QFETCH(int, steps);
    QFETCH(bool, unbroken);
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    const auto owned = unlaid_document(start);
    QTextDocument& document = *owned;
    const ParagraphCounts kept(&document);
    const int largest = std::max(6000, int(start.size()) + 20'000);
    for (int step = 0; step < steps; ++step) {
        QTextCursor cursor(&document);
        const int size = document.characterCount() - 1;
        const auto position = [&] { return int(random.bounded(size + 1)); };
        const int choice = int(random.bounded(100));
        QString done;
        if (choice < 40) {
            cursor.setPosition(position());
            cursor.insertText(random_snippet(random, unbroken));
            done = QStringLiteral("insert");
        } else if (choice < 62) {
            const int from = position();
            const int length = random.bounded(8) == 0 ? int(random.bounded(400)) : int(random.bounded(6));
            cursor.setPosition(from);
            cursor.setPosition(std::min(size, from + length), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            done = QStringLiteral("delete");
        } else if (choice < 72) {
            // A selection replaced by new text, as typing over a selection does.
            const int from = position();
            cursor.setPosition(from);
            cursor.setPosition(std::min(size, from + int(random.bounded(30))), QTextCursor::KeepAnchor);
            cursor.insertText(random_snippet(random, unbroken));
            done = QStringLiteral("replace");
        } else if (choice < 78) {
            // Several edits as one undo step: the document reports them as one change.
            cursor.beginEditBlock();
            for (int i = 0; i < 3; ++i) {
                cursor.setPosition(int(random.bounded(document.characterCount())));
                if (i == 1)
                    cursor.deletePreviousChar();
                else
                    cursor.insertText(random_snippet(random, unbroken));
            }
            cursor.endEditBlock();
            done = QStringLiteral("edit block");
        } else if (choice < 88) {
            document.undo();
            done = QStringLiteral("undo");
        } else if (choice < 97) {
            document.redo();
            done = QStringLiteral("redo");
        } else if (choice < 99 && !unbroken) {
            // A whole paragraph taken out, line break and all.
            const QTextBlock block = document.findBlock(position());
            cursor.setPosition(block.position());
            cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            done = QStringLiteral("remove paragraph");
        } else if (!unbroken) {
            document.setPlainText(random_snippet(random) + random_snippet(random));
            done = QStringLiteral("new text");
        } else {
            cursor.setPosition(position());
            cursor.insertText(random_snippet(random, true));
            done = QStringLiteral("insert");
        }
        const QString text = plain_text(document);
        const CountsRecord expected = count_text(text, ALL_COUNTERS, ReadingSpeeds{});
        const CountsRecord actual = kept.counts(ALL_COUNTERS, ReadingSpeeds{});
        if (actual != expected) {
            qWarning("seed %u, step %d (%s), text: %s", seed, step, qPrintable(done), qPrintable(text));
            QCOMPARE(actual.words, expected.words);
            QCOMPARE(actual.sentences, expected.sentences);
            QCOMPARE(actual.chars, expected.chars);
            QCOMPARE(actual.reading, expected.reading);
        }
        // Keep the document small enough that the full count after each step stays cheap.
        if (document.characterCount() > largest) {
            QTextCursor trim(&document);
            trim.setPosition(largest / 2);
            trim.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            trim.removeSelectedText();
        }
    }
}

void TestParagraphCounts::large_changes_keep_full_count_totals()
{
    QString big;
    for (int i = 0; big.size() < 1'100'000; ++i)
        big += (i % 3 == 0 ? QStringLiteral("அவர் வந்தார் %1. ") : QStringLiteral("The line %1 runs on\n")).arg(i);
    const auto owned = unlaid_document();
    QTextDocument& document = *owned;
    const ParagraphCounts kept(&document);
    const auto check = [&](const char* what) {
        QVERIFY2(kept.counts(ALL_COUNTERS, ReadingSpeeds{}) == count_text(plain_text(document), ALL_COUNTERS, ReadingSpeeds{}),
                 what);
    };

    document.setPlainText(big); // Open
    check("open");
    QTextCursor paste(&document);
    paste.setPosition(document.characterCount() / 2);
    paste.insertText(big); // a paste of megabytes into the middle of a paragraph
    check("paste");
    document.undo();
    check("undo of the paste");
    document.redo();
    check("redo of the paste");

    // Replace All: every "line" becomes "வரி.\n" in one undo step.
    QTextCursor replace(&document);
    replace.beginEditBlock();
    for (QTextCursor found = document.find(QStringLiteral("line")); !found.isNull();
         found = document.find(QStringLiteral("line"), found)) {
        found.insertText(QStringLiteral("வரி.\n"));
    }
    replace.endEditBlock();
    check("replace all");
    document.undo();
    check("undo of the replacement");

    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    all.removeSelectedText();
    check("everything deleted");
    document.clear(); // New
    check("new");
    QCOMPARE(kept.counts(ALL_COUNTERS, ReadingSpeeds{}).words, qsizetype(0));
}

void TestParagraphCounts::outlives_or_precedes_its_document()
{
    // The summaries hold their totals themselves: either side may go first.
    auto document = std::make_unique<QTextDocument>(QStringLiteral("a b.\nc"));
    auto kept = std::make_unique<ParagraphCounts>(document.get());
    QCOMPARE(kept->counts(ALL_COUNTERS, ReadingSpeeds{}).words, qsizetype(3));
    QCOMPARE(ParagraphCounts::words_in(document->firstBlock()), std::optional<qsizetype>(2));
    document.reset();
    QCOMPARE(kept->counts(ALL_COUNTERS, ReadingSpeeds{}).words, qsizetype(0));
    kept.reset();

    QTextDocument other(QStringLiteral("x y"));
    { const ParagraphCounts gone(&other); }
    QTextCursor(&other).insertText(QStringLiteral("more "));
    QCOMPARE(ParagraphCounts::words_in(other.firstBlock()), std::nullopt); // left behind, not followed
    QCOMPARE(plain_text(other), QStringLiteral("more x y"));
}

void TestParagraphCounts::empty_paragraphs_carry_no_summary()
{
    // A million empty lines must cost nothing per line: only paragraphs with text carry data.
    const auto owned = unlaid_document(QString(2000, QLatin1Char('\n')));
    QTextDocument& document = *owned;
    const ParagraphCounts kept(&document);
    const auto carrying = [&] {
        int count = 0;
        for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next())
            count += block.userData() != nullptr;
        return count;
    };
    QCOMPARE(carrying(), 0);
    QCOMPARE(kept.counts(ALL_COUNTERS, ReadingSpeeds{}), count_text(plain_text(document), ALL_COUNTERS, ReadingSpeeds{}));

    // Text typed into two of them, a sentence running on across the empty lines between.
    QTextCursor cursor(document.findBlockByNumber(500));
    cursor.insertText(QStringLiteral("அவர் வந்தார்"));
    QTextCursor(document.findBlockByNumber(900)).insertText(QStringLiteral("and left."));
    QCOMPARE(carrying(), 2);
    QCOMPARE(kept.counts(ALL_COUNTERS, ReadingSpeeds{}), count_text(plain_text(document), ALL_COUNTERS, ReadingSpeeds{}));
    QCOMPARE(kept.counts(ALL_COUNTERS, ReadingSpeeds{}).sentences, qsizetype(1));
    QCOMPARE(ParagraphCounts::words_in(document.findBlockByNumber(500)), std::optional<qsizetype>(2));

    // Emptied again, a paragraph drops its summary and its counts.
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QCOMPARE(carrying(), 1);
    QCOMPARE(kept.counts(ALL_COUNTERS, ReadingSpeeds{}), count_text(plain_text(document), ALL_COUNTERS, ReadingSpeeds{}));
}

QTEST_MAIN(TestParagraphCounts)
#include "test_paragraph_counts.moc"
