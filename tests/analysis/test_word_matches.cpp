// SPDX-License-Identifier: GPL-3.0-or-later
// The search behind word match highlighting: whole words in the program's own sense of a word
// character (so Tamil vowel signs and the virama hold a word together), partial matching, and
// the limit on the number of occurrences.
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

    void partial_mode_agrees_with_the_documents_find()
    {
        QFile file(QStringLiteral(KAVREL_FIXTURES_DIR "/mixed-prose-2000.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTextDocument document(QString::fromUtf8(file.readAll()));
        for (const QString& word : {QStringLiteral("the"), QStringLiteral("க"), QStringLiteral("ம்"),
                                    QStringLiteral("E"), QStringLiteral("ing")}) {
            QList<int> expected;
            for (QTextCursor c = document.find(word); !c.isNull(); c = document.find(word, c)) {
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
