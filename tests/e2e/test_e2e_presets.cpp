// SPDX-License-Identifier: GPL-3.0-or-later
// Writer Mode and zoom in the real program: Help › Writer Mode reshapes the window and the
// settings file holds it; Ctrl with the mouse wheel changes the font size once per notch and
// the settings file is written once after the burst. Tamil and English text typed meanwhile
// is saved as typed.
#include "e2e_test.h"

#include <QJsonObject>
#include <QTest>

class PresetsEndToEndTest : public E2eTest {
    Q_OBJECT

private Q_SLOTS:
    void writer_mode_from_the_help_menu();
    void ctrl_wheel_zooms_once_per_notch_and_saves_once();

private:
    int revision() const { return json_object(settings_path()).value(QStringLiteral("settings_revision")).toInt(); }
    int font_size() const { return json_object(settings_path()).value(QStringLiteral("font_size")).toInt(); }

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

    // Help opens with its first entry, Writer Mode, current.
    QVERIFY(keys(*main, {QStringLiteral("alt+h")}));
    QVERIFY(wait_until([&] { return windows_of(app).size() >= 2; }, kStepTimeoutMs));
    // The open menu has the keyboard: the key goes to it without focusing the window again.
    bool chosen = false;
    xdotool({QStringLiteral("key"), QStringLiteral("Return")}, &chosen);
    QVERIFY(chosen);
    QVERIFY(wait_until([&] { return json_object(settings_path()).value(QStringLiteral("text_margin_percent")) == 25; },
                       kStepTimeoutMs));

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
