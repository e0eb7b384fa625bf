// SPDX-License-Identifier: GPL-3.0-or-later
// Writer and Techie presets without a window: reading and checking preset files, the built-in
// values, the machine-local keys, and writing a preset file.
#include "settings/font_pair.h"
#include "settings/preference_table.h"
#include "settings/presets.h"
#include "settings/settings_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace kavrel;

namespace {

// Writes the bytes to writer_mode.json inside dir and returns that path. A failed open or a short
// write stops the run through qFatal, since every later status check would read the wrong bytes.
QString write(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("writer_mode.json"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    return path;
}

// A settings object of exactly `size` bytes: padding inside a string value.
QByteArray object_of_size(qsizetype size)
{
    const QByteArray head = "{\"text_margin_percent\": 10, \"pad\": \"";
    const QByteArray tail = "\"}";
    // The head is 36 bytes and the tail 2, so a size of 100 gives 62 'x' bytes. The size must be
    // at least 38 for the padding count to stay non-negative.
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

} // namespace

// These tests need no window and run under QTEST_GUILESS_MAIN.
class TestPresets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the file bytes, the expected PresetFileStatus stored as int, and the reason
    // bad_preset_reason gives in Writer mode. An empty reason means no message.
    void reads_and_checks_preset_files_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        // The status is cast to int so that it matches the column's declared type.
        const auto row = [](const char* name, QByteArray bytes, PresetFileStatus status, const char* reason) {
            QTest::newRow(name) << bytes << int(status) << QString::fromUtf8(reason);
        };
        row("object", "{\"word_wrap\": false}", PresetFileStatus::Object, "");
        // A leading UTF-8 byte-order mark still reads as an object.
        row("object after a byte-order mark", "\xEF\xBB\xBF{}", PresetFileStatus::Object, "");
        // A file of exactly PRESET_FILE_SIZE_LIMIT bytes is accepted and one byte more is
        // TooLarge, so the limit is inclusive.
        row("exactly the limit", object_of_size(PRESET_FILE_SIZE_LIMIT), PresetFileStatus::Object, "");
        row("one byte over the limit", object_of_size(PRESET_FILE_SIZE_LIMIT + 1), PresetFileStatus::TooLarge,
            "Writer Mode preset was too large — reset to factory defaults");
        // An array or a string parses as JSON but is not an object, so it is Invalid rather than
        // Corrupt.
        row("array", "[1, 2]", PresetFileStatus::Invalid, "Writer Mode preset was invalid — reset to factory defaults");
        row("string", "\"writer\"", PresetFileStatus::Invalid,
            "Writer Mode preset was invalid — reset to factory defaults");
        row("truncated", "{\"word_wrap\": ", PresetFileStatus::Corrupt,
            "Writer Mode preset was corrupt — reset to factory defaults");
        // An empty file that exists counts as Corrupt, not Missing.
        row("empty", "", PresetFileStatus::Corrupt, "Writer Mode preset was corrupt — reset to factory defaults");
        // The bytes inside the string are not valid UTF-8, so the file is Corrupt even though its
        // JSON structure is complete.
        row("not UTF-8", "{\"font_family\": \"\xFF\xFE\"}", PresetFileStatus::Corrupt,
            "Writer Mode preset was corrupt — reset to factory defaults");
        // Valid JSON, 300 KB, within the size limit: refused before anything recurses through it.
        row("nested 150,000 deep", QByteArray(150000, '[') + QByteArray(150000, ']'), PresetFileStatus::Corrupt,
            "Writer Mode preset was corrupt — reset to factory defaults");
    }

    // Each row plants something other than a regular file at the preset path.
    void what_is_not_a_regular_file_is_damage_and_is_replaced_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to the writer's file") << "link";
        QTest::newRow("link to a fifo") << "link to fifo";
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("device") << "device";
    }

    // Every planted kind must read as Corrupt. Writing must then put a regular file in its place
    // without changing the link's target or the fifo.
    void what_is_not_a_regular_file_is_damage_and_is_replaced()
    {
        QFETCH(QString, planted);
        QTemporaryDir dir;
        const QString victim = dir.filePath(QStringLiteral("novel.txt"));
        QFile novel(victim);
        // novel.txt holds a valid preset object, so a reader that followed the link would get
        // Object. Corrupt therefore shows the link itself was refused.
        QVERIFY(novel.open(QIODevice::WriteOnly) && novel.write("{\"word_wrap\": false}") > 0);
        novel.close();
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        // mkfifo returns 0 on success, and the same holds for the mkfifo and mknod calls below.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString path = dir.filePath(QStringLiteral("writer_mode.json"));
        const QByteArray place = QFile::encodeName(path);
        if (planted == u"link")
            QVERIFY(QFile::link(victim, path));
        else if (planted == u"link to fifo")
            QVERIFY(QFile::link(fifo, path));
        else if (planted == u"fifo")
            QCOMPARE(::mkfifo(place.constData(), 0600), 0);
        else // the null device's numbers, made in the test's own folder
            QCOMPARE(::mknod(place.constData(), S_IFCHR | 0600, makedev(1, 3)), 0);

        SettingsDict out;
        QCOMPARE(read_preset_file(path, out), PresetFileStatus::Corrupt);
        SettingsDict data = SettingsDict::object();
        data["word_wrap"] = true;
        // write_preset_file must succeed over each planted kind.
        QVERIFY(write_preset_file(path, data));
        // A regular file of its own now, read back as written; what the link named is as it was.
        QCOMPARE(read_preset_file(path, out), PresetFileStatus::Object);
        QCOMPARE(out["word_wrap"], SettingsDict(true));
        QVERIFY(!QFileInfo(path).isSymLink());
        QVERIFY(novel.open(QIODevice::ReadOnly));
        QCOMPARE(novel.readAll(), QByteArray("{\"word_wrap\": false}"));
        // The fifo is still there and is still not a regular file.
        QCOMPARE(QFileInfo(fifo).isFile(), false);
        QVERIFY(QFileInfo::exists(fifo));
    }

    void reads_and_checks_preset_files()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        SettingsDict out;
        // The row's bytes are written to writer_mode.json in a fresh folder for each row.
        const PresetFileStatus got = read_preset_file(write(dir, bytes), out);
        QCOMPARE(int(got), status);
        QCOMPARE(bad_preset_reason(PresetMode::Writer, got), reason);
        if (got == PresetFileStatus::Object)
            QVERIFY(out.is_object());
    }

    // An absent file is Missing and gets an empty reason. An Object that failed to apply, the
    // third argument true, gets its own Techie message.
    void a_missing_file_is_no_damage()
    {
        QTemporaryDir dir;
        SettingsDict out;
        QCOMPARE(read_preset_file(dir.filePath(QStringLiteral("techie_mode.json")), out), PresetFileStatus::Missing);
        QVERIFY(bad_preset_reason(PresetMode::Techie, PresetFileStatus::Missing).isEmpty());
        QCOMPARE(bad_preset_reason(PresetMode::Techie, PresetFileStatus::Object, true),
                 QStringLiteral("Techie Mode preset failed to apply — reset to factory defaults"));
    }

    // Each row gives the mode, the host, the installed families and the expected family. An empty
    // expected value means no family is picked.
    void picks_the_font_family_per_platform_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("os");
        QTest::addColumn<QStringList>("families");
        QTest::addColumn<QString>("expected");
        const QStringList mac{QStringLiteral("Helvetica"), QStringLiteral("Tamil MN"), QStringLiteral("Tamil Sangam MN")};
        // On macOS, Writer and Techie pick different families from the same list.
        QTest::newRow("writer on macOS") << int(PresetMode::Writer) << int(HostOs::MacOS) << mac << "Tamil MN";
        QTest::newRow("techie on macOS") << int(PresetMode::Techie) << int(HostOs::MacOS) << mac << "Tamil Sangam MN";
        QTest::newRow("macOS without it") << int(PresetMode::Writer) << int(HostOs::MacOS)
                                          << QStringList{QStringLiteral("Helvetica")} << "";
        // The match ignores case and returns the name as installed, here "NIRMALA UI".
        QTest::newRow("Windows, spelled as installed")
            << int(PresetMode::Writer) << int(HostOs::Windows)
            << QStringList{QStringLiteral("Arial"), QStringLiteral("NIRMALA UI")} << "NIRMALA UI";
        QTest::newRow("techie elsewhere as writer")
            << int(PresetMode::Techie) << int(HostOs::Other) << QStringList{QStringLiteral("Nirmala UI")}
            << "Nirmala UI";
        // "Nirmala UI Semilight" does not count, so a longer name that begins with the wanted one
        // is not a match.
        QTest::newRow("only a similar name") << int(PresetMode::Writer) << int(HostOs::Other)
                                             << QStringList{QStringLiteral("Nirmala UI Semilight")} << "";
        const QStringList noto{QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Tamil"),
                               QStringLiteral("Noto Serif"), QStringLiteral("Noto Serif Tamil")};
        // Writer on Linux picks Noto Serif only when Noto Serif Tamil is also installed, as the
        // row two below shows.
        QTest::newRow("writer on Linux takes the serif pair")
            << int(PresetMode::Writer) << int(HostOs::Other) << noto << "Noto Serif";
        QTest::newRow("techie on Linux keeps the default")
            << int(PresetMode::Techie) << int(HostOs::Other) << noto << "";
        QTest::newRow("writer on Linux: no serif pair without its Tamil half")
            << int(PresetMode::Writer) << int(HostOs::Other)
            << QStringList{QStringLiteral("Noto Serif"), QStringLiteral("Noto Sans Tamil")} << "";
        // On Windows, Nirmala UI wins even with every Noto family installed.
        QTest::newRow("writer on Windows keeps Nirmala UI")
            << int(PresetMode::Writer) << int(HostOs::Windows) << (noto + QStringList{QStringLiteral("Nirmala UI")})
            << "Nirmala UI";
    }

    // The pair for every platform, with the families each machine might have.
    void picks_the_font_pair_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<QString>("latin");
        QTest::addColumn<QString>("tamil_choice");
        QTest::addColumn<QStringList>("tamil_capable");
        QTest::addColumn<QStringList>("expected");
        const QString sans = QStringLiteral("Noto Sans");
        const QString serif = QStringLiteral("Noto Serif");
        const QString sans_ta = QStringLiteral("Noto Sans Tamil");
        const QString serif_ta = QStringLiteral("Noto Serif Tamil");
        const QString lohit = QStringLiteral("Lohit Tamil");
        // The Debian-like list puts Lohit first, yet the rows below show that Lohit is chosen only
        // when nothing else covers Tamil.
        const QStringList debian{lohit, sans_ta, serif_ta, QStringLiteral("Noto Serif Tamil Slanted")};
        const auto row = [](const char* name, HostOs os, const QString& latin, const QString& choice,
                            const QStringList& capable, const QStringList& expected) {
            QTest::newRow(name) << int(os) << latin << choice << capable << expected;
        };
        // A sans Latin family pairs with Noto Sans Tamil and a serif one with Noto Serif Tamil.
        row("Linux sans", HostOs::Other, sans, "", debian, {sans, sans_ta});
        row("Linux serif", HostOs::Other, serif, "", debian, {serif, serif_ta});
        // Another serif design still gets the serif Tamil family, while an unrelated Latin family
        // gets the sans one.
        row("Linux, another serif design", HostOs::Other, "DejaVu Serif", "", debian, {"DejaVu Serif", serif_ta});
        row("Linux, an unrelated Latin family", HostOs::Other, "Cantarell", "", debian, {"Cantarell", sans_ta});
        row("Linux with only Lohit", HostOs::Other, sans, "", {lohit}, {sans, lohit});
        // Mukta Malar wins over both Lohit and the slanted serif, matching the row's name.
        row("Lohit last, slanted after upright", HostOs::Other, "Cantarell", "",
            {lohit, "Noto Serif Tamil Slanted", "Mukta Malar"}, {"Cantarell", "Mukta Malar"});
        // With no Tamil-capable family, the pair holds only the Latin family.
        row("no Tamil family at all", HostOs::Other, sans, "", {}, {sans});
        // Windows prefers Nirmala UI, then Latha. macOS prefers Tamil Sangam MN, then Tamil MN.
        row("Windows", HostOs::Windows, "Segoe UI", "", {"Nirmala UI", "Latha", lohit}, {"Segoe UI", "Nirmala UI"});
        row("Windows without Nirmala UI", HostOs::Windows, "Segoe UI", "", {"Vijaya", "Latha"},
            {"Segoe UI", "Latha"});
        row("macOS", HostOs::MacOS, ".AppleSystemUIFont", "", {"Tamil MN", "Tamil Sangam MN"},
            {".AppleSystemUIFont", "Tamil Sangam MN"});
        row("macOS without Tamil Sangam MN", HostOs::MacOS, ".AppleSystemUIFont", "", {"Tamil MN", lohit},
            {".AppleSystemUIFont", "Tamil MN"});
        // A Latin family that is itself in the Tamil-capable list gives a one-element result.
        row("a Latin family that covers Tamil stands alone", HostOs::Windows, "Nirmala UI", "",
            {"Nirmala UI", "Latha"}, {"Nirmala UI"});
        // The lower-case choice matches case-insensitively and comes back spelled as installed.
        row("the writer's choice, spelled as installed", HostOs::Other, sans, "noto serif tamil", debian,
            {sans, serif_ta});
        // A choice that is not in the Tamil-capable list gets the same automatic result as an
        // empty choice, whether or not it is installed.
        row("a chosen family without Tamil: automatic", HostOs::Other, sans, "DejaVu Sans", debian,
            {sans, sans_ta});
        row("a chosen family not installed: automatic", HostOs::Other, serif, "Latha", debian, {serif, serif_ta});
    }

    void picks_the_font_pair()
    {
        QFETCH(int, os);
        QFETCH(QString, latin);
        QFETCH(QString, tamil_choice);
        QFETCH(QStringList, tamil_capable);
        QFETCH(QStringList, expected);
        QCOMPARE(font_pair_families(HostOs(os), latin, tamil_choice, tamil_capable), expected);
    }

    void picks_the_latin_default_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("expected");
        const QStringList debian{QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")};
        QTest::newRow("Windows") << int(HostOs::Windows) << debian << "Segoe UI";
        QTest::newRow("macOS") << int(HostOs::MacOS) << debian << ".AppleSystemUIFont";
        QTest::newRow("Linux with Noto Sans") << int(HostOs::Other) << debian << "Noto Sans";
        // Without Noto Sans, Linux falls back to the toolkit family passed as the third argument,
        // here "Sans Serif".
        QTest::newRow("Linux without it: the toolkit's")
            << int(HostOs::Other) << QStringList{QStringLiteral("DejaVu Sans")} << "Sans Serif";
    }

    void picks_the_latin_default()
    {
        QFETCH(int, os);
        QFETCH(QStringList, installed);
        QFETCH(QString, expected);
        QCOMPARE(default_latin_family(HostOs(os), installed, QStringLiteral("Sans Serif")), expected);
        // font_pair_name joins the families with " + ". It does not depend on the row, so each row
        // repeats the check.
        QCOMPARE(font_pair_name({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Tamil")}),
                 QStringLiteral("Noto Sans + Noto Sans Tamil"));
    }

    void picks_the_font_family_per_platform()
    {
        QFETCH(int, mode);
        QFETCH(int, os);
        QFETCH(QStringList, families);
        QFETCH(QString, expected);
        QCOMPARE(preset_font_family(PresetMode(mode), HostOs(os), families), expected);
    }

    // current holds non-default values for keys outside both modes, so the loop at the end can
    // show that the presets carry them over.
    void builtin_values_set_the_mode_and_keep_the_rest()
    {
        Preferences current;
        current.word_index_enabled = true;
        current.tamil_reading_wpm = 99;
        current.appearance_theme_mode = QStringLiteral("dark");
        current.autosave_interval = 30;
        current.window_maximized = true;

        // Writer is given an empty family and Techie "Nirmala UI", and Techie's font_family takes
        // that name.
        const Preferences writer = builtin_preset_preferences(PresetMode::Writer, current, QString());
        QCOMPARE(writer.text_margin_percent, 25);
        QCOMPARE(writer.line_spacing_preset, QStringLiteral("double"));
        QVERIFY(writer.status_show_words);
        QVERIFY(!writer.status_show_sentences && !writer.status_show_chars && !writer.reading_time_enabled);
        QVERIFY(!writer.status_show_line && !writer.status_show_col);
        QVERIFY(!writer.reopen_last_file_on_launch && !writer.line_numbers_visible);
        QVERIFY(writer.auto_hide_scrollbar && writer.word_wrap && !writer.unicode_substring_highlight);
        QCOMPARE(writer.font_size, 24);

        const Preferences techie = builtin_preset_preferences(PresetMode::Techie, current, QStringLiteral("Nirmala UI"));
        QCOMPARE(techie.text_margin_percent, 0);
        QCOMPARE(techie.line_spacing_preset, QStringLiteral("single_line"));
        QVERIFY(techie.status_show_sentences && techie.status_show_chars && techie.reading_time_enabled);
        QVERIFY(techie.status_show_line && techie.status_show_col);
        QVERIFY(techie.reopen_last_file_on_launch && techie.line_numbers_visible);
        QVERIFY(!techie.auto_hide_scrollbar && techie.unicode_substring_highlight);
        QCOMPARE(techie.font_family, QStringLiteral("Nirmala UI"));
        QCOMPARE(techie.font_size, 14);

        // Both modes share an autosave interval of 2, follow_os and weight 400, and keep current's
        // values elsewhere.
        for (const Preferences& p : {writer, techie}) {
            QCOMPARE(p.autosave_interval, 2);
            QCOMPARE(p.appearance_theme_mode, QStringLiteral("follow_os"));
            QCOMPARE(p.font_weight, std::optional<int>(400));
            // Settings outside the mode keep their values.
            QVERIFY(p.word_index_enabled);
            QCOMPARE(p.tamil_reading_wpm, 99);
            QVERIFY(p.window_maximized);
        }
    }

    // window_size and last_opened_file come from this machine's cache. window_maximized, absent
    // from the preset, is taken from the cache too, while text_margin_percent comes from the
    // preset.
    void machine_local_keys_stay_this_machines()
    {
        const SettingsDict preset = SettingsDict::parse(R"({"text_margin_percent": 10, "window_size": [111, 222],
            "last_opened_file": "/elsewhere/notes.txt", "default_directory": "/elsewhere"})");
        const SettingsDict cache = SettingsDict::parse(R"({"window_size": [900, 700], "last_opened_file": "/here.txt",
            "window_maximized": true})");
        const SettingsDict merged = preset_with_local_keys(preset, cache);
        QCOMPARE(merged["text_margin_percent"], SettingsDict(10));
        QCOMPARE(merged["window_size"], SettingsDict::parse("[900, 700]"));
        QCOMPARE(merged["last_opened_file"], SettingsDict("/here.txt"));
        QCOMPARE(merged["window_maximized"], SettingsDict(true));
        // A key this window's cache lacks is read from the preset; reading corrects it.
        QCOMPARE(merged["default_directory"], SettingsDict("/elsewhere"));
    }

    // Every key in machine_local_settings_keys is dropped. Unknown keys and settings_revision are
    // kept, and a non-object input still yields an object.
    void portable_data_never_holds_machine_local_keys()
    {
        const SettingsDict settings = SettingsDict::parse(R"({"word_wrap": true, "window_size": [900, 700],
            "window_maximized": false, "last_opened_file": "/a.txt", "default_directory": "~/Docs",
            "future_key": 1, "settings_revision": 7})");
        const SettingsDict data = portable_preset_data(settings);
        for (const std::string_view key : machine_local_settings_keys())
            QVERIFY2(!data.contains(key), std::string(key).c_str());
        QCOMPARE(data["word_wrap"], SettingsDict(true));
        QCOMPARE(data["future_key"], SettingsDict(1));
        QCOMPARE(data["settings_revision"], SettingsDict(7));
        QVERIFY(portable_preset_data(SettingsDict::parse("[1]")).is_object());
    }

    // The expected bytes show a two-space indent, Tamil text written as raw UTF-8 rather than
    // escaped, and no trailing newline. The missing "nested" folder is created.
    void writes_in_the_settings_files_form()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("nested/techie_mode.json"));
        SettingsDict data = SettingsDict::object();
        data["font_family"] = "தமிழ்";
        data["word_wrap"] = true;
        QVERIFY(write_preset_file(path, data));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(bytes, QByteArray("{\n  \"font_family\": \"தமிழ்\",\n  \"word_wrap\": true\n}"));
        // Only the finished file is left in the folder, so nothing else written during the save
        // remains.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("nested"))).entryList(QDir::Files), QStringList{"techie_mode.json"});

        // A folder in the file's place cannot be replaced.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("taken.json"))));
        // A folder standing at the target path makes the write return false.
        QVERIFY(!write_preset_file(dir.filePath(QStringLiteral("taken.json")), data));
    }
};

// QTEST_GUILESS_MAIN is enough here, since nothing in these tests needs a window or a clipboard.
QTEST_GUILESS_MAIN(TestPresets)
#include "test_presets.moc"
