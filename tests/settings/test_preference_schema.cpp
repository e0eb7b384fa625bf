// SPDX-License-Identifier: GPL-3.0-or-later
// Every stored preference value is corrected the same way, whatever a hand-edited file holds.
#include "settings/preference_schema.h"

#include <QtTest>

using namespace kavrel;

namespace {

SettingsDict J(const char* json)
{
    return SettingsDict::parse(json);
}

} // namespace

Q_DECLARE_METATYPE(SettingsDict)

class TestPreferenceSchema : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void truth_values_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("truth");
        for (const char* f : {"false", "null", "0", "0.0", "\"\"", "[]", "{}"})
            QTest::newRow(f) << QString::fromLatin1(f) << false;
        for (const char* t : {"true", "1", "-2", "0.5", "\"no\"", "\"false\"", "[0]", "{\"a\":0}"})
            QTest::newRow(t) << QString::fromLatin1(t) << true;
    }

    void truth_values()
    {
        QFETCH(QString, json);
        QFETCH(bool, truth);
        QCOMPARE(truth_value(J(json.toUtf8().constData())), truth);
    }

    // One row per stored value: the key's normaliser and the corrected result as JSON text.
    void corrections_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("corrected");

        auto row = [](const char* key, const char* stored, const char* corrected) {
            QTest::addRow("%s %s", key, stored) << key << stored << corrected;
        };
        row("autosave_interval", "2.9", "2");
        row("autosave_interval", "10", "5");
        row("autosave_interval", "\"15\"", "15");
        row("autosave_interval", "true", "5");
        row("autosave_interval", "0", "0");
        row("autosave_interval", "null", "5");
        row("text_margin_percent", "25", "25");
        row("text_margin_percent", "7", "0");
        row("text_margin_percent", "\"x\"", "0");
        row("word_index_text_opacity", "300", "255");
        row("word_index_text_opacity", "-5", "0");
        row("word_index_text_opacity", "\"abc\"", "255");
        row("word_index_text_opacity", "\" 17 \"", "17");
        row("word_index_text_opacity", "1e30", "255");
        row("word_index_top_margin", "\"15\"", "15");
        row("word_index_top_margin", "75", "60");
        row("word_index_top_margin", "12.5", "20");
        row("word_index_top_margin", "\"-3\"", "0");
        row("word_index_top_margin", "\" 5\"", "20");
        row("word_index_top_margin", "true", "20");
        row("tamil_reading_wpm", "175", "150");
        row("tamil_reading_wpm", "\"300\"", "300");
        row("tamil_reading_wpm", "401", "150");
        row("english_reading_wpm", "\"fast\"", "250");
        row("english_reading_wpm", "350.7", "350");
        row("line_spacing_preset", "\"  One Half Lines \"", "\"one_half_lines\"");
        row("line_spacing_preset", "\"1.5\"", "\"single_line\"");
        row("line_spacing_preset", "\"TRIPLE\"", "\"triple\"");
        row("line_spacing_preset", "2", "\"single_line\"");
        row("appearance_custom_bg", "\"#ABCDEF\"", "\"#abcdef\"");
        row("appearance_custom_bg", "\"#abc\"", "\"#202124\"");
        row("appearance_custom_fg", "\" #F1F3F4 \"", "\"#f1f3f4\"");
        row("appearance_custom_fg", "42", "\"#f1f3f4\"");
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
        QCOMPARE(QString::fromStdString(result.dump()), corrected);
    }

    void reading_speed_with_a_bad_default()
    {
        QCOMPARE(normalize_reading_speed(J("123"), 999), 150);
        QCOMPARE(normalize_reading_speed(J("\"x\""), 999), 150);
    }

    void color_presets()
    {
        QCOMPARE(word_index_visual_preset_for_color(J("\" Yellow \"")), (WordIndexVisualPreset{72, 64, 255, 220, 230}));
        QCOMPARE(word_index_visual_preset_for_color(J("null")), (WordIndexVisualPreset{78, 70, 255, 230, 245}));
        QCOMPARE(word_index_visual_preset_for_color(J("\"black\"")), (WordIndexVisualPreset{88, 76, 235, 240, 240}));
    }

    void structured_values()
    {
        QCOMPARE(normalize_window_size(J(R"({"width": 1200, "height": 800})")), QSize(1200, 800));
        QCOMPARE(normalize_window_size(J(R"({"width": "1200", "height": 800.9})")), QSize(1200, 800));
        QVERIFY(!normalize_window_size(J(R"({"width": 200, "height": 900})")));
        QVERIFY(!normalize_window_size(J(R"({"width": 900})")));
        QVERIFY(!normalize_window_size(J("[900, 700]")));

        QCOMPARE(normalize_preview_split(J("[400, 600]")), (std::array<int, 2>{400, 600}));
        QVERIFY(!normalize_preview_split(J("[400, 0]")));
        QVERIFY(!normalize_preview_split(J("[400, 600, 1]")));
        QVERIFY(!normalize_preview_split(J("[400.5, 600]")));
        QVERIFY(!normalize_preview_split(J("\"400,600\"")));

        QCOMPARE(normalize_font_family(J("\"Noto Sans Tamil\""), QStringLiteral("Sans")), QStringLiteral("Noto Sans Tamil"));
        QCOMPARE(normalize_font_family(J("\"\""), QStringLiteral("Sans")), QStringLiteral("Sans"));
        QCOMPARE(normalize_font_family(J("7"), QStringLiteral("Sans")), QStringLiteral("Sans"));
        QCOMPARE(normalize_font_weight(J("700")), 700);
        QCOMPARE(normalize_font_weight(J("450.9")), 450);
        QVERIFY(!normalize_font_weight(J("\"bold\"")));
    }

    void json_value_comparison_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("int and float") << "5" << "5.0" << true;
        QTest::newRow("different numbers") << "5" << "6" << false;
        QTest::newRow("arrays") << "[1, 2]" << "[1.0, 2]" << true;
        QTest::newRow("array order") << "[1, 2]" << "[2, 1]" << false;
        QTest::newRow("objects in another key order") << R"({"width":1,"height":2})" << R"({"height":2,"width":1})" << true;
        QTest::newRow("object with a changed value") << R"({"width":1,"height":2})" << R"({"width":1,"height":3})" << false;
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
