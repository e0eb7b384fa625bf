// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/search_text.h"

#include <QTest>

using namespace kavrel;

// Tests the pure text helpers behind the search commands: how a selection is normalised, whether
// it is one word, and how it is shortened for a menu label.
class TestSearchText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalisation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("only white space") << QStringLiteral(" \t\n ") << QString();
        // Any white space, including paragraph and line separators and the no-break space, counts
        // as a break; each run becomes one space and the ends are trimmed, while Tamil letters and
        // their combining signs stay as they are.
        QTest::newRow("across a paragraph break")
            << (QStringLiteral("Tamil") + QChar(QChar::ParagraphSeparator) + QStringLiteral("  Nadu"))
            << QStringLiteral("Tamil Nadu");
        QTest::newRow("runs and ends") << QStringLiteral("  a \t b\n\nc  ") << QStringLiteral("a b c");
        QTest::newRow("no-break space is white space")
            << (QStringLiteral("a") + QChar(0x00A0) + QStringLiteral("b")) << QStringLiteral("a b");
        QTest::newRow("line separator")
            << (QStringLiteral("a") + QChar(QChar::LineSeparator) + QStringLiteral("b")) << QStringLiteral("a b");
        QTest::newRow("Tamil word kept") << QStringLiteral("தமிழ்") << QStringLiteral("தமிழ்");
    }
    void normalisation()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(normalize_search_text(text), expected);
    }

    void single_word()
    {
        QVERIFY(is_single_word(QStringLiteral("தமிழ்")));
        // "R&D" holds no white space and counts as one word, while "Tamil Nadu" does not.
        QVERIFY(is_single_word(QStringLiteral("R&D")));
        QVERIFY(!is_single_word(QStringLiteral("Tamil Nadu")));
    }

    void labels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString phrase60 = QStringLiteral("the quick brown fox jumps over the lazy dog and keeps running");
        // Text of up to 48 characters is shown whole; anything longer is cut to its first 45
        // characters and "..." is added, so both 49 and 60 characters give 45 plus the dots.
        QTest::newRow("60 characters") << phrase60.left(60) << phrase60.left(45) + QStringLiteral("...");
        QTest::newRow("48 characters shown whole") << QString(48, QLatin1Char('a')) << QString(48, QLatin1Char('a'));
        QTest::newRow("49 characters") << QString(49, QLatin1Char('a')) << QString(45, QLatin1Char('a')) + QStringLiteral("...");
        QTest::newRow("short") << QStringLiteral("word") << QStringLiteral("word");
        // 44 letters, then a character outside the BMP as the 45th: it is kept whole.
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        const QString long_with_pair = QString(44, QLatin1Char('b')) + emoji + QString(10, QLatin1Char('c'));
        QTest::newRow("surrogate pair counted as one character")
            << long_with_pair << QString(44, QLatin1Char('b')) + emoji + QStringLiteral("...");
        // 48 code points, 50 UTF-16 units: still shown whole.
        const QString pairs48 = QString(46, QLatin1Char('d')) + emoji + emoji;
        QTest::newRow("48 code points in 50 units") << pairs48 << pairs48;
    }
    void labels()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(search_label_text(text), shown);
        // Both search labels put the same shortened text in double quotes after their own fixed
        // prefix.
        QCOMPARE(google_search_label(text), QStringLiteral("Search Google for \"") + shown + QStringLiteral("\""));
        QCOMPARE(sorkuvai_search_label(text), QStringLiteral("Search Sorkuvai for \"") + shown + QStringLiteral("\""));
    }
};

QTEST_GUILESS_MAIN(TestSearchText)
#include "test_search_text.moc"
