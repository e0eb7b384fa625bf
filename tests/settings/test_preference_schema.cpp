// SPDX-License-Identifier: GPL-3.0-or-later
// Every stored preference value is corrected the same way, whatever a hand-edited file holds;
// the preferences value moves through the settings dictionary key by key.
#include "settings/preference_schema.h"
#include "settings/preference_table.h"
#include "settings/preferences.h"

#include <QtTest>

using namespace kavrel;

namespace {

// Parses JSON text into a SettingsDict. The two overloads let rows pass either string literals or
// QStrings taken from data columns.
SettingsDict J(const char* json)
{
    return SettingsDict::parse(json);
}

SettingsDict J(const QString& json)
{
    return SettingsDict::parse(json.toStdString());
}

QStringList names(const std::vector<std::string_view>& keys)
{
    // A string_view need not end in a null character, so its size is passed along with its data.
    QStringList list;
    for (std::string_view key : keys)
        list << QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
    return list;
}

QStringList names(const SettingsDict& dict)
{
    QStringList list;
    // Iterating the object walks the keys in stored order, so the list reveals key order, which
    // the writing tests check.
    for (auto it = dict.begin(); it != dict.end(); ++it)
        list << QString::fromStdString(it.key());
    return list;
}

// What a window with preferences `p` writes into an empty dictionary.
SettingsDict written(const Preferences& p)
{
    // Starting from an empty object means every key in the result was put there by
    // write_preferences.
    SettingsDict d = SettingsDict::object();
    write_preferences(p, d);
    return d;
}

// Fails unless every key of `expected` is in `actual` with the same JSON value.
void check_values(const SettingsDict& actual, const SettingsDict& expected)
{
    // Only the keys of `expected` are checked; other keys in `actual` are allowed, so rows list
    // just the keys they are about.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const auto found = actual.find(it.key());
        // The message names the key, the expected JSON and what was found, or "nothing" when the
        // key is missing.
        const QByteArray message = QByteArray::fromStdString(it.key() + ": expected " + it.value().dump() + ", got "
                                                             + (found == actual.end() ? "nothing" : found->dump()));
        // same_json_value treats 5 and 5.0 as equal (see json_value_comparison), so a number
        // written as a fraction still matches.
        QVERIFY2(found != actual.end() && same_json_value(*found, it.value()), message.constData());
    }
}

// A window whose every preference differs from the default.
Preferences changed_window()
{
    Preferences p;
    // Each value is one that reading keeps unchanged, so a row can tell the window's value apart
    // from a default.
    p.autosave_interval = 30;
    p.word_wrap = false;
    p.line_numbers_visible = false;
    p.auto_hide_scrollbar = true;
    p.status_show_words = false;
    p.status_show_sentences = false;
    p.status_show_chars = false;
    p.status_show_line = false;
    p.status_show_col = false;
    p.text_margin_percent = 25;
    p.line_spacing_preset = QStringLiteral("double");
    p.quick_switch_enabled = false;
    p.force_anjal_english = false;
    p.tamil_keyboard = QStringLiteral("builtin:ta-phonetic");
    p.appearance_theme_mode = QStringLiteral("dark");
    p.appearance_custom_bg = QStringLiteral("#123456");
    p.appearance_custom_fg = QStringLiteral("#abcdef");
    p.unicode_substring_highlight = true;
    p.reading_time_enabled = true;
    p.word_index_enabled = true;
    p.word_index_adaptive_density = false;
    p.word_index_color = QStringLiteral("black");
    // Opacities 1 to 5 match no colour preset, so a row can tell whether opacities came from these
    // fields or from a preset.
    p.word_index_backdrop_opacity_dark = 1;
    p.word_index_backdrop_opacity_light = 2;
    p.word_index_text_opacity = 3;
    p.word_index_halo_opacity_dark = 4;
    p.word_index_halo_opacity_light = 5;
    p.word_index_alignment = QStringLiteral("left");
    p.word_index_top_margin = 40;
    p.tamil_reading_wpm = 300;
    p.english_reading_wpm = 100;
    p.google_search_url_prefix = QStringLiteral("https://g.example/?q=");
    p.sorkuvai_search_url_prefix = QStringLiteral("https://s.example/?q=");
    p.font_family = QStringLiteral("Noto Sans Tamil");
    p.tamil_font_family = QStringLiteral("Lohit Tamil");
    p.font_size = 30;
    p.font_weight = 700;
    p.reopen_last_file_on_launch = false;
    p.markdown_preview_split = {300, 500};
    p.markdown_preview_visible = true;
    p.default_directory = QStringLiteral("~/Notes");
    p.window_size = QSize(1200, 800);
    p.window_maximized = true;
    p.last_opened_file = QStringLiteral("/home/u/a.md");
    return p;
}

// `p` as reading it back from the file gives it: a window without a size writes the built-in one.
Preferences as_read_back(Preferences p)
{
    // Writing always emits a window size, so a window with none reads back as DEFAULT_WINDOW_SIZE,
    // which the rows show as 1000 by 650.
    p.window_size = p.window_size.value_or(DEFAULT_WINDOW_SIZE);
    return p;
}

using Change = std::function<void(Preferences&)>;

} // namespace

// These metatypes let SettingsDict, Preferences and Change be QTest data columns.
Q_DECLARE_METATYPE(SettingsDict)
Q_DECLARE_METATYPE(Preferences)
Q_DECLARE_METATYPE(Change)

// One row per key: the field named after the key, a value for it other than the default, and
// the JSON the key is written as. Naming the field after the row keeps field and key names equal.
#define FIELD_ROW(field, value, json)                                                                                  \
    QTest::newRow(#field) << QStringLiteral(#field) << Change([](Preferences& p) { p.field = value; })                 \
                          << QStringLiteral(json)

class TestPreferenceSchema : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void truth_values_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("truth");
        // The false values: false, null, zero as an integer or a fraction, the empty string, and
        // the empty array and object.
        for (const char* f : {"false", "null", "0", "0.0", "\"\"", "[]", "{}"})
            QTest::newRow(f) << QString::fromLatin1(f) << false;
        // Every nonzero number, every non-empty string and every non-empty array or object counts
        // as true, whatever it holds. So a stored "false" or [0] turns a flag on.
        for (const char* t : {"true", "1", "-2", "0.5", "\"no\"", "\"false\"", "[0]", "{\"a\":0}"})
            QTest::newRow(t) << QString::fromLatin1(t) << true;
    }

    void truth_values()
    {
        QFETCH(QString, json);
        QFETCH(bool, truth);
        // Each row's text is parsed as JSON before its truth is taken.
        QCOMPARE(truth_value(J(json.toUtf8().constData())), truth);
    }

    // One row per stored value: the key's normaliser and the corrected result as JSON text.
    void corrections_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("corrected");

        auto row = [](const char* key, const char* stored, const char* corrected) {
            // Each row is named "key stored", so a failing row shows both at once.
            QTest::addRow("%s %s", key, stored) << key << stored << corrected;
        };
        // 2.9 drops its fraction to 2 and is kept. 10 is not kept and becomes 5. The text "15" is
        // read as 15. true and null give 5. 0, autosave off, stays 0.
        row("autosave_interval", "2.9", "2");
        row("autosave_interval", "10", "5");
        row("autosave_interval", "\"15\"", "15");
        row("autosave_interval", "true", "5");
        row("autosave_interval", "0", "0");
        row("autosave_interval", "null", "5");
        // Only some margins are kept: 25 stays, while 7 and text give 0.
        row("text_margin_percent", "25", "25");
        row("text_margin_percent", "7", "0");
        row("text_margin_percent", "\"x\"", "0");
        // Opacity numbers are clamped to 0 to 255, so 1e30 gives 255. Numeric text is trimmed and
        // read (" 17 " gives 17). Text that is no number gives the fallback passed in, here 255.
        row("word_index_text_opacity", "300", "255");
        row("word_index_text_opacity", "-5", "0");
        row("word_index_text_opacity", "\"abc\"", "255");
        row("word_index_text_opacity", "\" 17 \"", "17");
        row("word_index_text_opacity", "1e30", "255");
        // Top margins are clamped to 0 to 60, numeric text included ("-3" gives 0). 12.5, true and
        // " 5" give the default 20, so unlike opacity, padded text is not read here.
        row("word_index_top_margin", "\"15\"", "15");
        row("word_index_top_margin", "75", "60");
        row("word_index_top_margin", "12.5", "20");
        row("word_index_top_margin", "\"-3\"", "0");
        row("word_index_top_margin", "\" 5\"", "20");
        row("word_index_top_margin", "true", "20");
        // 175 and 401 are not kept and give the default, while 300 and 350 are. A fraction drops
        // to its whole part: 350.7 gives 350.
        row("tamil_reading_wpm", "175", "150");
        row("tamil_reading_wpm", "\"300\"", "300");
        row("tamil_reading_wpm", "401", "150");
        row("english_reading_wpm", "\"fast\"", "250");
        row("english_reading_wpm", "350.7", "350");
        // The name is trimmed, lowercased and its inner blanks joined by underscores, so "  One
        // Half Lines " becomes one_half_lines. Any other text, or a number, gives single_line.
        row("line_spacing_preset", "\"  One Half Lines \"", "\"one_half_lines\"");
        row("line_spacing_preset", "\"1.5\"", "\"single_line\"");
        row("line_spacing_preset", "\"TRIPLE\"", "\"triple\"");
        row("line_spacing_preset", "2", "\"single_line\"");
        // Six-digit hex is trimmed and lowercased. A short form like "#abc", or a value that is no
        // text, gives the fallback passed in, itself lowercased: #F1F3F4 becomes #f1f3f4.
        row("appearance_custom_bg", "\"#ABCDEF\"", "\"#abcdef\"");
        row("appearance_custom_bg", "\"#abc\"", "\"#202124\"");
        row("appearance_custom_fg", "\" #F1F3F4 \"", "\"#f1f3f4\"");
        row("appearance_custom_fg", "42", "\"#f1f3f4\"");
        // Names are trimmed and lowercased. An unknown name gives follow_os for the theme, white
        // for the colour and right for the alignment.
        row("appearance_theme_mode", "\" Dark\"", "\"dark\"");
        row("appearance_theme_mode", "\"sepia\"", "\"follow_os\"");
        row("word_index_color", "\"  Yellow \"", "\"yellow\"");
        row("word_index_color", "\"purple\"", "\"white\"");
        row("word_index_alignment", "\"CENTER\"", "\"center\"");
        row("word_index_alignment", "\"middle\"", "\"right\"");
        row("google_search_url_prefix", "\"ftp://host/?q=\"", "\"https://www.google.com/search?q=\"");
        row("google_search_url_prefix", "\"HTTPS://x/?q=\"", "\"https://www.google.com/search?q=\"");
        row("google_search_url_prefix", "\"\"", "\"https://www.google.com/search?q=\"");
        row("google_search_url_prefix", "\"  http://local/?q=  \"", "\"http://local/?q=\"");
        row("sorkuvai_search_url_prefix", "null", "\"https://sorkuvai.com/?q=\"");
        // Whole-valued numbers are kept, 12.0 becoming 12, up to 256. 3, 300, the text "14" and
        // 13.5 all give 12.
        row("font_size", "12.0", "12");
        row("font_size", "3", "12");
        row("font_size", "300", "12");
        row("font_size", "\"14\"", "12");
        row("font_size", "256", "256");
        row("font_size", "13.5", "12");
    }

    void corrections()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, corrected);
        const SettingsDict v = J(stored.toUtf8().constData());
        SettingsDict result;
        const std::string k = key.toStdString();
        // Dispatch is by the row's key. Normalisers that return a QString are wrapped with
        // to_json, so every result is compared as JSON text.
        if (k == "autosave_interval")
            result = normalize_autosave_interval(v);
        else if (k == "text_margin_percent")
            result = normalize_text_margin_percent(v);
        else if (k == "word_index_text_opacity")
            result = normalize_opacity(v, 255);
        else if (k == "word_index_top_margin")
            result = normalize_word_index_top_margin(v);
        else if (k == "tamil_reading_wpm")
            result = normalize_reading_speed(v, 150);
        else if (k == "english_reading_wpm")
            result = normalize_reading_speed(v, 250);
        else if (k == "line_spacing_preset")
            result = to_json(normalize_line_spacing_preset(v));
        else if (k == "appearance_custom_bg")
            result = to_json(normalize_hex_color(v, QStringLiteral("#202124")));
        else if (k == "appearance_custom_fg")
            result = to_json(normalize_hex_color(v, QStringLiteral("#F1F3F4")));
        else if (k == "appearance_theme_mode")
            result = to_json(normalize_theme_mode(v));
        else if (k == "word_index_color")
            result = to_json(normalize_word_index_color(v));
        else if (k == "word_index_alignment")
            result = to_json(normalize_word_index_alignment(v));
        else if (k == "google_search_url_prefix")
            result = to_json(normalize_search_url_prefix(v, QString::fromLatin1(DEFAULT_GOOGLE_SEARCH_URL_PREFIX)));
        else if (k == "sorkuvai_search_url_prefix")
            result = to_json(normalize_search_url_prefix(v, QString::fromLatin1(DEFAULT_SORKUVAI_SEARCH_URL_PREFIX)));
        else if (k == "font_size")
            result = normalize_font_size(v);
        else
            QFAIL("no normaliser for this key");
        // dump() text is compared, so 12 and 12.0 differ here: the corrected value must be a whole
        // integer, not a fraction.
        QCOMPARE(QString::fromStdString(result.dump()), corrected);
    }

    void reading_speed_with_a_bad_default()
    {
        // A fallback that is itself no allowed speed is not used: both a rejected number and text
        // give 150, not 999.
        QCOMPARE(normalize_reading_speed(J("123"), 999), 150);
        QCOMPARE(normalize_reading_speed(J("\"x\""), 999), 150);
    }

    void color_presets()
    {
        // Each colour has its own five opacities, ordered backdrop dark, backdrop light, text,
        // halo dark and halo light. Null gets the same set that reading_data shows for white, the
        // colour of a fresh window.
        QCOMPARE(word_index_visual_preset_for_color(J("\" Yellow \"")), (WordIndexVisualPreset{72, 64, 255, 220, 230}));
        QCOMPARE(word_index_visual_preset_for_color(J("null")), (WordIndexVisualPreset{78, 70, 255, 230, 245}));
        QCOMPARE(word_index_visual_preset_for_color(J("\"black\"")), (WordIndexVisualPreset{88, 76, 235, 240, 240}));
    }

    void offered_names_are_what_the_normalisers_keep()
    {
        QCOMPARE(word_index_color_names(),
                 (QStringList{"white", "grey", "black", "yellow", "green", "blue"}));
        QCOMPARE(word_index_alignment_names(), (QStringList{"left", "center", "right"}));
        QCOMPARE(theme_mode_names(), (QStringList{"follow_os", "dark", "light", "custom"}));
        // The three lists are checked together, so each name needs to pass only the one normaliser
        // it belongs to, and no offered name is rewritten on save.
        for (const QString& name : word_index_color_names() + word_index_alignment_names() + theme_mode_names()) {
            const SettingsDict value = to_json(name);
            QVERIFY(normalize_word_index_color(value) == name || normalize_word_index_alignment(value) == name
                    || normalize_theme_mode(value) == name);
        }
    }

    void structured_values()
    {
        // A window size needs an object with both width and height. Numeric text is read, and
        // fractions drop to their whole part. A width of 200 is refused as too small, and an array
        // is refused.
        QCOMPARE(normalize_window_size(J(R"({"width": 1200, "height": 800})")), QSize(1200, 800));
        QCOMPARE(normalize_window_size(J(R"({"width": "1200", "height": 800.9})")), QSize(1200, 800));
        QVERIFY(!normalize_window_size(J(R"({"width": 200, "height": 900})")));
        QVERIFY(!normalize_window_size(J(R"({"width": 900})")));
        QVERIFY(!normalize_window_size(J("[900, 700]")));

        // A divider must be exactly two positive whole numbers. A zero, a third entry, a fraction
        // or a string is refused.
        QCOMPARE(normalize_preview_split(J("[400, 600]")), (std::array<int, 2>{400, 600}));
        QVERIFY(!normalize_preview_split(J("[400, 0]")));
        QVERIFY(!normalize_preview_split(J("[400, 600, 1]")));
        QVERIFY(!normalize_preview_split(J("[400.5, 600]")));
        QVERIFY(!normalize_preview_split(J("\"400,600\"")));

        // Non-empty text names a family; an empty string or a number gives the fallback passed in.
        QCOMPARE(normalize_font_family(J("\"Noto Sans Tamil\""), QStringLiteral("Sans")), QStringLiteral("Noto Sans Tamil"));
        QCOMPARE(normalize_font_family(J("\"\""), QStringLiteral("Sans")), QStringLiteral("Sans"));
        QCOMPARE(normalize_font_family(J("7"), QStringLiteral("Sans")), QStringLiteral("Sans"));
        // A weight keeps the whole part of a number; text like "bold" gives no weight at all.
        QCOMPARE(normalize_font_weight(J("700")), 700);
        QCOMPARE(normalize_font_weight(J("450.9")), 450);
        QVERIFY(!normalize_font_weight(J("\"bold\"")));
    }

    // The table is the only list of keys: a key lost from it, or moved, shows here.
    void table_lists_every_key_in_order()
    {
        const QStringList expected{"autosave_interval",
                                   "word_wrap",
                                   "line_numbers_visible",
                                   "auto_hide_scrollbar",
                                   "status_show_words",
                                   "status_show_sentences",
                                   "status_show_chars",
                                   "status_show_line",
                                   "status_show_col",
                                   "text_margin_percent",
                                   "line_spacing_preset",
                                   "quick_switch_enabled",
                                   "force_anjal_english",
                                   "tamil_keyboard",
                                   "appearance_theme_mode",
                                   "appearance_custom_bg",
                                   "appearance_custom_fg",
                                   "unicode_substring_highlight",
                                   "reading_time_enabled",
                                   "word_index_enabled",
                                   "word_index_adaptive_density",
                                   "word_index_color",
                                   "word_index_backdrop_opacity_dark",
                                   "word_index_backdrop_opacity_light",
                                   "word_index_text_opacity",
                                   "word_index_halo_opacity_dark",
                                   "word_index_halo_opacity_light",
                                   "word_index_alignment",
                                   "word_index_top_margin",
                                   "tamil_reading_wpm",
                                   "english_reading_wpm",
                                   "google_search_url_prefix",
                                   "sorkuvai_search_url_prefix",
                                   "font_family",
                                   "tamil_font_family",
                                   "font_size",
                                   "font_weight",
                                   "reopen_last_file_on_launch",
                                   "markdown_preview_split",
                                   "markdown_preview_visible",
                                   "default_directory",
                                   "window_size",
                                   "window_maximized",
                                   "last_opened_file",
                                   "settings_revision"};
        // The full table in order, with settings_revision last. Any added, removed or moved key
        // changes this list.
        QCOMPARE(names(preference_keys()), expected);

        // Both sides are sorted, so only the set of seeded keys is checked, not its order.
        QStringList seeded = names(seeded_preference_keys());
        seeded.sort();
        QStringList expected_seeded{"google_search_url_prefix",
                                    "sorkuvai_search_url_prefix",
                                    "word_index_backdrop_opacity_dark",
                                    "word_index_backdrop_opacity_light",
                                    "word_index_text_opacity",
                                    "word_index_halo_opacity_dark",
                                    "word_index_halo_opacity_light",
                                    "word_index_color",
                                    "word_index_alignment",
                                    "appearance_theme_mode",
                                    "appearance_custom_bg",
                                    "appearance_custom_fg"};
        expected_seeded.sort();
        QCOMPARE(seeded, expected_seeded);
        // The machine-local keys are the four at the end of the table, just before the revision.
        QCOMPARE(names(machine_local_settings_keys()),
                 (QStringList{"default_directory", "window_size", "window_maximized", "last_opened_file"}));

        // The apply step reads everything before the machine-local keys; only the revision has no field.
        const std::span<const PreferenceKey> table = preference_table();
        for (std::size_t i = 0; i < table.size(); ++i) {
            const PreferenceKey& key = table[i];
            // The first 40 keys are applied. The last five, the four machine-local keys and the
            // revision, are not.
            QVERIFY2(key.applied() == (i < 40), key.name.data());
            QVERIFY2(key.has_field() == (key.name != SETTINGS_REVISION_KEY), key.name.data());
            // Read and write functions exist exactly for keys with a field, which is every key but
            // the revision.
            QVERIFY2(bool(key.read) == key.has_field() && bool(key.write) == key.has_field(), key.name.data());
            // Lookup by name returns a pointer to the table's own entry, which is checked by
            // address.
            QCOMPARE(find_preference_key(key.name), &key);
        }
        // An unknown name gives nullptr.
        QCOMPARE(find_preference_key("no_such_key"), nullptr);
    }

    // Each key writes its own field and reads back into it: a key wired to a neighbour's field
    // changes the wrong value or loses this one.
    void each_key_has_its_own_field_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("json");
        // Each value differs from the default and is one that reading keeps, so the written JSON
        // and the read-back value can both be checked. For example, 15 is a kept autosave
        // interval.
        FIELD_ROW(autosave_interval, 15, "15");
        FIELD_ROW(word_wrap, false, "false");
        FIELD_ROW(line_numbers_visible, false, "false");
        FIELD_ROW(auto_hide_scrollbar, true, "true");
        FIELD_ROW(status_show_words, false, "false");
        FIELD_ROW(status_show_sentences, false, "false");
        FIELD_ROW(status_show_chars, false, "false");
        FIELD_ROW(status_show_line, false, "false");
        FIELD_ROW(status_show_col, false, "false");
        FIELD_ROW(text_margin_percent, 10, "10");
        FIELD_ROW(line_spacing_preset, QStringLiteral("condensed"), "\"condensed\"");
        FIELD_ROW(quick_switch_enabled, false, "false");
        FIELD_ROW(force_anjal_english, false, "false");
        FIELD_ROW(tamil_keyboard, QStringLiteral("builtin:ta-tamil99"), "\"builtin:ta-tamil99\"");
        FIELD_ROW(appearance_theme_mode, QStringLiteral("custom"), "\"custom\"");
        FIELD_ROW(appearance_custom_bg, QStringLiteral("#000000"), "\"#000000\"");
        FIELD_ROW(appearance_custom_fg, QStringLiteral("#ffffff"), "\"#ffffff\"");
        FIELD_ROW(unicode_substring_highlight, true, "true");
        FIELD_ROW(reading_time_enabled, true, "true");
        FIELD_ROW(word_index_enabled, true, "true");
        FIELD_ROW(word_index_adaptive_density, false, "false");
        FIELD_ROW(word_index_color, QStringLiteral("grey"), "\"grey\"");
        FIELD_ROW(word_index_backdrop_opacity_dark, 11, "11");
        FIELD_ROW(word_index_backdrop_opacity_light, 12, "12");
        FIELD_ROW(word_index_text_opacity, 13, "13");
        FIELD_ROW(word_index_halo_opacity_dark, 14, "14");
        FIELD_ROW(word_index_halo_opacity_light, 15, "15");
        FIELD_ROW(word_index_alignment, QStringLiteral("center"), "\"center\"");
        FIELD_ROW(word_index_top_margin, 7, "7");
        FIELD_ROW(tamil_reading_wpm, 200, "200");
        FIELD_ROW(english_reading_wpm, 350, "350");
        FIELD_ROW(google_search_url_prefix, QStringLiteral("https://g.example/?q="), "\"https://g.example/?q=\"");
        FIELD_ROW(sorkuvai_search_url_prefix, QStringLiteral("http://s.example/?q="), "\"http://s.example/?q=\"");
        FIELD_ROW(font_family, QStringLiteral("Latha"), "\"Latha\"");
        FIELD_ROW(tamil_font_family, QStringLiteral("Noto Serif Tamil"), "\"Noto Serif Tamil\"");
        FIELD_ROW(font_size, 18, "18");
        FIELD_ROW(font_weight, 700, "700");
        FIELD_ROW(reopen_last_file_on_launch, false, "false");
        // The divider uses values that reading accepts, two positive integers, so it reads back as
        // written.
        FIELD_ROW(markdown_preview_split, (QList<int>{300, 500}), "[300, 500]");
        FIELD_ROW(markdown_preview_visible, true, "true");
        FIELD_ROW(default_directory, QStringLiteral("~/Notes"), "\"~/Notes\"");
        // A size is written as an object with width and height, not as an array.
        FIELD_ROW(window_size, QSize(1200, 800), R"({"width": 1200, "height": 800})");
        FIELD_ROW(window_maximized, true, "true");
        // A Tamil file name checks that text outside ASCII survives writing and reading.
        FIELD_ROW(last_opened_file, QStringLiteral("/home/u/கவிதை.md"), "\"/home/u/கவிதை.md\"");
    }

    void each_key_has_its_own_field()
    {
        QFETCH(QString, key);
        QFETCH(Change, change);
        QFETCH(QString, json);
        Preferences p;
        change(p);
        // Guards the row: a value equal to the default could not show which key wrote it.
        QVERIFY(p != Preferences{});

        // base is the default window as written. Every key of it except this row's must come out
        // unchanged, so the change reached this one key only.
        const SettingsDict base = written(Preferences{});
        const SettingsDict out = written(p);
        const std::string name = key.toStdString();
        QVERIFY2(out.contains(name), "the key is not written");
        QCOMPARE(QString::fromStdString(out[name].dump()), QString::fromStdString(J(json).dump()));
        SettingsDict others = base;
        others.erase(name);
        check_values(out, others);
        // Reading the written dictionary over a default window gives p back, window size filled
        // in. So the key reads into the same field it wrote.
        QVERIFY(read_preferences(out, Preferences{}) == as_read_back(p));
    }

    void defaults_need_no_correction()
    {
        // An empty dictionary read over a default window gives exactly the default window.
        QVERIFY(read_preferences(SettingsDict::object(), Preferences{}) == Preferences{});
        QVERIFY(read_preferences(written(Preferences{}), Preferences{}) == as_read_back(Preferences{}));
        // Every key is in the written file, so what the window held before no longer matters,
        // except for a divider the file has none of.
        Preferences expected = as_read_back(Preferences{});
        // The default window's divider is written in a form that reading refuses, so the divider
        // of the window read into stays.
        expected.markdown_preview_split = changed_window().markdown_preview_split;
        QVERIFY(read_preferences(written(Preferences{}), changed_window()) == expected);
    }

    // Reading a stored dictionary into a window, then writing the window: the values the file
    // receives. `stored` may lack keys; `current` is the window before reading. (The JSON here is
    // built in C++ rather than parsed from raw strings, which moc cannot read when they hold "#".)
    void reading_data()
    {
        QTest::addColumn<SettingsDict>("stored");
        QTest::addColumn<Preferences>("current");
        QTest::addColumn<SettingsDict>("expected");

        const Preferences fresh;
        const Preferences changed = changed_window();
        const SettingsDict none = SettingsDict::object();
        // Builds the five opacity keys, in the order the colour presets list them.
        auto opacities = [](int backdrop_dark, int backdrop_light, int text, int halo_dark, int halo_light) {
            return SettingsDict{{"word_index_backdrop_opacity_dark", backdrop_dark},
                                {"word_index_backdrop_opacity_light", backdrop_light},
                                {"word_index_text_opacity", text},
                                {"word_index_halo_opacity_dark", halo_dark},
                                {"word_index_halo_opacity_light", halo_light}};
        };
        // Takes d by value, so each call merges `more` into a copy.
        auto with = [](SettingsDict d, const SettingsDict& more) {
            d.update(more);
            return d;
        };

        // A fresh window is white, so with no stored opacities they come from the white preset.
        QTest::newRow("empty file at start-up: the white preset's opacities")
            << none << fresh << with(opacities(78, 70, 255, 230, 245), {{"word_index_color", "white"}});
        // Keys with a fixed default ignore the window when absent: each value changed_window holds
        // is replaced. A font weight of null means no weight is set.
        QTest::newRow("absent keys with a fixed default reset the window")
            << none << changed
            << SettingsDict{{"autosave_interval", 5},
                            {"word_wrap", true},
                            {"line_numbers_visible", true},
                            {"text_margin_percent", 0},
                            {"line_spacing_preset", "single_line"},
                            {"word_index_top_margin", 20},
                            {"tamil_reading_wpm", 150},
                            {"english_reading_wpm", 250},
                            {"google_search_url_prefix", DEFAULT_GOOGLE_SEARCH_URL_PREFIX},
                            {"sorkuvai_search_url_prefix", DEFAULT_SORKUVAI_SEARCH_URL_PREFIX},
                            {"font_family", ""},
                            {"tamil_font_family", ""},
                            {"font_size", 12},
                            {"font_weight", nullptr},
                            {"reopen_last_file_on_launch", true}};
        // Keys of this kind keep the window's changed values when absent from the file.
        QTest::newRow("absent keys of the current-value kind keep the window's value")
            << none << changed << SettingsDict{{"auto_hide_scrollbar", true},
                                               {"status_show_words", false},
                                               {"status_show_sentences", false},
                                               {"status_show_chars", false},
                                               {"status_show_line", false},
                                               {"status_show_col", false},
                                               {"quick_switch_enabled", false},
                                               {"force_anjal_english", false},
                                               {"tamil_keyboard", "builtin:ta-phonetic"},
                                               {"appearance_theme_mode", "dark"},
                                               {"appearance_custom_bg", "#123456"},
                                               {"appearance_custom_fg", "#abcdef"},
                                               {"unicode_substring_highlight", true},
                                               {"reading_time_enabled", true},
                                               {"word_index_enabled", true},
                                               {"word_index_adaptive_density", false},
                                               {"word_index_color", "black"},
                                               {"word_index_alignment", "left"},
                                               {"markdown_preview_split", {300, 500}},
                                               {"markdown_preview_visible", true}};
        // Absent machine-local keys take their defaults, not the window's values; the size is the
        // built-in 1000 by 650.
        QTest::newRow("absent machine-local keys take their defaults")
            << none << changed
            << SettingsDict{{"default_directory", ""},
                            {"window_size", {{"width", 1000}, {"height", 650}}},
                            {"window_maximized", false},
                            {"last_opened_file", ""}};
        // An array is read as if empty. word_wrap, a fixed-default key, resets to true.
        // auto_hide_scrollbar, a current-value key, keeps changed_window's true.
        QTest::newRow("a dictionary that is no object reads as an empty one")
            << SettingsDict::array({1, 2}) << changed
            << SettingsDict{{"word_wrap", true}, {"auto_hide_scrollbar", true}};
        // The stored " Light" wins over the window's dark and is normalised on the way in.
        QTest::newRow("stored values win over the window's")
            << SettingsDict{{"word_wrap", false}, {"auto_hide_scrollbar", false}, {"appearance_theme_mode", " Light"}}
            << changed
            << SettingsDict{{"word_wrap", false}, {"auto_hide_scrollbar", false}, {"appearance_theme_mode", "light"}};
        // Flags follow truth_value: 0 is false, "no" is true, [] is false and {"a":0} is true.
        QTest::newRow("flags by truth value") << SettingsDict{{"word_wrap", 0},
                                                              {"line_numbers_visible", "no"},
                                                              {"status_show_words", SettingsDict::array()},
                                                              {"reading_time_enabled", {{"a", 0}}}}
                                              << fresh
                                              << SettingsDict{{"word_wrap", false},
                                                              {"line_numbers_visible", true},
                                                              {"status_show_words", false},
                                                              {"reading_time_enabled", true}};

        // The window's own fields hold unnormalised values. With nothing stored they are kept, but
        // corrected on the way.
        Preferences messy;
        messy.appearance_theme_mode = QStringLiteral("  LIGHT");
        messy.appearance_custom_bg = QStringLiteral("#ABCDEF");
        messy.appearance_custom_fg = QStringLiteral("#abc");
        messy.word_index_color = QStringLiteral(" Blue ");
        messy.word_index_alignment = QStringLiteral("CENTER");
        // The blue preset's opacities appear because absent opacities follow the colour. The
        // foreground "#abc" is refused and becomes the default #f1f3f4.
        QTest::newRow("a kept current value is corrected") << none << messy
                                                           << with(opacities(76, 68, 255, 230, 240),
                                                                   {{"appearance_theme_mode", "light"},
                                                                    {"appearance_custom_bg", "#abcdef"},
                                                                    {"appearance_custom_fg", "#f1f3f4"},
                                                                    {"word_index_color", "blue"},
                                                                    {"word_index_alignment", "center"}});

        const SettingsDict black_preset = opacities(88, 76, 235, 240, 240);
        // With no opacities stored, the stored black colour brings in the black preset's five
        // values.
        QTest::newRow("absent opacities follow the stored colour")
            << SettingsDict{{"word_index_color", "black"}} << fresh
            << with(black_preset, {{"word_index_color", "black"}});
        // changed_window holds opacities 1 to 5 and the colour black. The output shows the black
        // preset, so the window's own opacities are never kept.
        QTest::newRow("absent opacities follow the current colour, not the current opacities")
            << none << changed << black_preset;
        QTest::newRow("a colour with capitals and blanks")
            << SettingsDict{{"word_index_color", "  Yellow "}} << fresh
            << with(opacities(72, 64, 255, 220, 230), {{"word_index_color", "yellow"}});
        // With black stored, the preset would give 88, 76, 235, 240 and 240. Stored values that
        // are no numbers instead take each key's own fallback: 72, 64, 255, 220 and 230.
        QTest::newRow("opacities that are no numbers take their own fallbacks, not the preset's")
            << SettingsDict{{"word_index_color", "black"},
                            {"word_index_backdrop_opacity_dark", "abc"},
                            {"word_index_backdrop_opacity_light", nullptr},
                            {"word_index_text_opacity", SettingsDict::array()},
                            {"word_index_halo_opacity_dark", SettingsDict::object()},
                            {"word_index_halo_opacity_light", "x"}}
            << fresh << opacities(72, 64, 255, 220, 230);
        // The stored opacities are clamped to 0 to 255, and the text " 17 " is trimmed and read.
        // The two opacities not stored still follow the colour preset.
        QTest::newRow("stored opacities are clamped") << SettingsDict{{"word_index_text_opacity", 300},
                                                                      {"word_index_halo_opacity_dark", -5},
                                                                      {"word_index_halo_opacity_light", " 17 "}}
                                                      << fresh
                                                      << SettingsDict{{"word_index_text_opacity", 255},
                                                                      {"word_index_halo_opacity_dark", 0},
                                                                      {"word_index_halo_opacity_light", 17}};

        // [400, 0] is refused, so changed_window's [300, 500] stays.
        QTest::newRow("an invalid divider keeps the current one")
            << SettingsDict{{"markdown_preview_split", {400, 0}}} << changed
            << SettingsDict{{"markdown_preview_split", {300, 500}}};
        QTest::newRow("a valid divider replaces the current one")
            << SettingsDict{{"markdown_preview_split", {400, 600}}} << changed
            << SettingsDict{{"markdown_preview_split", {400, 600}}};
        // font_family is a fixed-default key, so the number 7 gives "" (automatic) even though the
        // window held a family. 12.0 becomes 12, and "bold" leaves no weight.
        QTest::newRow("font values") << SettingsDict{{"font_family", 7}, {"font_size", 12.0}, {"font_weight", "bold"}}
                                     << changed
                                     << SettingsDict{{"font_family", ""}, {"font_size", 12}, {"font_weight", nullptr}};
        // Unlike autosave_interval, font_size does not read numeric text: "14" gives 12. A
        // fraction of a weight drops to 450.
        QTest::newRow("an empty family and a fractional weight")
            << SettingsDict{{"font_family", ""}, {"font_size", "14"}, {"font_weight", 450.9}} << fresh
            << SettingsDict{{"font_family", ""}, {"font_size", 12}, {"font_weight", 450}};
        // The key names a family or nothing (automatic); whether the family covers Tamil is the
        // font pair's question, asked where the font database is at hand.
        QTest::newRow("no Tamil family: automatic")
            << SettingsDict{{"font_family", "Noto Serif"}} << changed
            << SettingsDict{{"font_family", "Noto Serif"}, {"tamil_font_family", ""}};
        // The Tamil family is taken as stored; the reading does not check which scripts it covers.
        QTest::newRow("a Tamil family is kept")
            << SettingsDict{{"tamil_font_family", "Noto Serif Tamil"}} << changed
            << SettingsDict{{"tamil_font_family", "Noto Serif Tamil"}};
        QTest::newRow("a family without Tamil is kept for the pair to pass over")
            << SettingsDict{{"tamil_font_family", "DejaVu Sans"}} << fresh
            << SettingsDict{{"tamil_font_family", "DejaVu Sans"}};
        // A Tamil family that is no text gives "", automatic, even over changed_window's family.
        QTest::newRow("a Tamil family that is no text: automatic")
            << SettingsDict{{"tamil_font_family", 12}} << changed << SettingsDict{{"tamil_font_family", ""}};
        // Machine-local values use the same conversions as elsewhere: numeric text and fractions
        // for the size, and truth for the maximized flag.
        QTest::newRow("stored machine-local keys")
            << SettingsDict{{"default_directory", "~/Notes"},
                            {"window_size", {{"width", "1200"}, {"height", 800.5}}},
                            {"window_maximized", 1},
                            {"last_opened_file", "/tmp/a.md"}}
            << fresh
            << SettingsDict{{"default_directory", "~/Notes"},
                            {"window_size", {{"width", 1200}, {"height", 800}}},
                            {"window_maximized", true},
                            {"last_opened_file", "/tmp/a.md"}};
        // Reading refuses a width below the minimum, so nothing is set and writing then falls back
        // to the built-in size.
        QTest::newRow("a window size below the minimum gives the built-in one")
            << SettingsDict{{"window_size", {{"width", 200}, {"height", 900}}}} << changed
            << SettingsDict{{"window_size", {{"width", 1000}, {"height", 650}}}};
        // Paths that are no text give empty strings.
        QTest::newRow("paths that are no text")
            << SettingsDict{{"default_directory", 5}, {"last_opened_file", nullptr}} << changed
            << SettingsDict{{"default_directory", ""}, {"last_opened_file", ""}};
    }

    void reading()
    {
        QFETCH(SettingsDict, stored);
        QFETCH(Preferences, current);
        QFETCH(SettingsDict, expected);
        // The stored dictionary is read over `current`, the result is written to a fresh object,
        // and only the expected keys are checked.
        check_values(written(read_preferences(stored, current)), expected);
    }

    // The window's fields as they are: the values the file receives.
    void writing_corrects_fields_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<SettingsDict>("expected");
        auto row = [](const char* name, Change change, SettingsDict expected) {
            QTest::newRow(name) << change << expected;
        };
        row("line spacing", [](Preferences& p) { p.line_spacing_preset = QStringLiteral("  TRIPLE "); },
            {{"line_spacing_preset", "triple"}});
        row("opacities out of range",
            [](Preferences& p) {
                p.word_index_text_opacity = 300;
                p.word_index_backdrop_opacity_dark = -5;
            },
            {{"word_index_text_opacity", 255}, {"word_index_backdrop_opacity_dark", 0}});
        row("theme and colours",
            [](Preferences& p) {
                p.appearance_theme_mode = QStringLiteral("sepia");
                p.appearance_custom_bg = QStringLiteral("#ABCDEF");
                p.appearance_custom_fg = QString();
            },
            {{"appearance_theme_mode", "follow_os"},
             {"appearance_custom_bg", "#abcdef"},
             {"appearance_custom_fg", "#f1f3f4"}});
        row("a malformed background", [](Preferences& p) { p.appearance_custom_bg = QStringLiteral("#abc"); },
            {{"appearance_custom_bg", "#202124"}});
        row("overlay colour and alignment",
            [](Preferences& p) {
                p.word_index_color = QStringLiteral(" Grey");
                p.word_index_alignment = QStringLiteral("middle");
            },
            {{"word_index_color", "grey"}, {"word_index_alignment", "right"}});
        row("top margin", [](Preferences& p) { p.word_index_top_margin = 75; }, {{"word_index_top_margin", 60}});
        // 175 and 0 are not kept speeds, so each language's default is written.
        row("reading speeds",
            [](Preferences& p) {
                p.tamil_reading_wpm = 175;
                p.english_reading_wpm = 0;
            },
            {{"tamil_reading_wpm", 150}, {"english_reading_wpm", 250}});
        row("search prefixes",
            [](Preferences& p) {
                p.google_search_url_prefix = QStringLiteral("ftp://host/?q=");
                p.sorkuvai_search_url_prefix = QStringLiteral("  http://local/?q=  ");
            },
            {{"google_search_url_prefix", DEFAULT_GOOGLE_SEARCH_URL_PREFIX},
             {"sorkuvai_search_url_prefix", "http://local/?q="}});
        row("interval and margin",
            [](Preferences& p) {
                p.autosave_interval = 7;
                p.text_margin_percent = 7;
            },
            {{"autosave_interval", 5}, {"text_margin_percent", 0}});
        // The editor's size is written as it is; only reading keeps it within 4 to 256.
        row("a font size the Font dialog allows", [](Preferences& p) { p.font_size = 300; }, {{"font_size", 300}});
        // A font with no point size reports 0, which is written as 12.
        row("a font without a point size", [](Preferences& p) { p.font_size = 0; }, {{"font_size", 12}});
        // A missing or empty size is written as the built-in 1000 by 650.
        row("no window size", [](Preferences& p) { p.window_size.reset(); },
            {{"window_size", {{"width", 1000}, {"height", 650}}}});
        row("an empty window size", [](Preferences& p) { p.window_size = QSize(0, -1); },
            {{"window_size", {{"width", 1000}, {"height", 650}}}});
        // A size below the minimum is raised to 300 by 200 on writing, whereas reading refuses
        // such a size.
        row("a tiny window size", [](Preferences& p) { p.window_size = QSize(100, 100); },
            {{"window_size", {{"width", 300}, {"height", 200}}}});
        // An empty divider is written as an empty array.
        row("no divider", [](Preferences& p) { p.markdown_preview_split.clear(); },
            {{"markdown_preview_split", SettingsDict::array()}});
        // [800, 0] is written as it is, although reading refuses it and keeps the current divider.
        row("a collapsed divider is written as reported",
            [](Preferences& p) {
                p.markdown_preview_split = {800, 0};
            },
            {{"markdown_preview_split", {800, 0}}});
    }

    void writing_corrects_fields()
    {
        QFETCH(Change, change);
        QFETCH(SettingsDict, expected);
        Preferences p;
        change(p);
        check_values(written(p), expected);
    }

    void writing_sets_every_key_but_the_revision_in_table_order()
    {
        std::vector<std::string_view> keys = preference_keys();
        // settings_revision, the last key, is dropped because writing never sets it.
        keys.pop_back();
        // A default window writes every other key, in table order.
        QCOMPARE(names(written(Preferences{})), names(keys));

        // Keys already there keep their places and, unless they are preferences, their values.
        SettingsDict dict = J(R"({"settings_revision": 7, "note_from_elsewhere": "kept", "font_size": "huge"})");
        // Existing keys keep their places. font_size is overwritten with 12, while the unknown key
        // and the revision keep their values. Missing keys are appended in table order.
        write_preferences(Preferences{}, dict);
        QCOMPARE(dict["settings_revision"].get<int>(), 7);
        QCOMPARE(dict["note_from_elsewhere"].get<std::string>(), std::string("kept"));
        QCOMPARE(dict["font_size"].get<int>(), 12);
        QStringList expected{"settings_revision", "note_from_elsewhere", "font_size"};
        for (const QString& key : names(keys)) {
            if (key != QLatin1String("font_size"))
                expected << key;
        }
        QCOMPARE(names(dict), expected);

        // Writing into something that is not an object replaces it with an object holding every
        // written key.
        SettingsDict not_an_object = J("[1]");
        write_preferences(Preferences{}, not_an_object);
        QCOMPARE(names(not_an_object), names(keys));
    }

    void portable_values_leave_out_machine_local_keys()
    {
        const Preferences p = changed_window();
        // The portable values are every key except the machine-local ones and the revision, in
        // table order.
        const SettingsDict portable = portable_preference_values(p);
        QStringList expected = names(preference_keys());
        QStringList left_out = names(machine_local_settings_keys());
        left_out << QString::fromLatin1(SETTINGS_REVISION_KEY);
        for (const QString& key : left_out)
            expected.removeAll(key);
        QCOMPARE(names(portable), expected);
        // Each portable value equals what a full write gives for that key.
        check_values(written(p), portable);
    }

    void correcting_named_fields_only()
    {
        Preferences p;
        p.word_index_top_margin = 99;
        p.appearance_custom_bg = QStringLiteral(" #ABCDEF ");
        p.word_index_text_opacity = -3;
        p.font_size = 300; // a size reading would not keep
        // Only the named keys are corrected. An unknown name and the revision, which has no field,
        // are passed over.
        const std::string_view names[] = {"word_index_top_margin", "appearance_custom_bg", "no_such_key",
                                          SETTINGS_REVISION_KEY};
        const Preferences corrected = corrected_preferences(p, names);
        QCOMPARE(corrected.word_index_top_margin, 60);
        QCOMPARE(corrected.appearance_custom_bg, QStringLiteral("#abcdef"));
        // Fields not named keep their values, even ones that a write or a read would change.
        QCOMPARE(corrected.word_index_text_opacity, -3);
        QCOMPARE(corrected.font_size, 300);
    }

    void seeding_data()
    {
        QTest::addColumn<SettingsDict>("stored");
        QTest::addColumn<bool>("needed");
        // The seeded values of a default window serve as the reference file.
        const SettingsDict seeded = seeded_preference_values(Preferences{});
        // An empty or non-object file lacks the seeded keys, so it needs seeding.
        QTest::newRow("empty file") << SettingsDict::object() << true;
        QTest::newRow("not an object") << J("[]") << true;
        QTest::newRow("the twelve corrected values") << seeded << false;
        QTest::newRow("a whole written file") << written(Preferences{}) << false;
        SettingsDict d = seeded;
        d["appearance_theme_mode"] = "dark";
        QTest::newRow("one seeded value differs") << d << true;
        d = seeded;
        d["word_index_color"] = " White";
        // " White" normalises to the stored white, but the uncorrected form still counts as
        // needing a write.
        QTest::newRow("one seeded value uncorrected") << d << true;
        d = seeded;
        // Any one seeded key missing is enough to need seeding.
        d.erase("word_index_halo_opacity_light");
        QTest::newRow("one seeded key missing") << d << true;
        d = seeded;
        // 255.0 equals 255 under same_json_value, so no write is needed.
        d["word_index_text_opacity"] = 255.0;
        QTest::newRow("the same number written as a fraction") << d << false;
        d = seeded;
        // Only seeded keys are compared; a raw value elsewhere does not call for seeding.
        d["word_wrap"] = "not corrected";
        QTest::newRow("a key that is not seeded differs") << d << false;
    }

    void seeding()
    {
        QFETCH(SettingsDict, stored);
        QFETCH(bool, needed);
        // Compares the stored file against the seeded values of the window that was read from it.
        QCOMPARE(needs_seeding(stored, Preferences{}), needed);
    }

    // Start-up: read, decide, write the twelve back; the next start finds nothing to seed.
    void seeding_settles_after_one_write()
    {
        SettingsDict stored = J(R"({"word_index_color": "  Yellow ", "word_wrap": 0})");
        const Preferences applied = read_preferences(stored, Preferences{});
        // The stored colour is not in corrected form, and the opacities are absent, so seeding is
        // needed.
        QVERIFY(needs_seeding(stored, applied));

        const SettingsDict seeded = seeded_preference_values(applied);
        // The seeded values are exactly the seeded keys, in the order seeded_preference_keys
        // gives.
        QCOMPARE(names(seeded), names(seeded_preference_keys()));
        QCOMPARE(seeded["word_index_color"].get<std::string>(), std::string("yellow"));
        // The corrected yellow brings in its preset's backdrop opacity for dark, 72.
        QCOMPARE(seeded["word_index_backdrop_opacity_dark"].get<int>(), 72);
        // Only the twelve seeded keys are merged; word_wrap stays the raw 0 it was.
        stored.update(seeded);
        QCOMPARE(stored["word_wrap"].get<int>(), 0);
        // After the one write, reading again finds nothing left to seed, so start-up does not keep
        // rewriting the file.
        QVERIFY(!needs_seeding(stored, read_preferences(stored, Preferences{})));
    }

    void json_value_comparison_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        // Numbers compare by value, so 5 equals 5.0, and the same holds inside arrays.
        QTest::newRow("int and float") << "5" << "5.0" << true;
        QTest::newRow("different numbers") << "5" << "6" << false;
        QTest::newRow("arrays") << "[1, 2]" << "[1.0, 2]" << true;
        // Arrays compare in order, while objects compare regardless of key order.
        QTest::newRow("array order") << "[1, 2]" << "[2, 1]" << false;
        QTest::newRow("objects in another key order") << R"({"width":1,"height":2})" << R"({"height":2,"width":1})" << true;
        QTest::newRow("object with a changed value") << R"({"width":1,"height":2})" << R"({"width":1,"height":3})" << false;
        // A boolean never equals a number, even though both are true values.
        QTest::newRow("bool is not a number") << "true" << "1" << false;
        QTest::newRow("strings") << "\"தமிழ்\"" << "\"தமிழ்\"" << true;
    }

    void json_value_comparison()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(same_json_value(J(a.toUtf8().constData()), J(b.toUtf8().constData())), same);
    }
};

QTEST_GUILESS_MAIN(TestPreferenceSchema)
#include "test_preference_schema.moc"
