// SPDX-License-Identifier: GPL-3.0-or-later
// The Markdown preview as a user meets it in the real binary: a .md file opened, Preview
// chosen from the Markdown menu, and the rendered document appearing beside the editor and
// following what is typed, in English and Tamil. The pane is watched through screenshots of
// the window: highlighted text (==...==) is painted on its own yellow background, which only
// a rendered page has.
#include "e2e_test.h"
#include "support/missing_tool.h"
#include "x_screenshot.h"

#include <QImage>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

namespace {

// The light page's highlight background.
constexpr QRgb kMarkColour = qRgb(0xff, 0xf5, 0x9d);

struct MarkPixels {
    int left = 0;  // in the editor's half of the window
    int right = 0; // in the preview's half
};

} // namespace

class PreviewEndToEndTest : public E2eTest {
    Q_OBJECT

private Q_SLOTS:
    void preview_shows_the_rendered_document_beside_the_editor_and_follows_typing();

private:
    // A screenshot of the window, or a null image when xwd failed.
    QImage screenshot(const XWindow& window) const;
    MarkPixels mark_pixels(const XWindow& window) const;
};

QImage PreviewEndToEndTest::screenshot(const XWindow& window) const
{
    return x_window_screenshot(display(), window.id);
}

MarkPixels PreviewEndToEndTest::mark_pixels(const XWindow& window) const
{
    const QImage image = screenshot(window).convertToFormat(QImage::Format_RGB32);
    MarkPixels count;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xffffff) == (kMarkColour & 0xffffff))
                (x < image.width() / 2 ? count.left : count.right)++;
        }
    }
    return count;
}

void PreviewEndToEndTest::preview_shows_the_rendered_document_beside_the_editor_and_follows_typing()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xwd")).isEmpty())
        KAVREL_MISSING_TOOL("xwd (x11-apps) is needed to see the pane");
    QVERIFY(write_bytes(settings_path(), R"({"appearance_theme_mode": "light"})"));
    const QString path = home_file(QStringLiteral("notes.md"));
    QVERIFY(write_bytes(path, "# Notes\n\nSome ==marked words== here.\n"));
    QProcess* app = launch({path});
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("notes.md - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(focus(*main));
    // Nothing rendered yet: the editor shows the markers as typed.
    QCOMPARE(mark_pixels(*main).right + mark_pixels(*main).left, 0);

    // Markdown › Preview: the menu opens with Preview current.
    const qsizetype base = windows_of(app).size();
    QVERIFY(keys(*main, {QStringLiteral("alt+m")}));
    QVERIFY(wait_until([&] { return windows_of(app).size() > base; }, kStepTimeoutMs));
    QVERIFY(keys(*main, {QStringLiteral("Return")}));
    QVERIFY(wait_until([&] { return windows_of(app).size() <= base; }, kStepTimeoutMs));

    MarkPixels shown;
    QVERIFY(wait_until([&] { return (shown = mark_pixels(*main)).right > 0; }, kStepTimeoutMs));
    QCOMPARE(shown.left, 0);
    QTRY_VERIFY_WITH_TIMEOUT(json_object(settings_path()).value(QStringLiteral("markdown_preview_visible")).toBool(),
                             kStepTimeoutMs);

    // Typing a highlighted English line, then a Tamil one: the pane follows each.
    QVERIFY(focus(*main));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+End"), QStringLiteral("Return"), QStringLiteral("Return")}));
    QVERIFY(type(*main, QStringLiteral("More ==highlighted text typed in English== now")));
    MarkPixels english;
    QVERIFY(wait_until([&] { return (english = mark_pixels(*main)).right > shown.right * 3 / 2; }, kStepTimeoutMs));
    QCOMPARE(english.left, 0);

    QVERIFY(keys(*main, {QStringLiteral("Return"), QStringLiteral("Return")}));
    QVERIFY(type(*main, QStringLiteral("==கொடுத்தார் கௌரவம் ஸ்ரீ க்ஷேத்திரம் வீட்டுக்குச்==")));
    MarkPixels tamil;
    QVERIFY(wait_until([&] { return (tamil = mark_pixels(*main)).right > english.right * 5 / 4; }, kStepTimeoutMs));
    QCOMPARE(tamil.left, 0);

    QVERIFY(keys(*main, {QStringLiteral("ctrl+s"), QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
    QVERIFY(file_bytes(path).endsWith(
        QStringLiteral("==கொடுத்தார் கௌரவம் ஸ்ரீ க்ஷேத்திரம் வீட்டுக்குச்==").toUtf8()));
}

QTEST_GUILESS_MAIN(PreviewEndToEndTest)
#include "test_e2e_preview.moc"
