// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide word → script class memo: what each entry is charged, and that both limits
// stop its growth without changing any result.
#include "analysis/script_class.h"
#include "analysis/text_counts.h"

#include <QTest>

using namespace kavrel;

namespace {

// A distinct word for every n, of a class that depends on n: mostly Tamil, mostly English, or
// digits only; padded to `length` units when asked.
QString word_for(int n, int length = 0)
{
    QString digits = QString::number(n);
    switch (n % 3) {
    case 0:
        digits.prepend(QStringLiteral("கவ"));
        break;
    case 1:
        digits.prepend(QStringLiteral("ab"));
        break;
    default:
        break;
    }
    if (digits.size() < length) {
        digits.append(QString(length - digits.size(), u'_')); // counts for neither script
    }
    return digits;
}

std::size_t charge(const QString& word)
{
    return std::size_t(word.size()) * sizeof(char16_t) + SCRIPT_MEMO_ENTRY_BYTES;
}

} // namespace

class TestScriptMemo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void limits();
    void each_entry_is_charged_its_size_plus_32();
    void stops_growing_at_the_entry_limit();
    void stops_growing_at_the_byte_limit();
    void reading_time_is_unchanged_with_a_full_memo();
};

void TestScriptMemo::init()
{
    reset_script_memo_for_tests();
}

void TestScriptMemo::limits()
{
    QCOMPARE(SCRIPT_MEMO_MAX_BYTES, std::size_t(4'194'304));
    QCOMPARE(SCRIPT_MEMO_ENTRY_BYTES, std::size_t(32));
    QCOMPARE(SCRIPT_MEMO_MAX_ENTRIES, std::size_t(57'456));
    QCOMPARE(script_memo_bytes(), std::size_t(0));
    QCOMPARE(script_memo_entries(), std::size_t(0));
}

void TestScriptMemo::each_entry_is_charged_its_size_plus_32()
{
    QCOMPARE(classify_word_script_cached(QStringLiteral("abc")), ScriptClass::English);
    QCOMPARE(script_memo_entries(), std::size_t(1));
    QCOMPARE(script_memo_bytes(), std::size_t(3 * 2 + 32));

    // A hit stores nothing more.
    QCOMPARE(classify_word_script_cached(QStringLiteral("abc")), ScriptClass::English);
    QCOMPARE(script_memo_entries(), std::size_t(1));
    QCOMPARE(script_memo_bytes(), std::size_t(38));

    QCOMPARE(classify_word_script_cached(QStringLiteral("தமிழ்")), ScriptClass::Tamil);
    QCOMPARE(script_memo_entries(), std::size_t(2));
    QCOMPARE(script_memo_bytes(), std::size_t(38 + 5 * 2 + 32));
}

void TestScriptMemo::stops_growing_at_the_entry_limit()
{
    // Short words: the entry limit comes long before the byte budget.
    std::size_t bytes = 0;
    for (int n = 0; n < int(SCRIPT_MEMO_MAX_ENTRIES); ++n) {
        const QString word = word_for(n);
        QCOMPARE(classify_word_script_cached(word), classify_word_script_uncached(word));
        bytes += charge(word);
    }
    QCOMPARE(script_memo_entries(), SCRIPT_MEMO_MAX_ENTRIES);
    QCOMPARE(script_memo_bytes(), bytes);
    QVERIFY(bytes < SCRIPT_MEMO_MAX_BYTES);

    // New words: still the right class, each time they are asked for, and nothing is stored.
    for (int repeat = 0; repeat < 2; ++repeat) {
        for (int n = int(SCRIPT_MEMO_MAX_ENTRIES); n < int(SCRIPT_MEMO_MAX_ENTRIES) + 3000; ++n) {
            const QString word = word_for(n);
            QCOMPARE(classify_word_script_cached(word), classify_word_script_uncached(word));
        }
    }
    QCOMPARE(script_memo_entries(), SCRIPT_MEMO_MAX_ENTRIES);
    QCOMPARE(script_memo_bytes(), bytes);

    // Stored words still come back right.
    for (int n = 0; n < 3000; ++n) {
        const QString word = word_for(n);
        QCOMPARE(classify_word_script_cached(word), classify_word_script_uncached(word));
    }
    QCOMPARE(script_memo_entries(), SCRIPT_MEMO_MAX_ENTRIES);
}

void TestScriptMemo::stops_growing_at_the_byte_limit()
{
    // Long words: 1,000 units charge 2,032 bytes each, so the budget runs out at 2,065 words.
    int stored = 0;
    std::size_t bytes = 0;
    for (int n = 0; bytes < SCRIPT_MEMO_MAX_BYTES; ++n) {
        const QString word = word_for(n, 1000);
        QCOMPARE(classify_word_script_cached(word), classify_word_script_uncached(word));
        bytes += charge(word);
        ++stored;
    }
    QCOMPARE(stored, 2065);
    QCOMPARE(script_memo_entries(), std::size_t(stored));
    QCOMPARE(script_memo_bytes(), bytes);
    QVERIFY(script_memo_bytes() >= SCRIPT_MEMO_MAX_BYTES);

    // Past the budget even a short word is not stored.
    for (int n = stored; n < stored + 500; ++n) {
        for (const QString& word : {word_for(n, 1000), word_for(n)}) {
            QCOMPARE(classify_word_script_cached(word), classify_word_script_uncached(word));
        }
    }
    QCOMPARE(script_memo_entries(), std::size_t(stored));
    QCOMPARE(script_memo_bytes(), bytes);
}

void TestScriptMemo::reading_time_is_unchanged_with_a_full_memo()
{
    const QStringList words{QStringLiteral("தமிழ்"), QStringLiteral("word"), QStringLiteral("2024"),
                            QStringLiteral("Tamilநாடு"), QStringLiteral("நாடுA")};
    const QString expected = QStringLiteral("<1 min | Ta 40% En 40%");
    QCOMPARE(reading_time_body(words, ReadingSpeeds{}), expected);
    QCOMPARE(script_memo_entries(), std::size_t(5));

    reset_script_memo_for_tests();
    for (int n = 0; n < int(SCRIPT_MEMO_MAX_ENTRIES); ++n) {
        classify_word_script_cached(word_for(n));
    }
    const std::size_t bytes = script_memo_bytes();
    QCOMPARE(reading_time_body(words, ReadingSpeeds{}), expected);
    QCOMPARE(script_memo_entries(), SCRIPT_MEMO_MAX_ENTRIES);
    QCOMPARE(script_memo_bytes(), bytes);
}

QTEST_GUILESS_MAIN(TestScriptMemo)
#include "test_script_memo.moc"
