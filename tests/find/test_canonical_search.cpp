// SPDX-License-Identifier: GPL-3.0-or-later
// The matching behind find, replace and word highlighting: canonically equivalent text is the
// same text (the two stored forms of ொ, ோ and ௌ find each other), matches begin and end on
// letter-cluster boundaries (the Tamil conjuncts க்ஷ and ஸ்ரீ stay whole), a vowel sign searched
// alone finds only a whole tail of signs, and the older rules (case, no-break space, one
// paragraph at a time) still hold.
#include "analysis/letter_clusters.h"
#include "analysis/canonical_search.h"

#include <QTextDocument>
#include <QtTest>

using namespace kavrel;

namespace {

// The three Tamil vowel signs with two stored forms: composed, and as two code points.
const QString O_COMPOSED = QStringLiteral("\u0BCA");      // ொ
const QString O_DECOMPOSED = QStringLiteral("\u0BC6\u0BBE");
const QString OO_COMPOSED = QStringLiteral("\u0BCB");     // ோ
const QString OO_DECOMPOSED = QStringLiteral("\u0BC7\u0BBE");
const QString AU_COMPOSED = QStringLiteral("\u0BCC");     // ௌ
const QString AU_DECOMPOSED = QStringLiteral("\u0BC6\u0BD7");

QString ranges_text(const QList<TextRange>& ranges)
{
    QStringList parts;
    for (const TextRange& r : ranges)
        parts << QStringLiteral("%1-%2").arg(r.start).arg(r.end);
    return parts.join(u' ');
}

QList<TextRange> all_matches(const QString& text, const QString& needle)
{
    CanonicalSearch search(needle);
    QList<TextRange> found;
    search.for_each_match(text, 0, [&found](const TextRange& r) {
        found << r;
        return true;
    });
    return found;
}

} // namespace

class TestCanonicalSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void either_form_finds_both_data()
    {
        QTest::addColumn<QString>("composed");
        QTest::addColumn<QString>("decomposed");
        QTest::newRow("ொ (கொடு)") << O_COMPOSED << O_DECOMPOSED;
        QTest::newRow("ோ (கோடு)") << OO_COMPOSED << OO_DECOMPOSED;
        QTest::newRow("ௌ (கௌடு)") << AU_COMPOSED << AU_DECOMPOSED;
    }

    // The word three times, composed, decomposed and composed again: typed in either form the
    // needle finds all three, each as its own whole text.
    void either_form_finds_both()
    {
        QFETCH(QString, composed);
        QFETCH(QString, decomposed);
        const QString first = QStringLiteral("க") + composed + QStringLiteral("டு");
        const QString second = QStringLiteral("க") + decomposed + QStringLiteral("டு");
        const QString text = first + u' ' + second + u' ' + first;
        const int a = 0;
        const int b = int(first.size()) + 1;
        const int c = b + int(second.size()) + 1;
        const QString expected = QStringLiteral("%1-%2 %3-%4 %5-%6")
                                     .arg(a).arg(a + first.size())
                                     .arg(b).arg(b + second.size())
                                     .arg(c).arg(c + first.size());
        QCOMPARE(ranges_text(all_matches(text, first)), expected);
        QCOMPARE(ranges_text(all_matches(text, second)), expected);
        // The sign alone, in either form, is the whole tail of each of the three clusters.
        const QString tails = QStringLiteral("%1-%2 %3-%4 %5-%6")
                                  .arg(a + 1).arg(a + 1 + composed.size())
                                  .arg(b + 1).arg(b + 1 + decomposed.size())
                                  .arg(c + 1).arg(c + 1 + composed.size());
        QCOMPARE(ranges_text(all_matches(text, composed)), tails);
        QCOMPARE(ranges_text(all_matches(text, decomposed)), tails);
    }

    void matches_keep_letter_clusters_whole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("expected");

        // பக்கம் is ப க ் க ம ்: the clusters ப, க், க, ம்.
        const QString pakkam = QStringLiteral("பக்கம்");
        QTest::newRow("«பக» would end before the virama") << pakkam << "பக" << "";
        QTest::newRow("«பக்» ends on a boundary") << pakkam << "பக்" << "0-3";
        QTest::newRow("«க» only where it stands bare") << pakkam << "க" << "3-4";
        QTest::newRow("«கம்» is whole clusters") << pakkam << "கம்" << "3-6";

        // க்ஷ (KA, virama, SSA) is one letter.
        const QString kssa = QStringLiteral("க்ஷ");
        QTest::newRow("க்ஷ: not «க»") << kssa << "க" << "";
        QTest::newRow("க்ஷ: not «க்»") << kssa << "க்" << "";
        QTest::newRow("க்ஷ: not «ஷ»") << kssa << "ஷ" << "";
        QTest::newRow("க்ஷ: the whole letter") << kssa << "க்ஷ" << "0-3";
        QTest::newRow("க்ஷா: not without its sign") << QStringLiteral("க்ஷா") << "க்ஷ" << "";
        QTest::newRow("க்ஷா: the sign is its tail") << QStringLiteral("க்ஷா") << "ா" << "3-4";
        QTest::newRow("ஷ alone is found") << QStringLiteral("க்ஷ ஷ") << "ஷ" << "4-5";

        // ஸ்ரீ (SA, virama, RA, II) is one letter, in its SHA spelling too.
        const QString sri = QStringLiteral("ஸ்ரீ");
        QTest::newRow("ஸ்ரீ: not «ஸ்»") << sri << "ஸ்" << "";
        QTest::newRow("ஸ்ரீ: not «ரீ»") << sri << "ரீ" << "";
        QTest::newRow("ஸ்ரீ: not «ர»") << sri << "ர" << "";
        QTest::newRow("ஸ்ரீ: the whole letter") << QStringLiteral("ஸ்ரீ ஸ்ரீ") << "ஸ்ரீ" << "0-4 5-9";
        QTest::newRow("ஶ்ரீ: not «ரீ»") << QStringLiteral("ஶ்ரீ") << "ரீ" << "";
        QTest::newRow("ஸ்ரா is two letters") << QStringLiteral("ஸ்ரா") << "ரா" << "2-4";

        // A vowel sign alone: only the whole tail of a cluster.
        const QString signs = QStringLiteral("கா க") + O_COMPOSED + QStringLiteral(" க") + O_DECOMPOSED
                              + QStringLiteral(" க") + OO_COMPOSED;
        QTest::newRow("«ா» finds கா, not கொ or கோ") << signs << "ா" << "1-2";
        QTest::newRow("«ெ» is not the tail of decomposed கொ") << signs << "ெ" << "";
        QTest::newRow("«ை» in கை") << QStringLiteral("கை பை") << "ை" << "1-2 4-5";
        QTest::newRow("«ா» with what follows it") << QStringLiteral("பாடு பாட்டு") << "ாடு" << "1-4";
        QTest::newRow("the virama alone") << QStringLiteral("கண்") << "்" << "2-3";

        // Latin and other scripts follow ICU's grapheme clusters.
        QTest::newRow("«e» is not half of e + acute") << QStringLiteral("e\u0301 e") << "e" << "3-4";
        QTest::newRow("«é» finds e + acute") << QStringLiteral("e\u0301 \u00E9") << "\u00E9" << "0-2 3-4";
        QTest::newRow("a zero-width joiner belongs to the cluster before it")
            << QStringLiteral("கட\u200Dம்") << "கட" << "";
        QTest::newRow("not half of an emoji sequence")
            << QStringLiteral("\U0001F469\u200D\U0001F4BB \U0001F469") << "\U0001F469" << "6-8";
    }

    void matches_keep_letter_clusters_whole()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(QString, expected);
        QCOMPARE(ranges_text(all_matches(text, needle)), expected);
    }

    void older_rules_still_hold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("expected");
        QTest::newRow("case is ignored") << QStringLiteral("The Cat sat. A cat ran.") << "cat" << "4-7 15-18";
        QTest::newRow("each search continues after the previous match") << QStringLiteral("aaaaa") << "aa" << "0-2 2-4";
        QTest::newRow("a space finds a no-break space") << QStringLiteral("a\u00A0b a b") << "a b" << "0-3 4-7";
        QTest::newRow("a no-break space finds a space") << QStringLiteral("a\u00A0b a b") << "a\u00A0b" << "0-3 4-7";
        QTest::newRow("punctuation and spaces") << QStringLiteral("One. Two.") << ". " << "3-5";
        QTest::newRow("empty needle") << QStringLiteral("abc") << "" << "";
        // A decomposed text ahead of the match shifts nothing.
        QTest::newRow("offsets after a decomposed sign")
            << QStringLiteral("க") + O_DECOMPOSED + QStringLiteral("ம் ம்") << "ம்" << "3-5 6-8";
        QTest::newRow("offsets after a composed sign")
            << QStringLiteral("க") + O_COMPOSED + QStringLiteral("ம் ம்") << "ம்" << "2-4 5-7";
    }

    void older_rules_still_hold()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(QString, expected);
        QCOMPARE(ranges_text(all_matches(text, needle)), expected);
    }

    // A rejected candidate (here one that ends inside a cluster) hides no match after it, and a
    // match must start at or after the given offset.
    void starting_offsets_and_rejections()
    {
        CanonicalSearch search(QStringLiteral("கக"));
        // க க ் க க: the candidate at 0 would end before the virama; the one at 3 is a match.
        const QString text = QStringLiteral("கக்கக");
        QCOMPARE(ranges_text(all_matches(text, QStringLiteral("கக"))), QStringLiteral("3-5"));
        QCOMPARE(search.first_match(QStringLiteral("aa கக கக"), 4), std::optional<TextRange>(TextRange{6, 8}));
        QVERIFY(!search.first_match(QStringLiteral("aa கக கக"), 7));

        CanonicalSearch accept_second(QStringLiteral("ab"));
        QList<TextRange> found;
        accept_second.for_each_match(
            QStringLiteral("ab ab ab"), 0, [&found](const TextRange& r) { found << r; return true; },
            [](QStringView, const TextRange& r) { return r.start != 3; });
        QCOMPARE(ranges_text(found), QStringLiteral("0-2 6-8"));
    }

    void finds_in_a_document_from_a_position()
    {
        QTextDocument document(QStringLiteral("கொடு one\nx கொடு\n\nகொடு"));
        CanonicalSearch search(QStringLiteral("க") + O_DECOMPOSED + QStringLiteral("டு"));
        QCOMPARE(find_in_document(search, document, 0), std::optional<TextRange>(TextRange{0, 4}));
        QCOMPARE(find_in_document(search, document, 1), std::optional<TextRange>(TextRange{11, 15}));
        QCOMPARE(find_in_document(search, document, 12), std::optional<TextRange>(TextRange{17, 21}));
        QVERIFY(!find_in_document(search, document, 18));
        // A needle holding a line break never matches: a match lies inside one paragraph.
        CanonicalSearch across(QStringLiteral("one\nx"));
        QVERIFY(!find_in_document(across, document, 0));
    }

    void letter_cluster_boundaries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("boundaries");
        QTest::newRow("பக்கம்") << QStringLiteral("பக்கம்") << QList<int>{0, 1, 3, 4, 6};
        QTest::newRow("decomposed கொ") << QStringLiteral("க") + O_DECOMPOSED << QList<int>{0, 3};
        QTest::newRow("க்ஷ is one") << QStringLiteral("அக்ஷரம்") << QList<int>{0, 1, 4, 5, 7};
        QTest::newRow("ஸ்ரீ is one") << QStringLiteral("ஸ்ரீமான்") << QList<int>{0, 4, 6, 8};
        QTest::newRow("a surrogate pair is never split") << QStringLiteral("a\U0001F600b") << QList<int>{0, 1, 3, 4};
        QTest::newRow("regional indicators in pairs")
            << QStringLiteral("\U0001F1EE\U0001F1F3\U0001F1EE\U0001F1F3") << QList<int>{0, 4, 8};
    }

    void letter_cluster_boundaries()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, boundaries);
        LetterClusters clusters(text);
        QList<int> found;
        for (int i = 0; i <= text.size(); ++i) {
            if (clusters.boundary(i))
                found << i;
        }
        QCOMPARE(found, boundaries);
    }
};

QTEST_GUILESS_MAIN(TestCanonicalSearch)
#include "test_canonical_search.moc"
