// SPDX-License-Identifier: GPL-3.0-or-later
// The escape-sequence codec of the find and replace fields, and the search addresses.
#include "find/escape_sequences.h"
#include "find/search_query.h"
#include "settings/preference_schema.h"
#include "settings/settings_json.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace kavrel;

// Each slot ending in _data fills the table that the slot of the same name without it then runs
// once per row, with the values read back by QFETCH.
class TestEscapeSequences : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodes_what_the_field_says_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("empty") << "" << "";
        // The NUL is appended as QChar(0) so that it is a real character of the expected text,
        // since \0 decodes to a code point of value zero.
        QTest::newRow("each single sequence") << R"(\n\r\t\f\v\0\\)"
                                              << QStringLiteral("\n\r\t\f\v") + QChar(0) + QStringLiteral("\\");
        QTest::newRow("escaped backslash before n") << R"(a\\nb)" << R"(a\nb)";
        QTest::newRow("byte value") << R"(\x41\x4a\x4A)" << "AJJ";
        QTest::newRow("code point") << R"(\u0BA4\u0bae)" << "தம";
        QTest::newRow("short byte value stays") << R"(\x4)" << R"(\x4)";
        QTest::newRow("short code point stays") << R"(\u12)" << R"(\u12)";
        QTest::newRow("unknown sequence stays") << R"(\q)" << R"(\q)";
        QTest::newRow("trailing backslash stays") << R"(end\)" << R"(end\)";
        // \x without two hex digits is kept as the two characters backslash and x, and scanning
        // goes on from there, so the \n after it still decodes to a line break.
        QTest::newRow("scan resumes after a lone backslash") << R"(\x\n)" << "\\x\n";
        // \x5c decodes to a backslash, and that backslash is output text, not input: it does not
        // join the following n into a new \n sequence.
        QTest::newRow("replacements are not scanned again") << R"(\x5cn)" << R"(\n)";
        QTest::newRow("upper-case letters are no sequences") << R"(\N\T)" << R"(\N\T)";
    }
    void decodes_what_the_field_says()
    {
        QFETCH(QString, typed);
        QFETCH(QString, decoded);
        QCOMPARE(decode_special_sequences(typed), decoded);
    }

    void encodes_a_selection_for_the_field()
    {
        QCOMPARE(encode_special_sequences(QString()), QString());
        QCOMPARE(encode_special_sequences(QStringLiteral("a\tb\nc")), QStringLiteral(R"(a\tb\nc)"));
        // In the C++ literal, C:\\n is C, colon, backslash, n; encoding doubles the backslash so
        // that decoding gives back backslash-n rather than a line break.
        QCOMPARE(encode_special_sequences(QStringLiteral("C:\\n\r\f\v")), QStringLiteral(R"(C:\\n\r\f\v)"));
        // NUL and every other character are left alone.
        const QString nul = QStringLiteral("x") + QChar(0) + QStringLiteral("தமிழ்");
        QCOMPARE(encode_special_sequences(nul), nul);
    }

    // Decoding an encoded text gives it back, whatever it holds: every control character,
    // runs of backslashes, texts that look like sequences, surrogates.
    void decoding_undoes_encoding()
    {
        const QString alphabet = QStringLiteral("\\\\\\xu0123456789abcdefABCDEFnrtfvq தமிழ்") + QChar(0xD83D)
                                 + QChar(0xDE00) + QChar(0xA0) + QChar(0x2029);
        QString controls;
        for (char16_t c = 0; c < 0x20; ++c)
            controls += QChar(c);
        controls += QChar(0x7F);
        QCOMPARE(decode_special_sequences(encode_special_sequences(controls)), controls);

        // A fixed seed gives the same 5000 texts on every run, so a failing text can be
        // reproduced.
        QRandomGenerator random(15);
        for (int round = 0; round < 5000; ++round) {
            QString text;
            const int length = random.bounded(24);
            for (int i = 0; i < length; ++i) {
                // About one character in four is a control character (bounded(4) returns 0 for one
                // value in four).
                text += random.bounded(4) == 0 ? controls.at(random.bounded(controls.size()))
                                               : alphabet.at(random.bounded(alphabet.size()));
            }
            QCOMPARE(decode_special_sequences(encode_special_sequences(text)), text);
        }
        // Runs of 1 to 9 backslashes before n cover both odd and even run lengths.
        for (int run = 1; run <= 9; ++run) {
            const QString backslashes = QString(run, u'\\') + QStringLiteral("n");
            QCOMPARE(decode_special_sequences(encode_special_sequences(backslashes)), backslashes);
        }
    }

    void encodes_search_queries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("space as plus") << "Tamil Nadu" << "Tamil+Nadu";
        // Each of the five code points takes three UTF-8 bytes, so the result is 15
        // percent-escapes in upper-case hex.
        QTest::newRow("Tamil as UTF-8") << "தமிழ்" << "%E0%AE%A4%E0%AE%AE%E0%AE%BF%E0%AE%B4%E0%AF%8D";
        // & becomes %26, + becomes %2B, % becomes %25, and each space becomes +.
        QTest::newRow("reserved characters") << "R&D + 50%" << "R%26D+%2B+50%25";
        QTest::newRow("unreserved kept, slash encoded") << "a_b.c-d~e/f" << "a_b.c-d~e%2Ff";
        QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x98\x80") << "%F0%9F%98%80";
    }
    void encodes_search_queries()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(encode_search_query(text), encoded);
        // search_url is the prefix followed by the encoded query, with no separator added.
        QCOMPARE(search_url(QStringLiteral("https://www.google.com/search?q="), text),
                 QStringLiteral("https://www.google.com/search?q=") + encoded);
    }

    // A prefix that is not an http(s) address gives way to the default one.
    void search_prefixes_fall_back_to_the_default_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("used");
        const QString google = QString::fromLatin1(DEFAULT_GOOGLE_SEARCH_URL_PREFIX);
        QTest::newRow("ftp") << "ftp://host/?q=" << google;
        QTest::newRow("empty") << "" << google;
        // The scheme check is case-sensitive here: HTTPS in capitals is refused and the default is
        // used.
        QTest::newRow("capital scheme") << "HTTPS://host/?q=" << google;
        // Spaces around a valid prefix are trimmed before it is used.
        QTest::newRow("own http prefix, trimmed") << "  http://search.example/?q= " << "http://search.example/?q=";
    }
    void search_prefixes_fall_back_to_the_default()
    {
        QFETCH(QString, stored);
        QFETCH(QString, used);
        const QString google = QString::fromLatin1(DEFAULT_GOOGLE_SEARCH_URL_PREFIX);
        QCOMPARE(normalize_search_url_prefix(SettingsDict(stored.toStdString()), google), used);
        QVERIFY(google.startsWith(QLatin1String("https://")) && google.endsWith(QLatin1String("/search?q=")));
        const QString sorkuvai = QString::fromLatin1(DEFAULT_SORKUVAI_SEARCH_URL_PREFIX);
        QVERIFY(sorkuvai.startsWith(QLatin1String("https://")) && sorkuvai.endsWith(QLatin1String("/?q=")));
    }
};

QTEST_GUILESS_MAIN(TestEscapeSequences)
#include "test_escape_sequences.moc"
