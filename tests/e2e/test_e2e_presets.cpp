// SPDX-License-Identifier: GPL-3.0-or-later
// Writer Mode and zoom in the real program: Help › Writer Mode reshapes the window and the
// settings file holds it; Ctrl with the mouse wheel changes the font size once per notch and
// the settings file is written once after the burst. Tamil and English text typed meanwhile
// is saved as typed.
#include "e2e_test.h"
#include "x_screenshot.h"

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

class PresetsEndToEndTest : public E2eTest {
    Q_OBJECT

private Q_SLOTS:
    void writer_mode_from_the_help_menu();
    void ctrl_wheel_zooms_once_per_notch_and_saves_once();
    void writer_mode_sets_tamil_and_english_on_one_even_page();

private:
    int revision() const { return json_object(settings_path()).value(QStringLiteral("settings_revision")).toInt(); }
    int font_size() const { return json_object(settings_path()).value(QStringLiteral("font_size")).toInt(); }

    // Help opens with its first entry, Writer Mode, current; the open menu has the keyboard, so
    // Return goes to it without focusing the window again. True once the settings file holds
    // the mode's margin.
    bool apply_writer_mode(QProcess* app, const XWindow& main) const
    {
        if (!keys(main, {QStringLiteral("alt+h")})
            || !wait_until([&] { return windows_of(app).size() >= 2; }, kStepTimeoutMs))
            return false;
        bool chosen = false;
        xdotool({QStringLiteral("key"), QStringLiteral("Return")}, &chosen);
        return chosen
            && wait_until(
                [&] { return json_object(settings_path()).value(QStringLiteral("text_margin_percent")) == 25; },
                kStepTimeoutMs);
    }

    // Turns the wheel `notches` times over the editor with Ctrl held (4 enlarges, 5 shrinks).
    bool ctrl_wheel(const XWindow& main, int button, int notches) const
    {
        bool moved = false, down = false, clicked = false, up = false;
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), main.id, QStringLiteral("200"),
                 QStringLiteral("200")},
                &moved);
        xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl")}, &down);
        xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(notches),
                 QStringLiteral("--delay"), QStringLiteral("60"), QString::number(button)},
                &clicked);
        xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")}, &up);
        return moved && down && clicked && up;
    }
};

void PresetsEndToEndTest::writer_mode_from_the_help_menu()
{
    QProcess* app = nullptr;
    const std::optional<XWindow> main = launch_on_new_file(app, QStringLiteral("writer.txt"));
    QVERIFY(main);
    const int before = revision();
    QVERIFY(before > 0);

    QVERIFY(apply_writer_mode(app, *main));

    const QJsonObject settings = json_object(settings_path());
    QCOMPARE(settings.value(QStringLiteral("settings_revision")).toInt(), before + 1);
    QCOMPARE(settings.value(QStringLiteral("line_spacing_preset")).toString(), QStringLiteral("double"));
    QCOMPARE(settings.value(QStringLiteral("font_size")).toInt(), 24);
    QCOMPARE(settings.value(QStringLiteral("font_weight")).toInt(), 400);
    QVERIFY(settings.value(QStringLiteral("status_show_words")).toBool());
    for (const char* off : {"status_show_sentences", "status_show_chars", "reading_time_enabled", "status_show_line",
                            "status_show_col", "line_numbers_visible", "reopen_last_file_on_launch"})
        QVERIFY2(!settings.value(QLatin1String(off)).toBool(), off);
    QCOMPARE(settings.value(QStringLiteral("autosave_interval")).toInt(), 2);
    QVERIFY(settings.value(QStringLiteral("auto_hide_scrollbar")).toBool());

    // Writing goes on in the new view; where Writer Mode took a built-in Tamil keyboard (no
    // system one here), Ctrl+, brings English back for the English words.
    QVERIFY(keys(*main, {QStringLiteral("ctrl+comma")}));
    QVERIFY(type(*main, QStringLiteral("தமிழ் உரை and English")));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
    QVERIFY(wait_until([&] { return file_bytes(home_file(QStringLiteral("writer.txt")))
                                    == QStringLiteral("தமிழ் உரை and English").toUtf8(); },
                       kStepTimeoutMs));

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
    // The next start keeps Writer Mode's view.
    QCOMPARE(json_object(settings_path()).value(QStringLiteral("text_margin_percent")).toInt(), 25);
}

namespace {

// The baselines of the text lines drawn in `image` between rows `top` and `bottom` and columns
// `left` and `right`: bands of ink rows (a band much shorter than `line_ink` is the vowel signs
// above the next one), each standing on the row below the lowest ink most of its columns share.
// The heights of the bands come back in `heights`.
QList<int> drawn_baselines(const QImage& image, QRect area, int line_ink, QList<int>* heights)
{
    const auto ink = [&image](int x, int y) { return qGray(image.pixel(x, y)) < 110; };
    QList<QPair<int, int>> bands;
    int pending = -1;
    int band_top = -1;
    for (int y = area.top(); y <= area.bottom() + 1; ++y) {
        bool any = false;
        for (int x = area.left(); y <= area.bottom() && x <= area.right() && !any; ++x)
            any = ink(x, y);
        if (any && band_top < 0)
            band_top = y;
        if (!any && band_top >= 0) {
            const int first = pending >= 0 ? pending : band_top;
            if (y - band_top < line_ink / 3) {
                pending = first;
            } else {
                bands.append({first, y - 1});
                pending = -1;
            }
            band_top = -1;
        }
    }
    QList<int> baselines;
    for (const auto& [first, last] : bands) {
        QHash<int, int> lowest;
        for (int x = area.left(); x <= area.right(); ++x) {
            for (int y = last; y >= first; --y) {
                if (ink(x, y)) {
                    ++lowest[y];
                    break;
                }
            }
        }
        int best = first;
        for (auto it = lowest.cbegin(); it != lowest.cend(); ++it) {
            if (it.value() > lowest.value(best))
                best = it.key();
        }
        baselines.append(best + 1);
        heights->append(last - first + 1);
    }
    return baselines;
}

} // namespace

void PresetsEndToEndTest::writer_mode_sets_tamil_and_english_on_one_even_page()
{
    // Sixty lines of one long mixed paragraph each: some wrapped lines hold Latin letters only.
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("பூங்குழலி கூடத்தில் நீந்தினாள். The morning tide came in at six, and the boats "
                                "of Kodikkarai waited for it while the ferrymen argued about salt and the weather. "
                                "கடலின் மேல் வானம் நீலமாக விரிந்திருந்தது %1.")
                     .arg(i);
    QVERIFY(write_bytes(home_file(QStringLiteral("mixed.txt")), lines.join(QLatin1Char('\n')).toUtf8()));
    QProcess* app = launch({home_file(QStringLiteral("mixed.txt"))});
    const std::optional<XWindow> main = wait_window(app, named(QStringLiteral("mixed.txt - Kavrel")), kStepTimeoutMs);
    QVERIFY(main);

    QVERIFY(apply_writer_mode(app, *main));

    // The page as it shows: every baseline a pitch from the last, and the bottom line whole. The
    // text column lies between the side margins, above the status bar.
    QList<int> baselines;
    QList<int> heights;
    QImage shot;
    QVERIFY(wait_until(
        [&] {
            shot = x_window_screenshot(display(), main->id);
            if (shot.isNull())
                return false;
            const QRect text(shot.width() / 4 + 10, 30, shot.width() / 2 - 20, shot.height() - 70);
            heights.clear();
            const QList<int> before = baselines;
            baselines = drawn_baselines(shot, text, 24, &heights);
            // Writer Mode's double-spaced 24 pt lines, drawn and settled.
            return baselines.size() >= 4 && baselines[1] - baselines[0] > 50 && baselines == before;
        },
        kStepTimeoutMs));
    QList<int> pitches;
    for (qsizetype i = 1; i < baselines.size(); ++i)
        pitches << baselines[i] - baselines[i - 1];
    const auto [least, most] = std::minmax_element(pitches.cbegin(), pitches.cend());
    QVERIFY2(*most - *least <= 1, qPrintable(QStringLiteral("baselines at %1").arg([&] {
                 QStringList rows;
                 for (int b : baselines)
                     rows << QString::number(b);
                 return rows.join(QStringLiteral(", "));
             }())));
    // The bottom line is among them: one cut through by the bottom of the view would stand on
    // the cut, off the pitch.

    // Tamil typed at the start is drawn in the pair, and Debug Info names both families.
    QVERIFY(keys(*main, {QStringLiteral("ctrl+comma"), QStringLiteral("ctrl+Home")}));
    QVERIFY(type(*main, QStringLiteral("இலக்கியம் ")));
    QVERIFY(choose_in_menu(app, *main, QStringLiteral("alt+h"), QStringList(2, QStringLiteral("Down"))));
    const std::optional<XWindow> dialog = wait_window(app, named(QStringLiteral("Debug Info")), kStepTimeoutMs);
    QVERIFY(dialog);
    QVERIFY(keys(*dialog, {QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c"), QStringLiteral("Escape")}));
    QVERIFY(wait_gone(app, named(QStringLiteral("Debug Info"))));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+End"), QStringLiteral("Return"), QStringLiteral("ctrl+v"),
                         QStringLiteral("ctrl+s")}));
    QString saved;
    QVERIFY(wait_until(
        [&] {
            saved = QString::fromUtf8(file_bytes(home_file(QStringLiteral("mixed.txt"))));
            return saved.contains(QStringLiteral("Font                : "));
        },
        kStepTimeoutMs));
    QVERIFY(saved.startsWith(QStringLiteral("இலக்கியம் பூங்குழலி")));
    QVERIFY2(saved.contains(QStringLiteral("Font                : Noto Serif + Noto Serif Tamil 24 pt")),
             qPrintable(saved.mid(saved.indexOf(QStringLiteral("Font  ")), 80)));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

void PresetsEndToEndTest::ctrl_wheel_zooms_once_per_notch_and_saves_once()
{
    QVERIFY(write_bytes(settings_path(), "{\"font_size\": 12}"));
    QProcess* app = nullptr;
    const std::optional<XWindow> main = launch_on_new_file(app, QStringLiteral("zoom.txt"));
    QVERIFY(main);
    QVERIFY(type(*main, QStringLiteral("அ a")));
    const int before = revision();
    QCOMPARE(font_size(), 12);

    // Three notches up in one burst: three points, one write once zooming settles.
    QVERIFY(ctrl_wheel(*main, 4, 3));
    QVERIFY(wait_until([&] { return revision() != before; }, kStepTimeoutMs));
    QCOMPARE(font_size(), 15);
    QVERIFY(!wait_until([&] { return revision() > before + 1; }, 800));

    // One notch down.
    QVERIFY(ctrl_wheel(*main, 5, 1));
    QVERIFY(wait_until([&] { return revision() == before + 2; }, kStepTimeoutMs));
    QCOMPARE(font_size(), 14);

    // The text was neither scrolled away nor changed: typing goes on where it was.
    QVERIFY(type(*main, QStringLiteral(" ஆ b")));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
    QVERIFY(wait_until([&] { return file_bytes(home_file(QStringLiteral("zoom.txt")))
                                    == QStringLiteral("அ a ஆ b").toUtf8(); },
                       kStepTimeoutMs));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

QTEST_GUILESS_MAIN(PresetsEndToEndTest)
#include "test_e2e_presets.moc"
