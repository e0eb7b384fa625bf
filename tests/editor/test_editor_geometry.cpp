// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/editor_geometry.h"
#include "settings/line_spacing.h"

#include <QTest>

#include <limits>

using namespace kavrel;

namespace {
// Quiet NaN stands for a stored value with no number; the clamps and normalisers below must turn
// it into their default (100 percent, a 1.0 multiplier, a margin of 0) instead of passing it on.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
}

// Each private slot ending in _data fills a table that QTest runs the slot of the same name
// against, once per row; every function tested here is a free function of plain numbers or
// strings, so the suite runs without a GUI.
class TestEditorGeometry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void round_half_even_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<long long>("expected");
        // Ties go to the even neighbour (150.5 to 150, 151.5 to 152, -0.5 to 0, -1.5 to -2), while
        // 2.4999 and 2.5001 show that values just off the half still round to the nearer integer.
        QTest::newRow("half down to even") << 150.5 << 150LL;
        QTest::newRow("half up to even") << 151.5 << 152LL;
        QTest::newRow("zero and a half") << 0.5 << 0LL;
        QTest::newRow("below half") << 2.4999 << 2LL;
        QTest::newRow("above half") << 2.5001 << 3LL;
        QTest::newRow("negative half") << -1.5 << -2LL;
        QTest::newRow("negative half to zero") << -0.5 << 0LL;
        QTest::newRow("whole") << 7.0 << 7LL;
    }
    void round_half_even()
    {
        QFETCH(double, value);
        QFETCH(long long, expected);
        QCOMPARE(kavrel::round_half_even(value), expected);
    }

    void gutter_width_data()
    {
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("expected");
        // digit advance 8: 6 + digits * 8, at least two digits
        QTest::newRow("no blocks counts as one") << 0 << 22;
        QTest::newRow("one block") << 1 << 22;
        QTest::newRow("99 blocks") << 99 << 22;
        // 100 is the first count that needs a third digit, so the width steps from 6 + 2 * 8 = 22
        // to 6 + 3 * 8 = 30; a count of 0 takes the same two-digit floor as one block.
        QTest::newRow("100 blocks") << 100 << 30;
        QTest::newRow("999 blocks") << 999 << 30;
        QTest::newRow("1000 blocks") << 1000 << 38;
    }
    void gutter_width()
    {
        QFETCH(int, blocks);
        QFETCH(int, expected);
        // The 8 passed here is the digit advance in pixels that the data's formula uses.
        QCOMPARE(gutter_width_px(blocks, 8), expected);
    }

    void side_margin_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("window_width");
        QTest::addColumn<int>("editor_width");
        QTest::addColumn<int>("contents_width");
        QTest::addColumn<int>("gutter_width");
        QTest::addColumn<int>("expected");
        QTest::newRow("no margin") << 0 << 1000 << 1000 << 998 << 22 << 0;
        QTest::newRow("negative percent") << -10 << 1000 << 1000 << 998 << 22 << 0;
        // Columns are percent, window width, editor width, contents width, gutter width; the
        // request is the percent of the window width, so 25 of 1000 asks for 250, and 998 - 22 =
        // 976 pixels of text leave 476 after both margins, well over 320.
        QTest::newRow("room for the whole request") << 25 << 1000 << 1000 << 998 << 22 << 250;
        // The rows fit a cap of (contents - gutter - 320) / 2 per side: 722 - 22 = 700, and (700 -
        // 320) / 2 = 190 replaces the 250 asked for.
        QTest::newRow("capped to leave 320 px") << 25 << 1000 << 724 << 722 << 22 << 190;
        // With 328 - 22 = 306 pixels, under 320, no margin is given at all; 320 exactly gives 0
        // and 322 gives (322 - 320) / 2 = 1.
        QTest::newRow("text narrower than 320 px") << 25 << 1000 << 330 << 328 << 22 << 0;
        QTest::newRow("exactly 320 px available") << 10 << 1000 << 344 << 342 << 22 << 0;
        QTest::newRow("322 px available") << 10 << 1000 << 346 << 344 << 22 << 1;
        QTest::newRow("gutter wider than contents") << 10 << 1000 << 20 << 18 << 22 << 0;
        // 25 percent of 602 is 150.5 and of 606 is 151.5; the request goes through
        // round_half_even, giving 150 and 152.
        QTest::newRow("half pixel rounds to even 150") << 25 << 602 << 2000 << 2000 << 0 << 150;
        QTest::newRow("half pixel rounds to even 152") << 25 << 606 << 2000 << 2000 << 0 << 152;
        // A window width of 0 falls back to the editor width, so 10 percent of 800 gives 80.
        QTest::newRow("window width unknown uses the editor") << 10 << 0 << 800 << 2000 << 0 << 80;
        // The request comes from the 1200-pixel window rather than the 600-pixel editor, giving
        // 120; 598 - 22 - 2 * 120 = 336 still leaves more than 320, so it is kept.
        QTest::newRow("preview beside the editor keeps the request") << 10 << 1200 << 600 << 598 << 22 << 120;
    }
    void side_margin()
    {
        QFETCH(int, percent);
        QFETCH(int, window_width);
        QFETCH(int, editor_width);
        QFETCH(int, contents_width);
        QFETCH(int, gutter_width);
        QFETCH(int, expected);
        QCOMPARE(effective_text_margin_px(percent, window_width, editor_width, contents_width, gutter_width), expected);
    }

    void edge_room_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<int>("font_height");
        QTest::addColumn<int>("expected");
        QTest::newRow("condensed") << 75.0 << 17 << 0;
        QTest::newRow("single") << 100.0 << 17 << 0;
        // The rows fit (percent - 100) / 100 * font height, truncated and never below 0: 0.5 * 17
        // = 8.5 gives 8, 0.5 * 19 = 9.5 gives 9, 2 * 17 = 34, and 75 percent gives 0 rather than a
        // negative room.
        QTest::newRow("1.5 lines, 17 px font") << 150.0 << 17 << 8;
        QTest::newRow("1.5 lines, 19 px font cut toward zero") << 150.0 << 19 << 9;
        QTest::newRow("double") << 200.0 << 17 << 17;
        QTest::newRow("triple") << 300.0 << 17 << 34;
    }
    void edge_room()
    {
        QFETCH(double, percent);
        QFETCH(int, font_height);
        QFETCH(int, expected);
        QCOMPARE(line_spacing_edge_margin_px(percent, font_height), expected);
    }

    void document_margin_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("descent");
        QTest::addColumn<int>("expected");
        // The rows fit the largest of 8, half the height rounded half-even (17 to 8, 19 to 10, 30
        // to 15) and a term from the descent that wins only at height 12 with descent 6, giving
        // 10.
        QTest::newRow("small font keeps 8") << 10 << 2 << 8;
        QTest::newRow("half of 17 rounds to even 8") << 17 << 3 << 8;
        QTest::newRow("half of 19 rounds to even 10") << 19 << 4 << 10;
        QTest::newRow("descent wins") << 12 << 6 << 10;
        QTest::newRow("large font") << 30 << 7 << 15;
    }
    void document_margin()
    {
        QFETCH(int, height);
        QFETCH(int, descent);
        QFETCH(int, expected);
        QCOMPARE(document_margin_px(height, descent), expected);
    }

    void line_pitch_data()
    {
        QTest::addColumn<double>("lines_height");
        QTest::addColumn<int>("line_count");
        QTest::addColumn<int>("font_height");
        QTest::addColumn<int>("expected");
        // The pitch is the total height divided by the line count, rounded half-even: 25.5 / 2 =
        // 12.75 gives 13 and 25 / 2 = 12.5 gives 12; with no lines the font height is used, and
        // the result never drops below 1.
        QTest::newRow("three natural lines") << 51.0 << 3 << 17 << 17;
        QTest::newRow("double slots") << 102.0 << 3 << 17 << 34;
        QTest::newRow("condensed pitch rounds") << 25.5 << 2 << 17 << 13;
        QTest::newRow("half rounds to even") << 25.0 << 2 << 17 << 12;
        QTest::newRow("no lines uses the font") << 0.0 << 0 << 17 << 17;
        QTest::newRow("never below one") << 0.4 << 1 << 17 << 1;
        QTest::newRow("no lines and no font height") << 0.0 << 0 << 0 << 1;
    }
    void line_pitch()
    {
        QFETCH(double, lines_height);
        QFETCH(int, line_count);
        QFETCH(int, font_height);
        QFETCH(int, expected);
        QCOMPARE(line_pitch_px(lines_height, line_count, font_height), expected);
    }

    void viewport_snap()
    {
        // The snap is the remainder of the height over the pitch: 400 = 23 * 17 + 9 gives 9, 408 =
        // 24 * 17 gives 0, and a height of 0 or less, or a pitch of 0, gives 0.
        QCOMPARE(viewport_snap_px(400, 17), 9);
        QCOMPARE(viewport_snap_px(408, 17), 0);
        QCOMPARE(viewport_snap_px(0, 17), 0);
        QCOMPARE(viewport_snap_px(-5, 17), 0);
        QCOMPARE(viewport_snap_px(100, 0), 0);
    }

    void spacing_clamps()
    {
        // Percent is held to 50 through 300 and the multiplier to 0.5 through 5.0; NaN takes the
        // single-line value in each, and infinity is treated as too large.
        QCOMPARE(clamp_line_spacing_percent(NaN), 100.0);
        QCOMPARE(clamp_line_spacing_percent(10.0), 50.0);
        QCOMPARE(clamp_line_spacing_percent(1000.0), 300.0);
        QCOMPARE(clamp_line_spacing_percent(75.0), 75.0);
        QCOMPARE(clamp_line_spacing_percent(std::numeric_limits<double>::infinity()), 300.0);
        QCOMPARE(clamp_line_spacing_multiplier(NaN), 1.0);
        QCOMPARE(clamp_line_spacing_multiplier(0.1), 0.5);
        QCOMPARE(clamp_line_spacing_multiplier(9.0), 5.0);
        QCOMPARE(clamp_line_spacing_multiplier(1.5), 1.5);
    }

    void preset_normalisation_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("label");
        // Columns are the stored text, the key it normalises to, its percent and its menu label;
        // the key is the text trimmed, lowercased and with spaces turned into underscores.
        QTest::newRow("condensed") << "condensed" << "condensed" << 75 << "Condensed";
        QTest::newRow("single") << "single_line" << "single_line" << 100 << "Single Line";
        QTest::newRow("capitals and spaces") << "One Half Lines" << "one_half_lines" << 150 << "1.5 Lines";
        QTest::newRow("surrounding blanks") << "  DOUBLE \n" << "double" << 200 << "Double";
        QTest::newRow("triple") << "triple" << "triple" << 300 << "Triple";
        // Hyphens are not turned into underscores, so "one-half-lines" matches no key and, like an
        // unknown or empty name, falls back to single line at 100 percent.
        QTest::newRow("hyphens are not blanks") << "one-half-lines" << "single_line" << 100 << "Single Line";
        QTest::newRow("unknown") << "quadruple" << "single_line" << 100 << "Single Line";
        QTest::newRow("empty") << "" << "single_line" << 100 << "Single Line";
    }
    void preset_normalisation()
    {
        QFETCH(QString, stored);
        QFETCH(QString, key);
        QFETCH(int, percent);
        QFETCH(QString, label);
        QCOMPARE(normalize_line_spacing_preset(stored), key);
        QCOMPARE(line_spacing_percent_for_preset(stored), percent);
        QCOMPARE(line_spacing_preset_label(stored), label);
    }

    void whole_spacing_percent()
    {
        // The fraction is cut off rather than rounded (150.9 to 150, 299.9 to 299), and then the
        // value is held to 50 through 300; NaN gives 100.
        QCOMPARE(whole_line_spacing_percent(150.9), 150);
        QCOMPARE(whole_line_spacing_percent(299.9), 299);
        QCOMPARE(whole_line_spacing_percent(301.0), 300);
        QCOMPARE(whole_line_spacing_percent(20.0), 50);
        QCOMPARE(whole_line_spacing_percent(NaN), 100);
    }

    void margin_choice_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("zero") << 0.0 << 0;
        QTest::newRow("five") << 5.0 << 5;
        QTest::newRow("twenty-five") << 25.0 << 25;
        // The fraction is cut off first, so 10.9 counts as the choice 10; a value that is not a
        // choice after the cut (7, 30, -5, NaN, infinity) becomes 0.
        QTest::newRow("fraction cut off") << 10.9 << 10;
        QTest::newRow("not a choice") << 7.0 << 0;
        QTest::newRow("above the choices") << 30.0 << 0;
        QTest::newRow("negative") << -5.0 << 0;
        QTest::newRow("no number") << NaN << 0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0;
    }
    void margin_choice()
    {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(normalize_text_margin_percent(value), expected);
    }

    void label_text_alignment_data()
    {
        QTest::addColumn<QString>("alignment");
        QTest::addColumn<double>("text_width");
        QTest::addColumn<double>("expected");
        // With the slot at 100 and 40 wide and text 14 wide, left gives 100, right gives 100 + 40
        // - 14 = 126 and centre gives 100 + (40 - 14) / 2 = 113; an unknown name centres, giving
        // 100 + 25 / 2 = 112.5.
        QTest::newRow("left") << "left" << 14.0 << 100.0;
        QTest::newRow("right") << "right" << 14.0 << 126.0;
        QTest::newRow("center") << "center" << 14.0 << 113.0;
        QTest::newRow("unknown centres") << "middle" << 15.0 << 112.5;
        // A number wider than its word overflows both sides when centred, the left when right-aligned.
        QTest::newRow("wide, centred") << "center" << 60.0 << 90.0;
        QTest::newRow("wide, right") << "right" << 60.0 << 80.0;
    }
    void label_text_alignment()
    {
        QFETCH(QString, alignment);
        QFETCH(double, text_width);
        QFETCH(double, expected);
        // 100 and 40 are the slot's left edge and width in every row; the result is a double, so a
        // half-pixel centre is kept.
        QCOMPARE(aligned_label_text_left(100, 40, text_width, alignment), expected);
    }
};

QTEST_GUILESS_MAIN(TestEditorGeometry)
#include "test_editor_geometry.moc"
