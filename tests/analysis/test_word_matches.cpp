// SPDX-License-Identifier: GPL-3.0-or-later
// The search behind word match highlighting: whole words in the program's own sense of a word
// character (so Tamil vowel signs and the virama hold a word together), partial matching, the
// limit on the number of occurrences, and a word found in either of its canonically equivalent
// forms, always as whole letter clusters.
#include "analysis/word_matches.h"

#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using namespace kavrel;

namespace {

QList<int> positions(const WordMatches& found, int expected_length)
{
    QList<int> out;
    for (const WordMatch& match : found.matches) {
        out << match.position;
        if (match.length != expected_length)
            out << -1; // shows up as a mismatch
    }
    return out;
}

QString ranges(const WordMatches& found)
{
    QStringList parts;
    for (const WordMatch& match : found.matches)
        parts << QStringLiteral("%1+%2").arg(match.position).arg(match.length);
    return parts.join(u' ');
}

} // namespace

class TestWordMatches : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void finds_occurrences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QList<int>>("expected");

        const QString english = QStringLiteral("The other the");
        QTest::newRow("whole words ignore case and skip «other»") << english << "the" << false << QList<int>{0, 10};
        QTest::newRow("partial finds «other» too") << english << "the" << true << QList<int>{0, 5, 10};

        // «கடிதம்» is க ட ி த ம ்: the vowel sign after «கட» keeps it one word.
        const QString letter = QStringLiteral("கடிதம் கட");
        QTest::newRow("Tamil vowel sign is part of the word") << letter << "கட" << false << QList<int>{7};
        QTest::newRow("Tamil partial") << letter << "கட" << true << QList<int>{0, 7};
        // «எழுதினான்» continues with the vowel sign ா after «எழுதின».
        QTest::newRow("inflected form, whole") << QStringLiteral("எழுதினான்") << "எழுதின" << false << QList<int>{};
        QTest::newRow("inflected form, partial") << QStringLiteral("எழுதினான்") << "எழுதின" << true << QList<int>{0};
        QTest::newRow("virama ends the word after it")
            << QStringLiteral("கண் கண்ணன்") << "கண்" << false << QList<int>{0};

        QTest::newRow("punctuation is searched with the word")
            << QStringLiteral("hello, hello world hello,") << "hello," << false << QList<int>{0, 19};
        QTest::newRow("letter outside the BMP before the match")
            << QStringLiteral("\U0001D400ab ab") << "ab" << false << QList<int>{5};
        QTest::newRow("letter outside the BMP after the match")
            << QStringLiteral("ab\U0001D400 ab") << "ab" << false << QList<int>{5};
        QTest::newRow("symbols outside the BMP are boundaries")
            << QStringLiteral("\U0001F600ab\U0001F600") << "ab" << false << QList<int>{2};
        QTest::newRow("a rejected candidate hides no overlapping match")
            << QStringLiteral("ba.a.") << "a." << false << QList<int>{3};
        QTest::newRow("each search continues after the previous match")
            << QStringLiteral("aaaaa") << "aa" << true << QList<int>{0, 2};
        QTest::newRow("low line and digits") << QStringLiteral("x_1 x1 x") << "x" << false << QList<int>{0, 7};
        QTest::newRow("per paragraph, at document positions")
            << QStringLiteral("x the\nthe y\n\nthe") << "the" << false << QList<int>{2, 6, 13};
        QTest::newRow("no-break space reads as a space")
            << QStringLiteral("a\u00A0b a b") << "a b" << true << QList<int>{0, 4};
        QTest::newRow("no match") << QStringLiteral("alpha") << "beta" << true << QList<int>{};
        QTest::newRow("empty word") << QStringLiteral("alpha") << "" << true << QList<int>{};
    }

    void finds_occurrences()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(bool, partial);
        QFETCH(QList<int>, expected);
        QTextDocument document(text);
        const WordMatches found = find_word_matches(document, word, partial ? WordMatchMode::Partial
                                                                            : WordMatchMode::WholeWords, 1000);
        QCOMPARE(positions(found, int(word.size())), expected);
        QVERIFY(!found.capped);
    }

    void stops_at_the_limit_data()
    {
        QTest::addColumn<int>("occurrences");
        QTest::addColumn<int>("found");
        QTest::addColumn<bool>("capped");
        QTest::newRow("999") << 999 << 999 << false;
        QTest::newRow("exactly 1000 counts as capped") << 1000 << 1000 << true;
        QTest::newRow("1001") << 1001 << 1000 << true;
    }

    void stops_at_the_limit()
    {
        QFETCH(int, occurrences);
        QFETCH(int, found);
        QFETCH(bool, capped);
        // Several paragraphs, so the limit is also honoured across them.
        QStringList paragraphs;
        for (int i = 0; i < occurrences; i += 100)
            paragraphs << QStringList(qMin(100, occurrences - i), QStringLiteral("கட")).join(QStringLiteral(", "));
        QTextDocument document(paragraphs.join(QLatin1Char('\n')));
        const WordMatches result = find_word_matches(document, QStringLiteral("கட"), WordMatchMode::WholeWords, 1000);
        QCOMPARE(int(result.matches.size()), found);
        QCOMPARE(result.capped, capped);
        int previous = -1;
        for (const WordMatch& match : result.matches) {
            QVERIFY(match.position > previous);
            QTextCursor cursor(&document);
            cursor.setPosition(match.position);
            cursor.setPosition(match.position + match.length, QTextCursor::KeepAnchor);
            QCOMPARE(cursor.selectedText(), QStringLiteral("கட"));
            previous = match.position;
        }
    }

    // «கொடு» three times, the middle one decomposed: whichever is selected, all three are
    // found, each with its own length.
    void canonical_forms_are_one_word_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QString>("expected");

        const QString composed = QStringLiteral("\u0B95\u0BCA\u0B9F\u0BC1");
        const QString decomposed = QStringLiteral("\u0B95\u0BC6\u0BBE\u0B9F\u0BC1");
        const QString three = composed + u' ' + decomposed + u' ' + composed;
        QTest::newRow("composed selected") << three << composed << false << "0+4 5+5 11+4";
        QTest::newRow("decomposed selected") << three << decomposed << false << "0+4 5+5 11+4";
        QTest::newRow("partial, decomposed selected") << three << decomposed << true << "0+4 5+5 11+4";
        // «கொ» is a whole word only where it stands alone; partial matching finds the letter.
        QTest::newRow("the letter, partial") << three << QStringLiteral("\u0B95\u0BC6\u0BBE") << true
                                             << "0+2 5+3 11+2";
        QTest::newRow("«ா» is no part of கொ") << three + QStringLiteral(" \u0BAA\u0BBE\u0B9F\u0BC1")
                                                << QStringLiteral("\u0BBE") << true << "17+1";
        QTest::newRow("partial: a stem ends where a letter's signs begin")
            << QStringLiteral("பக்கம் பகல்") << QStringLiteral("பக") << true << "0+2 7+2";
        QTest::newRow("partial: never inside the signs, in either form")
            << three << QStringLiteral("\u0B95\u0BC6") << true << "";
        QTest::newRow("partial: the consonant of கொ, in either form")
            << three << QStringLiteral("\u0B95") << true << "0+1 5+1 11+1";
    }

    void canonical_forms_are_one_word()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(bool, partial);
        QFETCH(QString, expected);
        QTextDocument document(text);
        const WordMatches found =
            find_word_matches(document, word, partial ? WordMatchMode::Partial : WordMatchMode::WholeWords, 1000);
        QCOMPARE(ranges(found), expected);
    }

    // On real prose, partial matching finds what the document's own find finds, less the
    // matches that begin inside a letter cluster or end inside its signs. For this text (Tamil
    // and Latin letters, digits and punctuation) a cluster is a base character and the marks
    // after it. (Qt's own grapheme clusters are no yardstick here: Qt 6.4 joins «க்க» into one.)
    void partial_mode_agrees_with_the_documents_find_on_whole_clusters()
    {
        QFile file(QStringLiteral(KAVREL_FIXTURES_DIR "/mixed-prose-2000.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTextDocument document(QString::fromUtf8(file.readAll()));
        const auto is_mark_at = [&document](int position) { return document.characterAt(position).isMark(); };
        const auto at_boundary = [&](int position) { return !is_mark_at(position); };
        const auto signs_begin = [&](int position) { return is_mark_at(position) && !is_mark_at(position - 1); };
        for (const QString& word : {QStringLiteral("the"), QStringLiteral("க"), QStringLiteral("ம்"),
                                    QStringLiteral("E"), QStringLiteral("ing"), QStringLiteral("கி")}) {
            QList<int> expected;
            for (QTextCursor c = document.find(word); !c.isNull(); c = document.find(word, c)) {
                const int end = c.selectionEnd();
                if (!at_boundary(c.selectionStart()) || !(at_boundary(end) || signs_begin(end)))
                    continue;
                expected << c.selectionStart();
                if (expected.size() == 1000)
                    break;
            }
            const WordMatches found = find_word_matches(document, word, WordMatchMode::Partial, 1000);
            QVERIFY2(!expected.isEmpty(), qPrintable(word));
            QCOMPARE(positions(found, int(word.size())), expected);
            QCOMPARE(found.capped, expected.size() == 1000);
        }
    }
};

QTEST_GUILESS_MAIN(TestWordMatches)
#include "test_word_matches.moc"
