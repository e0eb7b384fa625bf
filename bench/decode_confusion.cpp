// SPDX-License-Identifier: GPL-3.0-or-later
// How well the opener tells damaged UTF-8 from unmarked wide text and from data that is no text:
// builds files of known kind from the generated benchmark text, decodes each with
// decode_text_bytes and prints the confusion table, true kind by decided kind. Not a benchmark
// and not a test: it reads the generated text, which the test suite does without.
//
//   decode_confusion [DATA_DIR [BINARY_FILE...]]
//
// DATA_DIR holds mixed_1MiB.txt and words/{ta,en}.txt (by default the configured benchmark data);
// any further files are decoded whole as samples of binary data.
#include "documents/decoding.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace kavrel;

namespace {

QByteArray read_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    return file.readAll();
}

QByteArray encode_wide(QStringView text, int width, bool big_endian)
{
    QByteArray out;
    const auto put = [&](quint32 value) {
        for (int k = 0; k < width; ++k) {
            const int shift = big_endian ? 8 * (width - 1 - k) : 8 * k;
            out.append(char(value >> shift));
        }
    };
    if (width == 4) {
        for (char32_t cp : text.toUcs4()) {
            put(cp);
        }
    } else {
        for (QChar unit : text) {
            put(unit.unicode());
        }
    }
    return out;
}

bool is_continuation(char b) { return (uchar(b) & 0xC0u) == 0x80u; }

// The start of the UTF-8 character that holds byte `pos`.
qsizetype char_start(const QByteArray& bytes, qsizetype pos)
{
    while (pos > 0 && is_continuation(bytes[pos])) {
        --pos;
    }
    return pos;
}

enum Decided { Utf8Exact, Utf8Damaged, Utf16, Utf32, Refused, DecidedCount };
constexpr const char* decided_names[DecidedCount] = {"utf-8", "utf-8+FFFD", "utf-16", "utf-32", "refused"};

struct Counts {
    std::array<long, DecidedCount> decided{};
    long wrong_text = 0; // opened, but as another text than the one the file was made from
};

class Table {
public:
    // `truth` is the text the file was made from (for damaged UTF-8 its lenient reading), or a
    // null string when there is none.
    void judge(const std::string& row, const QByteArray& raw, const QString& truth)
    {
        Counts& counts = entry(row);
        const std::optional<DecodedText> decoded = decode_text_bytes(raw);
        Decided decided = Refused;
        if (decoded) {
            if (decoded->encoding.startsWith(u"utf-8")) {
                decided = decoded->damage ? Utf8Damaged : Utf8Exact;
            } else {
                decided = decoded->encoding == u"utf-16" ? Utf16 : Utf32;
            }
            if (!truth.isNull() && decoded->text != truth) {
                ++counts.wrong_text;
            }
        }
        ++counts.decided[decided];
    }

    void print() const
    {
        std::printf("%-30s", "true kind \\ decided");
        for (const char* name : decided_names) {
            std::printf("%11s", name);
        }
        std::printf("%11s\n", "wrong text");
        for (const std::string& row : order_) {
            const Counts& counts = rows_.at(row);
            std::printf("%-30s", row.c_str());
            for (long n : counts.decided) {
                std::printf("%11ld", n);
            }
            std::printf("%11ld\n", counts.wrong_text);
        }
    }

private:
    Counts& entry(const std::string& row)
    {
        auto it = rows_.find(row);
        if (it == rows_.end()) {
            order_.push_back(row);
            it = rows_.emplace(row, Counts{}).first;
        }
        return it->second;
    }

    std::vector<std::string> order_;
    std::map<std::string, Counts> rows_;
};

std::string size_class(qsizetype n)
{
    return n < 64 ? " <64 B" : n < 1024 ? " <1 KiB" : n < 32768 ? " <32 KiB" : " >=32 KiB";
}

QString sentences(const QStringList& words, QRandomGenerator& rng, qsizetype length)
{
    QString out;
    while (out.size() < length) {
        const int n = 4 + int(rng.bounded(10));
        for (int i = 0; i < n; ++i) {
            out += words[int(rng.bounded(int(words.size())))];
            out += i + 1 == n ? QStringLiteral(". ") : rng.bounded(6) == 0 ? QStringLiteral(", ") : QStringLiteral(" ");
        }
        if (rng.bounded(4) == 0) {
            out += QStringLiteral("\n");
        }
    }
    return out.left(length);
}

const char16_t chinese[] =
    u"春天来了，山上的花都开了。小河里的水慢慢地流着，孩子们在河边玩耍。老师说，读书是一件很快乐的事情，"
    u"我们每天都应该读一点书。城市里的人越来越多，高楼一座接着一座。晚上，天空中有很多星星，月亮也很明亮。"
    u"我的家乡在南方，那里四季如春，人们热情好客。今天我们学习了新的课文，大家都认真地做了笔记。"
    u"科学技术的发展改变了我们的生活，手机和电脑已经成为日常工具。他写了一封长信给远方的朋友，"
    u"信中讲述了这一年发生的许多事情。2024年，我们在北京参加了会议，会上有来自各地的代表。\n"
    u"图书馆里很安静，只有翻书的声音。这本书一共有十二章，每一章都讲一个故事。";

} // namespace

int main(int argc, char** argv)
{
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(KAVREL_BENCH_DATA_DIR);
    QByteArray mixed = read_file(dir + QStringLiteral("/mixed_1MiB.txt"));
    const auto word_list = [&dir](const char* name) {
        return QString::fromUtf8(read_file(dir + QStringLiteral("/words/") + QLatin1String(name)))
            .split(u'\n', Qt::SkipEmptyParts);
    };
    const QStringList tamil_words = word_list("ta.txt");
    const QStringList english_words = word_list("en.txt");
    // End the file at its last Tamil letter, so that cutting its last characters cuts letters.
    while (!mixed.isEmpty() && uchar(mixed.back()) < 0x80) {
        mixed.chop(1);
    }

    Table table;
    QRandomGenerator rng(2026);
    long wide_readings = 0;      // UTF-16 readings of damaged UTF-8 that strict UTF-16 accepts
    long believable_by_text = 0; // ... and that is_believable_wide_text alone would believe

    // UTF-8: the whole file, and slices of several sizes from random places, half of them ending
    // after a non-ASCII character.
    std::vector<QByteArray> slices{mixed};
    for (qsizetype size : {16, 40, 64, 128, 256, 1024, 4096, 32768}) {
        for (int i = 0; i < 200; ++i) {
            const qsizetype start = char_start(mixed, qsizetype(rng.bounded(quint64(mixed.size() - size))));
            qsizetype stop = char_start(mixed, start + size);
            if (i % 2 == 0) {
                qsizetype end = stop;
                while (end > start + size / 2 && uchar(mixed[end - 1]) < 0x80) {
                    --end;
                }
                if (uchar(mixed[end - 1]) >= 0x80) {
                    stop = end;
                }
            }
            slices.push_back(mixed.mid(start, stop - start));
        }
    }
    const auto damaged_utf8 = [&](const std::string& row, const QByteArray& raw) {
        const Utf8Repair repair = decode_utf8_lenient(raw);
        table.judge(row + size_class(raw.size()), raw, repair.text);
        if (raw.size() % 2 != 0) {
            return;
        }
        for (ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
            if (const std::optional<QString> wide = decode_utf16_strict(raw, order)) {
                ++wide_readings;
                believable_by_text += is_believable_wide_text(*wide);
            }
        }
    };
    for (const QByteArray& slice : slices) {
        table.judge("utf-8" + size_class(slice.size()), slice, QString::fromUtf8(slice));

        // Cut at every byte inside the last three characters.
        qsizetype from = slice.size();
        for (int k = 0; k < 3 && from > 0; ++k) {
            from = char_start(slice, from - 1);
        }
        for (qsizetype length = from + 1; length < slice.size(); ++length) {
            if (is_continuation(slice[length])) {
                damaged_utf8("utf-8 cut", slice.left(length));
            }
        }

        // Stray bytes, as Latin-1 or Windows-1252 letters typed into the file, at random places.
        for (int strays : {1, 2, 5}) {
            QByteArray damaged = slice;
            for (int s = 0; s < strays; ++s) {
                damaged.insert(qsizetype(rng.bounded(quint64(damaged.size() + 1))), char(0x80 + rng.bounded(0x80)));
            }
            if (!decode_utf8_strict(damaged)) {
                damaged_utf8("utf-8 +" + std::to_string(strays) + " stray", damaged);
            }
        }
    }

    // Genuine wide text without a mark: Tamil and English sentences from the word lists, Chinese,
    // and the mixed text itself.
    const QString chinese_text = QString::fromUtf16(chinese);
    const QString mixed_text = QString::fromUtf8(mixed);
    for (qsizetype length : {4, 12, 40, 160, 1000, 8000}) {
        for (int i = 0; i < 100; ++i) {
            QString zh = chinese_text.mid(qsizetype(rng.bounded(int(chinese_text.size()))));
            while (zh.size() < length) {
                zh += chinese_text;
            }
            qsizetype mixed_start = qsizetype(rng.bounded(quint64(mixed_text.size() - length - 1)));
            if (mixed_text[mixed_start].isLowSurrogate()) {
                ++mixed_start;
            }
            const std::pair<const char*, QString> samples[] = {
                {"ta", sentences(tamil_words, rng, length)},
                {"en", sentences(english_words, rng, length)},
                {"zh", zh.left(length)},
                {"ta+en", mixed_text.mid(mixed_start, length)},
            };
            for (const auto& [language, text] : samples) {
                for (int width : {2, 4}) {
                    for (bool big_endian : {false, true}) {
                        const std::string row = std::string(width == 2 ? "utf-16" : "utf-32")
                            + (big_endian ? "be " : "le ") + language + (length < 40 ? " <40 chars" : "");
                        table.judge(row, encode_wide(text, width, big_endian), text);
                    }
                }
            }
        }
    }

    // Legacy 8-bit text: English with Latin-1 accented words every 20 to 80 bytes.
    const QList<QByteArray> accented = {"caf\xE9", "na\xEFve", "r\xE9sum\xE9", "\xE9t\xE9", "fa\xE7" "ade", "se\xF1or"};
    for (qsizetype length : {40, 400, 4000}) {
        for (int i = 0; i < 100; ++i) {
            QByteArray text = sentences(english_words, rng, length).toLatin1();
            for (qsizetype at = 0; at < text.size(); at += 20 + qsizetype(rng.bounded(60))) {
                text.insert(at, accented[int(rng.bounded(int(accented.size())))] + ' ');
            }
            table.judge("latin-1" + size_class(text.size()), text, QString());
        }
    }

    // Data that is no text.
    for (qsizetype length : {8, 64, 512, 4096, 65536}) {
        for (int i = 0; i < 100; ++i) {
            QByteArray raw(length, Qt::Uninitialized);
            for (char& c : raw) {
                c = char(rng.bounded(256));
            }
            table.judge("random bytes" + size_class(length), raw, QString());
        }
    }
    for (int i = 2; i < argc; ++i) {
        table.judge("binary files", read_file(QString::fromLocal8Bit(argv[i])), QString());
    }

    table.print();
    std::printf("\nUTF-16 readings of damaged UTF-8 of even length that strict UTF-16 accepts: %ld;\n"
                "is_believable_wide_text alone believes %ld of them.\n",
                wide_readings, believable_by_text);
    return 0;
}
