// SPDX-License-Identifier: GPL-3.0-or-later
// Appearance as a user meets it: Settings › Appearance... › Force Dark then OK darkens the
// editor, and it stays dark after a restart; each paragraph number in the gutter stands on the
// baseline of its paragraph's first line, Tamil or English. What the window shows is read from
// screenshots taken with xwd.
#include "e2e_test.h"
#include "support/ink_rows.h"
#include "support/missing_tool.h"
#include "x_screenshot.h"

#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QRect>
#include <QStandardPaths>
#include <QTest>

using kavrel::test::ink_rows;
using kavrel::test::lowest_ink_row;

namespace {

// The columns of `area` holding dark pixels, grouped into clusters apart by more than `gap`
// columns: roughly one cluster per word.
QList<QPair<int, int>> ink_columns(const QImage& image, const QRect& area, int gap)
{
    QList<QPair<int, int>> clusters;
    for (int x = area.left(); x <= area.right(); ++x) {
        bool ink = false;
        for (int y = area.top(); y <= area.bottom() && !ink; ++y)
            ink = QColor(image.pixel(x, y)).lightness() < 128;
        if (!ink)
            continue;
        if (!clusters.isEmpty() && x - clusters.last().second <= gap + 1)
            clusters.last().second = x;
        else
            clusters.append({x, x});
    }
    return clusters;
}

// The gutter: the band of `color` at the editor's left edge, found from the middle row of the
// window (the numbers stand right-aligned, so its left column is free of them).
QRect gutter_area(const QImage& image, QRgb color)
{
    const auto is_gutter = [&](int x, int y) { return (image.pixel(x, y) & 0xffffff) == (color & 0xffffff); };
    const int middle = image.height() / 2;
    int left = 0;
    while (left < image.width() / 4 && !is_gutter(left, middle))
        ++left;
    if (left == image.width() / 4)
        return {};
    int right = left;
    while (right + 1 < image.width() && is_gutter(right + 1, middle))
        ++right;
    int top = middle;
    while (top > 0 && is_gutter(left, top - 1))
        --top;
    int bottom = middle;
    while (bottom + 1 < image.height() && is_gutter(left, bottom + 1))
        ++bottom;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

class AppearanceEndToEndTest : public E2eTest {
    Q_OBJECT

private Q_SLOTS:
    void force_dark_darkens_the_editor_and_survives_a_restart();
    void gutter_numbers_stand_level_with_their_lines();

private:
    // The window as it is on screen now; a null image when xwd failed.
    QImage screenshot(const XWindow& window) const
    {
        return x_window_screenshot(display(), window.id);
    }

    // The colour in the middle of the editor's empty right half, as a user sees it.
    QString editor_color(const XWindow& window) const
    {
        const QImage shot = screenshot(window);
        return shot.isNull() ? QString() : QColor(shot.pixel(shot.width() * 2 / 3, shot.height() / 2)).name();
    }

    QString stored_theme_mode() const
    {
        return json_object(settings_path()).value(QStringLiteral("appearance_theme_mode")).toString();
    }

    // Settings › Appearance... (the menu opens on "Continue where you left off").
    std::optional<XWindow> open_appearance(const QProcess* app, const XWindow& main) const
    {
        if (!keys(main, {QStringLiteral("alt+s")})
            || !wait_until([&] { return windows_of(app).size() >= 2; }, kStepTimeoutMs)
            || !keys(main, {QStringLiteral("Down"), QStringLiteral("Return")}))
            return std::nullopt;
        return wait_window(app, named(QStringLiteral("Appearance")), kStepTimeoutMs);
    }

    QString _xwd;

protected Q_SLOTS:
    void init()
    {
        E2eTest::init();
        _xwd = QStandardPaths::findExecutable(QStringLiteral("xwd"));
        if (_xwd.isEmpty())
            KAVREL_MISSING_TOOL("xwd (x11-apps) is not installed");
    }
};

void AppearanceEndToEndTest::force_dark_darkens_the_editor_and_survives_a_restart()
{
    QProcess* app = launch({});
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("Untitled - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    // Xvfb shows no dark appearance: following it, the editor is white.
    QVERIFY2(wait_until([&] { return editor_color(*main) == QLatin1String("#ffffff"); }, kStepTimeoutMs),
             qPrintable(editor_color(*main)));

    // The dialog opens on the colour mode, "Follow OS"; one step down is "Force Dark"; Return is OK.
    std::optional<XWindow> dialog = open_appearance(app, *main);
    QVERIFY(dialog);
    QVERIFY(focus(*dialog));
    QVERIFY(keys(*dialog, {QStringLiteral("Down"), QStringLiteral("Return")}));
    QVERIFY(wait_gone(app, named(QStringLiteral("Appearance"))));

    QVERIFY2(wait_until([&] { return editor_color(*main) == QLatin1String("#1e1f22"); }, kStepTimeoutMs),
             qPrintable(editor_color(*main)));
    QVERIFY(wait_until([&] { return stored_theme_mode() == QLatin1String("dark"); }, kStepTimeoutMs));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));

    // A new start reads the dark mode back.
    app = launch({});
    main = wait_window(app, named(QStringLiteral("Untitled - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY2(wait_until([&] { return editor_color(*main) == QLatin1String("#1e1f22"); }, kStepTimeoutMs),
             qPrintable(editor_color(*main)));
    QCOMPARE(stored_theme_mode(), QStringLiteral("dark"));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

void AppearanceEndToEndTest::gutter_numbers_stand_level_with_their_lines()
{
    QProcess* app = launch({});
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("Untitled - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(focus(*main));
    // Each line ends in the digits "42", which stand exactly on its baseline (some Tamil
    // glyphs reach below it). The caret ends in a third, empty paragraph.
    QVERIFY(type(*main, QStringLiteral("அம்மா படம் 42")));
    QVERIFY(keys(*main, {QStringLiteral("Return")}));
    QVERIFY(type(*main, QStringLiteral("Kavrel writes 42")));
    QVERIFY(keys(*main, {QStringLiteral("Return")}));
    QVERIFY(wait_window(app, named(QStringLiteral("Untitled* - Kavrel")), kStepTimeoutMs));

    // The light theme fills the gutter with the background darkened by 4 percent.
    QImage shot;
    QRect gutter;
    QList<QPair<int, int>> numbers;
    const bool three_numbers = wait_until(
        [&] {
            shot = screenshot(*main);
            if (shot.isNull())
                return false;
            gutter = gutter_area(shot, QColor(QStringLiteral("#ffffff")).darker(104).rgb());
            numbers = gutter.isValid() ? ink_rows(shot, gutter) : QList<QPair<int, int>>{};
            return numbers.size() == 3;
        },
        kStepTimeoutMs);
    QVERIFY2(three_numbers, qPrintable(QStringLiteral("%1 runs in the gutter at %2,%3, %4 x %5")
                                           .arg(numbers.size())
                                           .arg(gutter.x())
                                           .arg(gutter.y())
                                           .arg(gutter.width())
                                           .arg(gutter.height())));

    // Each written line lies between the middles of the gaps around its number; its last word
    // is "42".
    for (int paragraph = 0; paragraph < 2; ++paragraph) {
        const int top = paragraph == 0 ? gutter.top() : (numbers[0].second + numbers[1].first) / 2;
        const int bottom = (numbers[paragraph].second + numbers[paragraph + 1].first) / 2;
        const QRect line(gutter.right() + 1, top, shot.width() / 2 - gutter.right(), bottom - top);
        const QList<QPair<int, int>> words = ink_columns(shot, line, 3);
        QVERIFY2(words.size() >= 2, qPrintable(QStringLiteral("no text beside number %1").arg(paragraph + 1)));
        const int number_bottom = numbers[paragraph].second;
        const QRect digits(QPoint(words.last().first, top), QPoint(words.last().second, bottom));
        const int digits_bottom = lowest_ink_row(shot, digits);
        QVERIFY2(std::abs(number_bottom - digits_bottom) <= 1,
                 qPrintable(QStringLiteral("paragraph %1: the number's ink ends at row %2, its line's digits' at %3")
                                .arg(paragraph + 1)
                                .arg(number_bottom)
                                .arg(digits_bottom)));
    }

    // Closing asks about the unsaved text: No.
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    std::optional<XWindow> box = wait_window(app, named(QStringLiteral("Unsaved Changes")), kStepTimeoutMs);
    QVERIFY(box);
    QVERIFY(keys(*box, {QStringLiteral("n")}));
    QVERIFY(finished_cleanly(app));
}

QTEST_GUILESS_MAIN(AppearanceEndToEndTest)
#include "test_e2e_appearance.moc"
