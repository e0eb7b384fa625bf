// SPDX-License-Identifier: GPL-3.0-or-later
// Word segmentation, script classes, sentence and character counts, the reading-time text and
// the counts record, checked on hand-made examples, on a fixture of real mixed prose and on
// random text against a deliberately plain reference written here.
#include "analysis/script_class.h"
#include "analysis/text_counts.h"
#include "editor/unicode_forms.h"
#include "editor/words.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <utility>
#include <vector>

using namespace kavrel;

namespace {

// ---- The reference: the rules written out as plainly as possible, one code point at a time.

struct RefChar {
    // A code point, or the value of a lone surrogate unit when no pair forms.
    char32_t cp;
    qsizetype offset; // UTF-16 offset of the character
};

// Splits text into code points: a high surrogate followed by a low one becomes one supplementary
// code point at the high unit's offset, and any other unit, a stray surrogate included, stands
// alone with its own value. Example: "a😀" gives U+0061 at 0 and U+1F600 at 1.
std::vector<RefChar> ref_chars(QStringView text)
{
    std::vector<RefChar> out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.push_back({QChar::surrogateToUcs4(c, text[i + 1]), i});
            // Skips the low surrogate already used in the pair.
            ++i;
        } else {
            out.push_back({c.unicode(), i});
        }
    }
    return out;
}

// A word character is any letter, number or mark category; connector punctuation such as '_',
// format characters such as ZWJ and the soft hyphen, and all punctuation fall outside. Values
// above U+10FFFF and lone surrogate values are rejected before QChar::category is asked, so a
// stray surrogate separates words.
bool ref_is_word_char(char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return false;
    }
    const QChar::Category c = QChar::category(cp);
    return c == QChar::Letter_Uppercase || c == QChar::Letter_Lowercase || c == QChar::Letter_Titlecase
        || c == QChar::Letter_Modifier || c == QChar::Letter_Other || c == QChar::Number_DecimalDigit
        || c == QChar::Number_Letter || c == QChar::Number_Other || c == QChar::Mark_NonSpacing
        || c == QChar::Mark_SpacingCombining || c == QChar::Mark_Enclosing;
}

bool ref_is_connector(char32_t cp)
{
    // Only these four join words, and only between word characters; the non-breaking hyphen
    // U+2011, dashes and U+2018 do not.
    return cp == U'\'' || cp == U'-' || cp == 0x2010 || cp == 0x2019;
}

// Word spans as [start, end) UTF-16 offsets. A connector stays in the word only when a word has
// already begun and the next code point is a word character; otherwise any non-word code point
// closes the open span. Example: "a--b" closes at the first '-' (its successor is '-'), the second
// '-' opens nothing, giving 0-1 3-4; "'tis" gives 1-4 because the apostrophe has no word before
// it.
std::vector<std::pair<qsizetype, qsizetype>> ref_spans(QStringView text)
{
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    const std::vector<RefChar> chars = ref_chars(text);
    qsizetype start = -1;
    for (std::size_t k = 0; k < chars.size(); ++k) {
        const char32_t cp = chars[k].cp;
        if (ref_is_word_char(cp)) {
            if (start < 0) {
                start = chars[k].offset;
            }
        } else if (ref_is_connector(cp) && start >= 0 && k + 1 < chars.size()
                   && ref_is_word_char(chars[k + 1].cp)) {
            // the connector stays in the word
        } else if (start >= 0) {
            spans.emplace_back(start, chars[k].offset);
            start = -1;
        }
    }
    // A word running to the end of the text closes at text.size().
    if (start >= 0) {
        spans.emplace_back(start, text.size());
    }
    return spans;
}

QStringList ref_words(QStringView text)
{
    QStringList words;
    for (const auto& [start, end] : ref_spans(text)) {
        words.append(text.mid(start, end - start).toString());
    }
    return words;
}

// Counts Tamil-block code points (U+0B80 to U+0BFF, so vowel signs, virama and Tamil digits too)
// against ASCII letters only; accented Latin, Greek, digits and connectors count for neither. The
// larger count wins and a tie, zero to zero included, is "other". Example: "Tamilநாடு" has five
// ASCII letters against four Tamil code points, so it is english.
QString ref_class(QStringView word)
{
    int tamil = 0;
    int english = 0;
    for (const RefChar& c : ref_chars(word)) {
        if (c.cp >= 0x0B80 && c.cp <= 0x0BFF) {
            ++tamil;
        } else if ((c.cp >= 'A' && c.cp <= 'Z') || (c.cp >= 'a' && c.cp <= 'z')) {
            ++english;
        }
    }
    if (tamil > english) {
        return QStringLiteral("tamil");
    }
    if (english > tamil) {
        return QStringLiteral("english");
    }
    return QStringLiteral("other");
}

bool ref_is_terminator(char32_t cp)
{
    // The terminators are all in the BMP; testing cp < 0x10000 first stops the narrowing to
    // char16_t from folding a supplementary code point onto one of them.
    return cp < 0x10000
        && QStringView(u".!?\u0964\u0965\u3002\uFF01\uFF1F\u061F").contains(QChar(char16_t(cp)));
}

// The start of the letter cluster that ends at `end`: back over the marks and joiners that
// extend a cluster to its base, with the Tamil conjuncts க்ஷ and ஸ்ரீ taken whole.
qsizetype ref_cluster_start(QStringView text, qsizetype end)
{
    // Requires end > 0: chars must hold at least one entry for k to be a valid index.
    const std::vector<RefChar> chars = ref_chars(text.first(end));
    std::size_t k = chars.size() - 1;
    const auto extends = [](char32_t cp) {
        const QChar::Category c = QChar::category(cp);
        return c == QChar::Mark_NonSpacing || c == QChar::Mark_SpacingCombining || c == QChar::Mark_Enclosing
            || cp == 0x200C || cp == 0x200D;
    };
    // Steps back over marks, ZWNJ and ZWJ, stopping at index 0, so a text of marks alone yields
    // its first unit.
    while (k > 0 && extends(chars[k].cp))
        --k;
    qsizetype start = chars[k].offset;
    const QString before = text.first(end).toString();
    // A conjunct occurrence that starts before the found base and reaches past it pulls the start
    // back to the conjunct's beginning. Example: for "க்ஷ." with end 3 the base ஷ sits at 2; க்ஷ
    // found at 0 covers 0 to 3, so the start becomes 0. Only the last occurrence of each conjunct
    // is looked at.
    for (const QString& conjunct : {QStringLiteral("க்ஷ"), QStringLiteral("ஸ்ரீ"), QStringLiteral("ஶ்ரீ")}) {
        const qsizetype at = before.lastIndexOf(conjunct);
        if (at >= 0 && at < start && at + conjunct.size() > start)
            start = at;
    }
    return start;
}

// A period that ends no sentence: between two digits, or after one Tamil or Latin letter
// cluster that stands alone; never in a run of terminators.
bool ref_period_continues(QStringView text, qsizetype i)
{
    // Only '.' can continue a sentence, and a period at offset 0 never does, which also keeps
    // ref_cluster_start's precondition.
    if (text[i] != u'.' || i == 0)
        return false;
    const bool has_next = i + 1 < text.size();
    // A period followed by any terminator belongs to a run and ends the sentence: "J.. K" and
    // "2.!5" count two.
    if (has_next && ref_is_terminator(text[i + 1].unicode()))
        return false;
    // Digits on both sides make a decimal point, so "3.14" is one sentence; "2. 5" fails this test
    // because of the space.
    if (has_next && text[i - 1].isDigit() && text[i + 1].isDigit())
        return true;
    const qsizetype start = ref_cluster_start(text, i);
    // The base is the first code point of the cluster before the period; it must be a Tamil letter
    // (U+0B85 to U+0BB9) or a Latin-script letter, so a digit, a Greek letter or another period
    // before it ends the sentence.
    const char32_t base = ref_chars(text.sliced(start, i - start)).front().cp;
    const bool letter = (base >= 0x0B85 && base <= 0x0BB9)
        || (QChar::isLetter(base) && QChar::script(base) == QChar::Script_Latin);
    if (!letter)
        return false;
    // A cluster at the very start of the text has nothing before it to extend it, so it is an
    // initial.
    if (start == 0)
        return true;
    const std::vector<RefChar> before = ref_chars(text.first(start));
    // A word character just before the cluster makes it the end of a longer word: in "Mr. Smith"
    // the r follows M, so the period ends the sentence.
    if (ref_is_word_char(before.back().cp))
        return false;
    // A connector that itself follows a word character also ties the letter into a word, as in
    // "x-y. Then"; an en dash is no connector, so in "x –y. Then" the y stays an initial.
    return !(ref_is_connector(before.back().cp) && before.size() >= 2 && ref_is_word_char(before[before.size() - 2].cp));
}

qsizetype ref_sentences(QStringView text)
{
    // Cut into pieces at the terminators (an empty piece between two of a run does not count)
    // and count the pieces that hold anything but white space.
    qsizetype count = 0;
    bool piece_has_content = false;
    // Each terminator closes the current piece and adds one only when the piece held a non-space
    // code point; the piece after the last terminator is added at the end. Example: "Wait...
    // what?!" closes "Wait" (1), two empty pieces, " what" (2), one empty piece, and ends empty:
    // 2.
    for (const RefChar& c : ref_chars(text)) {
        if (ref_is_terminator(c.cp) && !ref_period_continues(text, c.offset)) {
            count += piece_has_content;
            piece_has_content = false;
        } else if (!QChar::isSpace(c.cp)) {
            piece_has_content = true;
        }
    }
    return count + piece_has_content;
}

qsizetype ref_code_points(QStringView text)
{
    // Raw code points, a lone surrogate counting as one.
    return qsizetype(ref_chars(text).size());
}

// Characters as the counter counts them: code points of the text in NFC, by Qt's normaliser.
qsizetype ref_nfc_chars(QStringView text)
{
    return ref_code_points(text.toString().normalized(QString::NormalizationForm_C));
}

// The defaults 150 and 250 are the Tamil and English speeds; "other" words are read at 180 per
// minute, and speeds below 1 are clamped to 1.
QString ref_reading(const QStringList& words, int tamil_wpm = 150, int english_wpm = 250)
{
    // No words gives the bare "<1 min", without shares.
    if (words.isEmpty()) {
        return QStringLiteral("<1 min");
    }
    double t = 0;
    double e = 0;
    double o = 0;
    for (const QString& w : words) {
        const QString c = ref_class(w);
        (c == QLatin1String("tamil") ? t : c == QLatin1String("english") ? e : o) += 1;
    }
    // Example: 70 Tamil and 180 English words at 150 and 250 give 0.467 + 0.72 = 1.187 minutes,
    // shown as "2 min", with shares 28% and 72%.
    const double minutes = t / std::max(tamil_wpm, 1) + e / std::max(english_wpm, 1) + o / 180;
    // Shares are taken of all words, so other words lower both: one other and one Tamil word give
    // Ta 50% En 0%. Under a minute shows "<1" and the rest round up, so exactly 1.0 shows "1".
    const double n = double(words.size());
    // std::nearbyint rounds halves to even in the default rounding mode.
    return QStringLiteral("%1 min | Ta %2% En %3%")
        .arg(minutes < 1.0 ? QStringLiteral("<1") : QString::number(std::ceil(minutes)))
        .arg(std::nearbyint(t * 100.0 / n))
        .arg(std::nearbyint(e * 100.0 / n));
}

// ---- Helpers.

QString spans_text(const std::vector<WordSpan>& spans)
{
    // Formats spans as "start-end" pairs joined by spaces, the shape of the expected column in
    // word_spans_data; no spans gives an empty string.
    QStringList parts;
    for (const WordSpan& s : spans) {
        parts.append(QStringLiteral("%1-%2").arg(s.start).arg(s.end));
    }
    return parts.join(u' ');
}

QString spans_text(const std::vector<std::pair<qsizetype, qsizetype>>& spans)
{
    // Converts the reference's pairs so both scanners are compared through the same text form.
    std::vector<WordSpan> converted;
    for (const auto& [start, end] : spans) {
        converted.push_back({start, end});
    }
    return spans_text(converted);
}

QStringList word_list(const QString& word, int times)
{
    QStringList words;
    for (int i = 0; i < times; ++i) {
        words.append(word);
    }
    return words;
}

// The tests below set these flags in the order words, sentences, chars, reading.
const CounterFlags ALL_COUNTERS{true, true, true, true};

// Five code points, all in the Tamil block, so it classifies as tamil.
const QString TAMIL_WORD = QStringLiteral("தமிழ்");
// EMOJI and MATH_BOLD_A each take two UTF-16 units, which the span offsets below reflect.
const QString EMOJI = QStringLiteral("\U0001F600");      // 😀, not a word character
const QString MATH_BOLD_A = QStringLiteral("\U0001D400"); // 𝐀, a letter outside the BMP

} // namespace

// Each _data slot feeds its namesake through QFETCH, and most checks pair the library call with
// the reference above.
class TestWordAnalysis : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void word_spans_data();
    void word_spans();
    void word_characters_follow_unicode_categories();
    void script_classes_data();
    void script_classes();
    void sentences_data();
    void sentences();
    void character_counts_data();
    void character_counts();
    void reading_time_data();
    void reading_time();
    void counts_record_holds_only_enabled_counters();
    void empty_text_counts_nothing();
    void mixed_prose_fixture();
    void random_text_matches_reference();
};

// Rows give the text, the expected [start, end) spans in UTF-16 units and the tokens; an empty
// spans string means no words.
void TestWordAnalysis::word_spans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spans");
    QTest::addColumn<QStringList>("tokens");

    QTest::newRow("empty") << QString() << QString() << QStringList();
    QTest::newRow("punctuation and spaces") << QStringLiteral("... !!") << QString() << QStringList();
    QTest::newRow("don't stop") << QStringLiteral("don't stop") << QStringLiteral("0-5 6-10")
                                << QStringList{"don't", "stop"};
    QTest::newRow("well-known") << QStringLiteral("well-known") << QStringLiteral("0-10")
                                << QStringList{"well-known"};
    QTest::newRow("rock’n’roll") << QStringLiteral("rock’n’roll") << QStringLiteral("0-11")
                                 << QStringList{"rock’n’roll"};
    QTest::newRow("U+2010 hyphen joins") << QStringLiteral("well\u2010known") << QStringLiteral("0-10")
                                         << QStringList{"well\u2010known"};
    // U+2011 is no connector, so it splits where U+2010 joins.
    QTest::newRow("U+2011 non-breaking hyphen splits")
        << QStringLiteral("well\u2011known") << QStringLiteral("0-4 5-10") << QStringList{"well", "known"};
    QTest::newRow("en dash splits") << QStringLiteral("a\u2013b") << QStringLiteral("0-1 2-3")
                                    << QStringList{"a", "b"};
    QTest::newRow("Tamil vowel signs and virama") << QStringLiteral("தமிழ் நாடு")
                                                  << QStringLiteral("0-5 6-10")
                                                  << QStringList{"தமிழ்", "நாடு"};
    QTest::newRow("Tamil digits") << QStringLiteral("௧௨௩") << QStringLiteral("0-3") << QStringList{"௧௨௩"};
    QTest::newRow("a--b") << QStringLiteral("a--b") << QStringLiteral("0-1 3-4") << QStringList{"a", "b"};
    QTest::newRow("a'-b") << QStringLiteral("a'-b") << QStringLiteral("0-1 3-4") << QStringList{"a", "b"};
    QTest::newRow("snake_case") << QStringLiteral("snake_case") << QStringLiteral("0-5 6-10")
                                << QStringList{"snake", "case"};
    QTest::newRow("3.14") << QStringLiteral("3.14") << QStringLiteral("0-1 2-4") << QStringList{"3", "14"};
    QTest::newRow("e-") << QStringLiteral("e-") << QStringLiteral("0-1") << QStringList{"e"};
    QTest::newRow("'tis") << QStringLiteral("'tis") << QStringLiteral("1-4") << QStringList{"tis"};
    QTest::newRow("rock-") << QStringLiteral("rock-") << QStringLiteral("0-4") << QStringList{"rock"};
    QTest::newRow("rock- n") << QStringLiteral("rock- n") << QStringLiteral("0-4 6-7")
                             << QStringList{"rock", "n"};
    // ZWJ, ZWNJ and the soft hyphen are neither word characters nor connectors, so each ends a
    // word.
    QTest::newRow("ZWJ splits") << QStringLiteral("க\u200Dஷ") << QStringLiteral("0-1 2-3")
                                << QStringList{"க", "ஷ"};
    QTest::newRow("ZWNJ splits") << QStringLiteral("ab\u200Ccd") << QStringLiteral("0-2 3-5")
                                 << QStringList{"ab", "cd"};
    QTest::newRow("soft hyphen splits") << QStringLiteral("ab\u00ADcd") << QStringLiteral("0-2 3-5")
                                        << QStringList{"ab", "cd"};
    QTest::newRow("combining accent") << QStringLiteral("cafe\u0301 ok") << QStringLiteral("0-5 6-8")
                                      << QStringList{"cafe\u0301", "ok"};
    QTest::newRow("line break") << QStringLiteral("one\ntwo") << QStringLiteral("0-3 4-7")
                                << QStringList{"one", "two"};
    // Offsets count UTF-16 units: the emoji takes 3 and 4, so "there" starts at 6.
    QTest::newRow("emoji separates, two units")
        << QStringLiteral("hi ") + EMOJI + QStringLiteral(" there") << QStringLiteral("0-2 6-11")
        << QStringList{"hi", "there"};
    QTest::newRow("emoji inside a word") << QStringLiteral("a") + EMOJI + QStringLiteral("b")
                                         << QStringLiteral("0-1 3-4") << QStringList{"a", "b"};
    // An apostrophe joins only before a word character and the emoji is none, so the word ends at
    // 1.
    QTest::newRow("connector before an emoji") << QStringLiteral("a'") + EMOJI << QStringLiteral("0-1")
                                               << QStringList{"a"};
    QTest::newRow("letter outside the BMP") << MATH_BOLD_A + MATH_BOLD_A + QStringLiteral(" x")
                                            << QStringLiteral("0-4 5-6")
                                            << QStringList{MATH_BOLD_A + MATH_BOLD_A, "x"};
    QTest::newRow("connector before a letter outside the BMP")
        << QStringLiteral("a-") + MATH_BOLD_A << QStringLiteral("0-4") << QStringList{"a-" + MATH_BOLD_A};
    // Lone surrogates, high or low, are not word characters, so each one splits: a, b and c.
    QTest::newRow("stray surrogates separate")
        << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00) + QStringLiteral("c")
        << QStringLiteral("0-1 2-3 4-5") << QStringList{"a", "b", "c"};

    // Around the scanner's 64-unit blocks.
    const QString a63(63, u'a');
    // The apostrophe sits at offset 63, the last unit of the first block, and b at 64, so the
    // connector rule must look into the next block.
    QTest::newRow("connector on a block's last unit") << a63 + QStringLiteral("'b") << QStringLiteral("0-65")
                                                      << QStringList{a63 + "'b"};
    QTest::newRow("connector on a block's first unit")
        << QString(64, u'a') + QStringLiteral("'b") << QStringLiteral("0-66") << QStringList{QString(64, u'a') + "'b"};
    // After 63 spaces the apostrophe at 63 has no word before it and is dropped, leaving b at 64
    // to 65.
    QTest::newRow("connector on a block's last unit, no word before")
        << QString(63, u' ') + QStringLiteral("'b") << QStringLiteral("64-65") << QStringList{"b"};
    // The hyphen at 63 is followed by a space, so the word closes at 63 and b starts at 65.
    QTest::newRow("connector ending a block's last word") << a63 + QStringLiteral("- b")
                                                          << QStringLiteral("0-63 65-66") << QStringList{a63, "b"};
    // The high surrogate is unit 63 and the low one unit 64, so the pair must be read across the
    // block edge.
    QTest::newRow("pair across a block boundary") << a63 + MATH_BOLD_A << QStringLiteral("0-65")
                                                  << QStringList{a63 + MATH_BOLD_A};
    QTest::newRow("emoji across a block boundary") << a63 + EMOJI + QStringLiteral("b")
                                                   << QStringLiteral("0-63 65-66") << QStringList{a63, "b"};
    QTest::newRow("word ending exactly at a block boundary") << QString(64, u'x') << QStringLiteral("0-64")
                                                             << QStringList{QString(64, u'x')};
    // 150 letters from offset 1 cross both edges at 64 and 128.
    QTest::newRow("word over three blocks") << QStringLiteral(" ") + QString(150, u'z') + QStringLiteral(" q")
                                            << QStringLiteral("1-151 152-153")
                                            << QStringList{QString(150, u'z'), "q"};
}

void TestWordAnalysis::word_spans()
{
    QFETCH(QString, text);
    QFETCH(QString, spans);
    QFETCH(QStringList, tokens);

    // The library spans, the library tokens and the reference are all checked against the row, and
    // count_text must count as many words as there are tokens.
    QCOMPARE(spans_text(extract_word_spans(text)), spans);
    QCOMPARE(extract_word_tokens(text), tokens);
    QCOMPARE(spans_text(ref_spans(text)), spans); // the reference agrees with the examples too
    QCOMPARE(count_text(text, ALL_COUNTERS, ReadingSpeeds{}).words, tokens.size());
}

void TestWordAnalysis::word_characters_follow_unicode_categories()
{
    // Every code point, twice: the first pass fills the memo, the second reads it.
    for (int pass = 0; pass < 2; ++pass) {
        for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
            // A mismatch stops the test at the first differing code point and names it in hex with
            // the pass.
            if (is_word_char(cp) != ref_is_word_char(cp)) {
                QFAIL(qPrintable(QStringLiteral("U+%1 in pass %2").arg(uint(cp), 4, 16, QChar(u'0')).arg(pass)));
            }
        }
    }
    // One past the last code point is no word character, nor are '_', the apostrophe or ZWJ, while
    // the Tamil virama and vowel signs, being marks, are.
    QVERIFY(!is_word_char(0x110000));
    QVERIFY(!is_word_char(U'_'));
    QVERIFY(!is_word_char(U'\''));
    QVERIFY(!is_word_char(0x200D));
    QVERIFY(is_word_char(0x0BCD)); // TAMIL SIGN VIRAMA
    QVERIFY(is_word_char(0x0BBF)); // TAMIL VOWEL SIGN I
    // The connector set matches ref_is_connector: these four are in; the non-breaking hyphen, en
    // and em dash, '_' and U+2018 are out.
    for (char32_t cp : {U'\'', U'-', char32_t(0x2010), char32_t(0x2019)}) {
        QVERIFY(is_word_connector(cp));
    }
    for (char32_t cp : {char32_t(0x2011), char32_t(0x2013), char32_t(0x2014), U'_', char32_t(0x2018)}) {
        QVERIFY(!is_word_connector(cp));
    }
}

void TestWordAnalysis::script_classes_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("script");

    QTest::newRow("Tamil") << QStringLiteral("தமிழ்") << QStringLiteral("tamil");
    QTest::newRow("English") << QStringLiteral("hello") << QStringLiteral("english");
    // café scores three ASCII letters against none, é counting for neither side.
    QTest::newRow("café: accented letter counts for neither") << QStringLiteral("café") << QStringLiteral("english");
    QTest::newRow("2024") << QStringLiteral("2024") << QStringLiteral("other");
    QTest::newRow("Aக: a tie") << QStringLiteral("Aக") << QStringLiteral("other");
    QTest::newRow("Tamilநாடு: five to four") << QStringLiteral("Tamilநாடு") << QStringLiteral("english");
    QTest::newRow("நாடுA: counts, not the first character") << QStringLiteral("நாடுA") << QStringLiteral("tamil");
    QTest::newRow("Tamil digits") << QStringLiteral("௧௨") << QStringLiteral("tamil");
    // Greek scores zero to zero and falls to other, like the digits of 2024.
    QTest::newRow("Greek") << QStringLiteral("λόγος") << QStringLiteral("other");
    QTest::newRow("don't") << QStringLiteral("don't") << QStringLiteral("english");
    QTest::newRow("empty") << QString() << QStringLiteral("other");
}

void TestWordAnalysis::script_classes()
{
    QFETCH(QString, word);
    QFETCH(QString, script);

    // The uncached call, the first cached call and a repeat must all agree with the row and with
    // the reference.
    QCOMPARE(script_class_name(classify_word_script_uncached(word)), script);
    QCOMPARE(script_class_name(classify_word_script_cached(word)), script);
    QCOMPARE(script_class_name(classify_word_script_cached(word)), script); // from the memo now
    QCOMPARE(ref_class(word), script);
}

void TestWordAnalysis::sentences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("sentences");

    QTest::newRow("empty") << QString() << qsizetype(0);
    QTest::newRow("white space only") << QStringLiteral(" \n\t\u00A0\u3000\u2029") << qsizetype(0);
    QTest::newRow("punctuation and spaces") << QStringLiteral("... !!") << qsizetype(0);
    QTest::newRow("dots only") << QStringLiteral("...") << qsizetype(0);
    QTest::newRow("no terminator") << QStringLiteral("Hello there") << qsizetype(1);
    QTest::newRow("Wait... what?!") << QStringLiteral("Wait... what?!") << qsizetype(2);
    QTest::newRow("3.14: a decimal point ends nothing") << QStringLiteral("3.14") << qsizetype(1);
    // மு is a base with a vowel sign standing at the start of the text, so its period is an
    // initial and one sentence remains.
    QTest::newRow("Tamil initial") << QStringLiteral("மு. வரதராசன் எழுதினார்.") << qsizetype(1);
    // 2.5 is a decimal point; the period after லட்சம் ends the first sentence and சரி makes a
    // second.
    QTest::newRow("decimal point among Tamil words") << QStringLiteral("விலை 2.5 லட்சம். சரி") << qsizetype(2);
    QTest::newRow("Latin initials") << QStringLiteral("J. K. Rowling wrote it.") << qsizetype(1);
    // The second period follows K, and the code point before K is a period, neither word character
    // nor connector, so K is an initial too.
    QTest::newRow("initials without spaces") << QStringLiteral("J.K. Rowling") << qsizetype(1);
    // After 1947 the cluster is a digit, not a letter, so the period ends a sentence.
    QTest::newRow("a year ends a sentence") << QStringLiteral("ஆண்டு 1947. அடுத்த ஆண்டு") << qsizetype(2);
    QTest::newRow("a doctor, an initial and lakhs")
        << QStringLiteral("டாக்டர் மு. வரதராசன் ஒரு எழுத்தாளர். அவர் 2.5 லட்சம் பிரதிகள் விற்றார்.")
        << qsizetype(2);
    QTest::newRow("initial of a decomposed letter")
        << QStringLiteral("கொ. பாடு") << qsizetype(1);
    // The cluster before the period is the whole conjunct க்ஷ, which starts the text, so it counts
    // as an initial.
    QTest::newRow("initial of a conjunct") << QStringLiteral("க்ஷ. ராஜா") << qsizetype(1);
    QTest::newRow("two letters are no initial") << QStringLiteral("Mr. Smith") << qsizetype(2);
    QTest::newRow("a letter inside a word is no initial") << QStringLiteral("x-y. Then") << qsizetype(2);
    QTest::newRow("a letter after a dash is an initial") << QStringLiteral("x \u2013y. Then") << qsizetype(1);
    QTest::newRow("a digit is no initial") << QStringLiteral("Step 5. Then") << qsizetype(2);
    // The space breaks the digit-period-digit test and 2 is no letter, so two sentences.
    QTest::newRow("a period after a space between digits") << QStringLiteral("2. 5") << qsizetype(2);
    QTest::newRow("a run after an initial ends the sentence") << QStringLiteral("J.. K") << qsizetype(2);
    QTest::newRow("a run between digits ends the sentence") << QStringLiteral("2.!5") << qsizetype(2);
    QTest::newRow("an initial before a line break") << QStringLiteral("J.\nK") << qsizetype(1);
    QTest::newRow("a line break does not end a sentence") << QStringLiteral("Hello\nWorld") << qsizetype(1);
    QTest::newRow("last sentence without terminator") << QStringLiteral("One. Two") << qsizetype(2);
    QTest::newRow("danda") << QStringLiteral("அது\u0964 இது\u0965 அவை") << qsizetype(3);
    QTest::newRow("ideographic full stop") << QStringLiteral("你好\u3002再见\u3002") << qsizetype(2);
    QTest::newRow("full-width marks") << QStringLiteral("Really\uFF1FYes\uFF01") << qsizetype(2);
    QTest::newRow("Arabic question mark") << QStringLiteral("a\u061F b") << qsizetype(2);
    // The no-break space is white space, so both pieces are empty; in the next row the zero-width
    // space is not, so its piece counts.
    QTest::newRow("no-break space is white space") << QStringLiteral(". \u00A0 .") << qsizetype(0);
    QTest::newRow("zero-width space is not white space") << QStringLiteral(". \u200B .") << qsizetype(1);
    QTest::newRow("emoji is content") << EMOJI + QStringLiteral(".") << qsizetype(1);
    // U+2026 is not in the terminator list, so one sentence remains.
    QTest::newRow("ellipsis character is not a terminator") << QStringLiteral("a\u2026 b") << qsizetype(1);
    // The periods sit at 63 and 64: the first is followed by a terminator, the second follows one,
    // so both end pieces, giving the x's and y.
    QTest::newRow("terminator run across a block boundary")
        << QString(63, u'x') + QStringLiteral(".. y") << qsizetype(2);
    QTest::newRow("spaces across a block boundary")
        << QStringLiteral("ab.") + QString(100, u' ') + QStringLiteral("b") << qsizetype(2);
    // The period at 63 follows x, a word character, so the run of x's is no initial and y starts a
    // second sentence.
    QTest::newRow("terminator on a block's last unit") << QString(63, u'x') + QStringLiteral(".y") << qsizetype(2);
}

void TestWordAnalysis::sentences()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, sentences);

    // Sentences are counted alone, through count_text with all counters and with sentences only,
    // so the count cannot depend on the word scan, and by the reference.
    QCOMPARE(count_sentences(text), sentences);
    QCOMPARE(count_text(text, ALL_COUNTERS, ReadingSpeeds{}).sentences, sentences);
    QCOMPARE(count_text(text, CounterFlags{false, true, false, false}, ReadingSpeeds{}).sentences, sentences);
    QCOMPARE(ref_sentences(text), sentences);
}

void TestWordAnalysis::character_counts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("chars");

    QTest::newRow("empty") << QString() << qsizetype(0);
    QTest::newRow("ASCII") << QStringLiteral("abc") << qsizetype(3);
    // The Tamil vowel sign and virama are code points of their own.
    QTest::newRow("vowel sign and virama count by themselves") << QStringLiteral("தமிழ்") << qsizetype(5);
    QTest::newRow("emoji counts once") << EMOJI << qsizetype(1);
    QTest::newRow("line breaks count one each") << QStringLiteral("a\nb\n") << qsizetype(4);
    // A low surrogate before a high one forms no pair, so each counts once.
    QTest::newRow("stray surrogates count one each")
        << QString(QChar(0xDC00)) + QChar(0xD800) << qsizetype(2);
    QTest::newRow("pair across a block boundary") << QString(63, u'a') + EMOJI << qsizetype(64);
    // Counted in NFC: the same-looking word counts the same however it was typed.
    QTest::newRow("composed கொடு") << QStringLiteral("\u0B95\u0BCA\u0B9F\u0BC1") << qsizetype(4);
    // The split vowel sign ெ followed by ா composes in NFC into one, so both spellings count 4.
    QTest::newRow("decomposed கொடு") << QStringLiteral("\u0B95\u0BC6\u0BBE\u0B9F\u0BC1") << qsizetype(4);
    // ே with ா and ெ with ௗ each compose: 2 + 1 + 2 = 5.
    QTest::newRow("decomposed ோ and ௌ") << QStringLiteral("\u0B95\u0BC7\u0BBE \u0B95\u0BC6\u0BD7") << qsizetype(5);
    QTest::newRow("decomposed ஔ") << QStringLiteral("\u0B92\u0BD7") << qsizetype(1);
    // The first ா follows க directly and does not compose with it, nor does the second, so 3
    // remain.
    QTest::newRow("ா that composes with nothing") << QStringLiteral("\u0B95\u0BBE\u0BBE") << qsizetype(3);
    QTest::newRow("e and an acute") << QStringLiteral("e\u0301") << qsizetype(1);
    // Under NFC these three code points come to two.
    QTest::newRow("marks out of order") << QStringLiteral("a\u0301\u0323") << qsizetype(2);
    // 63 a's and the pair ெ ா at 63 and 64, composing into one, give 64.
    QTest::newRow("decomposed at a block boundary") << QString(63, u'a') + QStringLiteral("\u0BC6\u0BBE") << qsizetype(64);
    // NFC gives two code points for this one, so the counted characters can exceed the raw code
    // points.
    QTest::newRow("a sign that never composes stays") << QStringLiteral("\u0958") << qsizetype(2);
}

void TestWordAnalysis::character_counts()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, chars);

    // The raw count is checked against the reference only, while every other route, chars alone
    // and words with chars included, must give the NFC count from the row.
    QCOMPARE(count_code_points(text), ref_code_points(text));
    QCOMPARE(nfc_code_points(text), chars);
    QCOMPARE(count_text(text, ALL_COUNTERS, ReadingSpeeds{}).chars, chars);
    QCOMPARE(count_text(text, CounterFlags{false, false, true, false}, ReadingSpeeds{}).chars, chars);
    QCOMPARE(count_text(text, CounterFlags{true, false, true, false}, ReadingSpeeds{}).chars, chars);
    QCOMPARE(summarize_text(text).code_points, chars);
    QCOMPARE(ref_nfc_chars(text), chars);
}

void TestWordAnalysis::reading_time_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("tamil_wpm");
    QTest::addColumn<int>("english_wpm");
    QTest::addColumn<QString>("reading");

    const QString en = QStringLiteral("word");
    const QString other = QStringLiteral("2024");

    // No words gives the bare text without shares.
    QTest::newRow("no words") << QStringList() << 150 << 250 << QStringLiteral("<1 min");
    QTest::newRow("149 Tamil words") << word_list(TAMIL_WORD, 149) << 150 << 250
                                     << QStringLiteral("<1 min | Ta 100% En 0%");
    // 150 / 150 is exactly 1.0, shown as 1; the next row's 151 gives 1.0067, rounded up to 2.
    QTest::newRow("150 Tamil words: exactly one minute") << word_list(TAMIL_WORD, 150) << 150 << 250
                                                         << QStringLiteral("1 min | Ta 100% En 0%");
    QTest::newRow("151 Tamil words") << word_list(TAMIL_WORD, 151) << 150 << 250
                                     << QStringLiteral("2 min | Ta 100% En 0%");
    // One in eight is 12.5%, rounded half to even to 12, and English 87.5% to 88; three in eight
    // give 37.5 to 38 and 62.5 to 62.
    QTest::newRow("1 Tamil among 8: 12.5 rounds to 12") << word_list(TAMIL_WORD, 1) + word_list(en, 7) << 150
                                                        << 250 << QStringLiteral("<1 min | Ta 12% En 88%");
    QTest::newRow("3 Tamil among 8: 37.5 rounds to 38") << word_list(TAMIL_WORD, 3) + word_list(en, 5) << 150
                                                        << 250 << QStringLiteral("<1 min | Ta 38% En 62%");
    QTest::newRow("other words have no share") << QStringList{other, TAMIL_WORD} << 150 << 250
                                               << QStringLiteral("<1 min | Ta 50% En 0%");
    // Other words read at 180 per minute: 180 make exactly one minute, 181 round up to two.
    QTest::newRow("180 other words: one minute") << word_list(other, 180) << 150 << 250
                                                 << QStringLiteral("1 min | Ta 0% En 0%");
    QTest::newRow("181 other words") << word_list(other, 181) << 150 << 250
                                     << QStringLiteral("2 min | Ta 0% En 0%");
    QTest::newRow("251 English words") << word_list(en, 251) << 150 << 250
                                       << QStringLiteral("2 min | Ta 0% En 100%");
    QTest::newRow("slow Tamil reader") << word_list(TAMIL_WORD, 100) << 50 << 250
                                       << QStringLiteral("2 min | Ta 100% En 0%");
    QTest::newRow("fast English reader") << word_list(en, 400) << 150 << 400
                                         << QStringLiteral("1 min | Ta 0% En 100%");
    QTest::newRow("mixed: 2 min | Ta 28% En 72%") << word_list(TAMIL_WORD, 70) + word_list(en, 180) << 150 << 250
                                                  << QStringLiteral("2 min | Ta 28% En 72%");
    // Both speeds are clamped to 1, so one Tamil word takes a full minute.
    QTest::newRow("a speed below 1 reads as 1") << word_list(TAMIL_WORD, 1) << 0 << -5
                                                << QStringLiteral("1 min | Ta 100% En 0%");
    // One 150-unit word crossing block edges: 80 Tamil against 70 ASCII letters makes it tamil.
    QTest::newRow("long mixed word over blocks, Tamil majority")
        << QStringList{QString(70, u'a') + QString(80, QChar(0x0B95))} << 150 << 250
        << QStringLiteral("<1 min | Ta 100% En 0%");
    QTest::newRow("long mixed word over blocks, English majority")
        << QStringList{QString(80, u'a') + QString(70, QChar(0x0B95))} << 150 << 250
        << QStringLiteral("<1 min | Ta 0% En 100%");
    // 75 to 75, with the hyphen counted for neither, is a tie, so the word is other and both
    // shares are 0.
    QTest::newRow("long mixed word over blocks, a tie")
        << QStringList{QString(75, QChar(0x0B95)) + QStringLiteral("-") + QString(75, u'a')} << 150 << 250
        << QStringLiteral("<1 min | Ta 0% En 0%");
}

void TestWordAnalysis::reading_time()
{
    QFETCH(QStringList, words);
    QFETCH(int, tamil_wpm);
    QFETCH(int, english_wpm);
    QFETCH(QString, reading);

    const ReadingSpeeds speeds{tamil_wpm, english_wpm};
    // The formatter and the reference must agree on the word list.
    QCOMPARE(reading_time_body(words, speeds), reading);
    QCOMPARE(ref_reading(words, tamil_wpm, english_wpm), reading);
    // The same words as a text, counted: the classes taken during the scan give the same result.
    const QString text = words.join(u' ');
    // Joining with spaces must give back the same tokens, which is why each row holds whole words
    // only.
    QCOMPARE(extract_word_tokens(text), words);
    QCOMPARE(count_text(text, CounterFlags{false, false, false, true}, speeds).reading, reading);
    QCOMPARE(count_text(text, ALL_COUNTERS, speeds).reading, reading);
}

void TestWordAnalysis::counts_record_holds_only_enabled_counters()
{
    // 4 words (Don't, panic, தமிழ், நாடு), 3 sentences (the emoji after the last terminator is
    // content) and 26 NFC characters, the emoji counting once; two Tamil and two English words
    // give the 50/50 reading.
    const QString text = QStringLiteral("Don't panic. தமிழ் நாடு!\n") + EMOJI;
    const ReadingSpeeds speeds{};
    // All 16 combinations: bit 0 is words, bit 1 sentences, bit 2 chars, bit 3 reading, in
    // status_counter_flags' argument order.
    for (int bits = 0; bits < 16; ++bits) {
        const CounterFlags flags =
            status_counter_flags(bits & 1, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0);
        QCOMPARE(flags.any(), bits != 0);
        const CountsRecord record = count_text(text, flags, speeds);
        // Fields of disabled counters must keep the value a default CountsRecord holds, since the
        // whole record is compared.
        CountsRecord expected;
        if (flags.words) {
            expected.words = 4;
        }
        if (flags.sentences) {
            expected.sentences = 3;
        }
        if (flags.chars) {
            expected.chars = 26;
        }
        if (flags.reading) {
            expected.reading = QStringLiteral("<1 min | Ta 50% En 50%");
        }
        QVERIFY2(record == expected, qPrintable(QStringLiteral("flags %1").arg(bits)));
    }
    // Default flags show words, sentences and chars, with reading off.
    const CounterFlags defaults;
    QVERIFY(defaults.words && defaults.sentences && defaults.chars && !defaults.reading);
}

void TestWordAnalysis::empty_text_counts_nothing()
{
    // Empty text gives no spans, zero counts and the reading text without shares.
    QVERIFY(extract_word_spans(QString()).empty());
    const CountsRecord record = count_text(QString(), ALL_COUNTERS, ReadingSpeeds{});
    QCOMPARE(record.words, 0);
    QCOMPARE(record.sentences, 0);
    QCOMPARE(record.chars, 0);
    QCOMPARE(record.reading, QStringLiteral("<1 min"));
}

void TestWordAnalysis::mixed_prose_fixture()
{
    // The first paragraphs of the shared generator's mixed Tamil/English prose.
    QFile file(QStringLiteral(KAVREL_FIXTURES_DIR "/mixed-prose-2000.txt"));
    // KAVREL_FIXTURES_DIR comes from the build; a failed open fails the test before any count.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());

    const qsizetype words = 2026;
    // 155 pieces between terminators, of which nine are cut only by a decimal point («48.8»).
    const qsizetype sentences = 146;
    // chars is checked both with the raw ref_code_points and with the counter's NFC count, so the
    // two agree on this file; the 2% left over by Ta 63% and En 35% belongs to other words.
    const qsizetype chars = 14987;
    const QString reading = QStringLiteral("12 min | Ta 63% En 35%");

    // The reference first, so a wrong expectation shows up as such.
    const QStringList reference_words = ref_words(text);
    QCOMPARE(reference_words.size(), words);
    QCOMPARE(ref_sentences(text), sentences);
    QCOMPARE(ref_code_points(text), chars);
    // ref_reading's default speeds of 150 and 250 face a count made with ReadingSpeeds{}, so both
    // must produce this text.
    QCOMPARE(ref_reading(reference_words), reading);

    const CountsRecord record = count_text(text, ALL_COUNTERS, ReadingSpeeds{});
    QCOMPARE(record.words, words);
    QCOMPARE(record.sentences, sentences);
    QCOMPARE(record.chars, chars);
    QCOMPARE(record.reading, reading);
    // The token lists must match word for word, not only in number.
    QCOMPARE(extract_word_tokens(text), reference_words);
    QCOMPARE(reading_time_body(extract_word_tokens(text), ReadingSpeeds{}), reading);
}

void TestWordAnalysis::random_text_matches_reference()
{
    // Text drawn from the characters that matter to the rules, in lengths that cross the
    // scanner's 64-unit blocks, against the reference on every count.
    const QStringList alphabet{
        "a", "Z", "7", "க", "ி", "்", "௧", "é", "λ", " ", " ", "\n", "\u00A0", "'", "-", "\u2010", "\u2019",
        "\u2011", "_", ".", "!", "?", "\u0964", "\u3002", ",", "\u200D", "\u00AD", EMOJI, MATH_BOLD_A,
        QString(QChar(0xD800)), QString(QChar(0xDC00)), "\u0BF3",
        // Both stored forms of Tamil vowel signs, marks that reorder, initials and decimals.
        "\u0BC6", "\u0BBE", "\u0BD7", "\u0BCA", "\u0B92", "\u0301", "\u0323", "e", "J. ", "2.5", "க்ஷ", "ஸ்ரீ"};
    // A fixed seed makes every round reproducible.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 1 to 299 units, and a text may overshoot its length by the last piece
        // or run.
        const int length = int(random.bounded(1, 300));
        // Runs of one character now and then, so long words and long gaps occur too.
        QString text;
        while (text.size() < length) {
            const QString& piece = alphabet[int(random.bounded(alphabet.size()))];
            // About one piece in eight is repeated 1 to 69 times.
            const int repeat = random.bounded(8) == 0 ? int(random.bounded(1, 70)) : 1;
            for (int i = 0; i < repeat; ++i) {
                text += piece;
            }
        }
        // Each speed is a multiple of 50 from 50 to 400.
        const ReadingSpeeds speeds{int(random.bounded(1, 9)) * 50, int(random.bounded(1, 9)) * 50};
        const QStringList reference_words = ref_words(text);
        const auto context = [&] { return qPrintable(QStringLiteral("round %1: %2").arg(round).arg(text)); };

        // Spans are compared as text, so a mismatch shows both lists in full.
        QVERIFY2(spans_text(extract_word_spans(text)) == spans_text(ref_spans(text)), context());
        const CountsRecord record = count_text(text, ALL_COUNTERS, speeds);
        QVERIFY2(record.words == reference_words.size(), context());
        QVERIFY2(record.sentences == ref_sentences(text), context());
        QVERIFY2(record.chars == ref_nfc_chars(text), context());
        QVERIFY2(record.reading == ref_reading(reference_words, speeds.tamil_wpm, speeds.english_wpm), context());
        // Besides count_text, each standalone function must match the combined record, and
        // counting words alone must give the same word count.
        QVERIFY2(reading_time_body(reference_words, speeds) == record.reading, context());
        QVERIFY2(count_sentences(text) == record.sentences, context());
        QVERIFY2(nfc_code_points(text) == record.chars, context());
        QVERIFY2(count_code_points(text) == ref_code_points(text), context());
        QVERIFY2(summarize_text(text).sentences == record.sentences, context());
        const CountsRecord words_only = count_text(text, CounterFlags{true, false, false, false}, speeds);
        QVERIFY2(words_only.words == record.words, context());
    }
}

// No GUI is needed, so the test runs with a core application only.
QTEST_GUILESS_MAIN(TestWordAnalysis)
#include "test_word_analysis.moc"
