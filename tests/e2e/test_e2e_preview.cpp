// SPDX-License-Identifier: GPL-3.0-or-later
// The Markdown preview as a user meets it in the real binary: a .md file opened, Preview
// chosen from the Markdown menu, and the rendered document appearing beside the editor and
// following what is typed, in English and Tamil. The pane is watched through screenshots of
// the window: highlighted text (==...==) is painted on its own yellow background, which only
// a rendered page has, and links in the light page's link colour.
//
// What a page holds must not hurt the program: links to scripts or local files reach no
// opener (a stand-in xdg-open first on PATH records what it is given), an image that is a
// FIFO or a device is drawn broken, and a page that takes the rich-text engine long to read
// leaves the window answering.
#include "e2e_test.h"
#include "support/missing_tool.h"
#include "x_screenshot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>

namespace {

// The light page's highlight background and link colour.
constexpr QRgb kMarkColour = qRgb(0xff, 0xf5, 0x9d);
constexpr QRgb kLinkColour = qRgb(0x1a, 0x73, 0xe8);

struct MarkPixels {
    int left = 0;  // in the editor's half of the window
    int right = 0; // in the preview's half
};

} // namespace

class PreviewEndToEndTest : public E2eTest {
    Q_OBJECT

private Q_SLOTS:
    void preview_shows_the_rendered_document_beside_the_editor_and_follows_typing();
    void links_reach_the_opener_only_for_web_addresses_and_a_fifo_image_shows_broken();
    void a_page_of_contents_renders_while_typing_is_answered();
    void markdown_inside_html_and_a_loose_definition_list_render();

private:
    // Markdown › Preview (the menu's first entry).
    bool show_preview(const QProcess* app, const XWindow& main);
    // The rows of the preview's half of the window (top to bottom) that hold link-coloured
    // pixels, each as the centre of one run of such rows; in window coordinates.
    QList<QPoint> link_rows(const XWindow& window) const;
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

bool PreviewEndToEndTest::show_preview(const QProcess* app, const XWindow& main)
{
    const qsizetype base = windows_of(app).size();
    return keys(main, {QStringLiteral("alt+m")}) &&
           wait_until([&] { return windows_of(app).size() > base; }, kStepTimeoutMs) &&
           keys(main, {QStringLiteral("Return")}) &&
           wait_until([&] { return windows_of(app).size() <= base; }, kStepTimeoutMs);
}

QList<QPoint> PreviewEndToEndTest::link_rows(const XWindow& window) const
{
    const QImage image = screenshot(window).convertToFormat(QImage::Format_RGB32);
    // A link's letters and its underline are one run, even with a few rows between them.
    constexpr int kGap = 6;
    QList<QPoint> rows;
    int first = -1, last = -1, left = 0, right = 0;
    for (int y = 0; y <= image.height(); ++y) {
        int row_left = -1, row_right = -1;
        if (y < image.height()) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = image.width() / 2; x < image.width(); ++x)
                if ((line[x] & 0xffffff) == (kLinkColour & 0xffffff)) {
                    row_left = row_left < 0 ? x : row_left;
                    row_right = x;
                }
        }
        if (row_left >= 0) {
            if (first < 0) {
                first = y;
                left = row_left;
                right = row_right;
            }
            left = std::min(left, row_left);
            right = std::max(right, row_right);
            last = y;
        } else if (first >= 0 && (y - last > kGap || y == image.height())) {
            rows << QPoint((left + right) / 2, (first + last) / 2);
            first = -1;
        }
    }
    return rows;
}

void PreviewEndToEndTest::links_reach_the_opener_only_for_web_addresses_and_a_fifo_image_shows_broken()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xwd")).isEmpty())
        QSKIP("xwd (x11-apps) is needed to see the pane");
    // The recording opener: writes each address it is given, one a line.
    const QString bin = home_file(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString log = home_file(QStringLiteral("opener.log"));
    const QString stub = bin + QStringLiteral("/xdg-open");
    QVERIFY(write_bytes(stub, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n").arg(log).toUtf8()));
    QVERIFY(QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // An image that is a FIFO nobody writes to, and one that names a device.
    QCOMPARE(::mkfifo(QFile::encodeName(home_file(QStringLiteral("stream.png"))).constData(), 0600), 0);

    QVERIFY(write_bytes(settings_path(), R"({"appearance_theme_mode": "light"})"));
    const QString path = home_file(QStringLiteral("links.md"));
    QVERIFY(write_bytes(path, "![stream](stream.png) <img src=\"/dev/zero\">\n\n"
                              "# [Run this script](javascript:alert(1))\n\n"
                              "# [Read this file](file:///etc/passwd)\n\n"
                              "# [Visit this site](https://example.org/kavrel-e2e)\n\n"
                              "Some ==marked words== after the images.\n"));
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    QProcess* app = launch({path}, extra);
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("links.md - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(focus(*main));
    QVERIFY(show_preview(app, *main));

    // The page is shown whole, the text after the images included.
    QVERIFY(wait_until([&] { return mark_pixels(*main).right > 0; }, kStepTimeoutMs));
    QList<QPoint> links;
    QVERIFY(wait_until([&] { return (links = link_rows(*main)).size() == 3; }, kStepTimeoutMs));

    // The script and the local file: nothing reaches the opener. Then the web address does;
    // the clicks are handled in order, so by the time it arrives the first two were refused.
    for (const QPoint& at : links) {
        bool ok = false;
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), main->id, QString::number(at.x()),
                 QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")},
                &ok);
        QVERIFY(ok);
    }
    QVERIFY(wait_until([&] { return !file_bytes(log).isEmpty(); }, kStepTimeoutMs));
    QCOMPARE(file_bytes(log), QByteArray("https://example.org/kavrel-e2e\n"));

    // The program is alive and answers.
    QVERIFY(app->state() == QProcess::Running);
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

void PreviewEndToEndTest::a_page_of_contents_renders_while_typing_is_answered()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xwd")).isEmpty())
        QSKIP("xwd (x11-apps) is needed to see the pane");
    QVERIFY(write_bytes(settings_path(), R"({"appearance_theme_mode": "light"})"));
    // 3,000 contents markers above 3,000 headings: a page the rich-text engine takes long to read.
    const QString path = home_file(QStringLiteral("contents.md"));
    QVERIFY(write_bytes(path, QByteArray("[TOC]\n\n").repeated(3000) + QByteArray("## Part\n\n").repeated(3000)));
    QProcess* app = launch({path});
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("contents.md - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(focus(*main));
    QVERIFY(show_preview(app, *main));
    // The contents show in the pane as links.
    QVERIFY(wait_until([&] { return !link_rows(*main).isEmpty(); }, kWindowTimeoutMs));

    // Typing at the end renders the page again after each pause; every key is taken at once
    // meanwhile, English and Tamil alike: the title shows the change, and a save has it all.
    QVERIFY(keys(*main, {QStringLiteral("ctrl+End")}));
    QElapsedTimer typing;
    typing.start();
    QVERIFY(type(*main, QStringLiteral("Typed in English ")));
    QVERIFY(wait_window(app, named(QStringLiteral("contents.md* - Kavrel")), kStepTimeoutMs));
    QVERIFY(type(*main, QStringLiteral("தமிழில் தட்டச்சு ")));
    QVERIFY(type(*main, QStringLiteral("and English again")));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
    QVERIFY(wait_until([&] { return file_bytes(path).endsWith("Typed in English தமிழில் தட்டச்சு and English again"); },
                       kStepTimeoutMs));
    qInfo("typed and saved in %lld ms", static_cast<long long>(typing.elapsed()));
    QVERIFY(wait_window(app, named(QStringLiteral("contents.md - Kavrel")), kStepTimeoutMs));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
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

void PreviewEndToEndTest::markdown_inside_html_and_a_loose_definition_list_render()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xwd")).isEmpty())
        KAVREL_MISSING_TOOL("xwd (x11-apps) is needed to see the pane");
    QVERIFY(write_bytes(settings_path(), R"({"appearance_theme_mode": "light"})"));
    // Highlighted text inside an element marked markdown="1": raw HTML would show the markers
    // as typed, with no highlight.
    const QString path = home_file(QStringLiteral("dialect.md"));
    QVERIFY(write_bytes(path, "# Dialect\n\n<div markdown=\"1\">\n==inside the div==\n</div>\n"));
    QProcess* app = launch({path});
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("dialect.md - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(focus(*main));
    QVERIFY(show_preview(app, *main));
    MarkPixels in_div;
    QVERIFY(wait_until([&] { return (in_div = mark_pixels(*main)).right > 0; }, kStepTimeoutMs));
    QCOMPARE(in_div.left, 0);

    // A loose definition list typed below, a Tamil term with two paragraphs of definition:
    // the second, indented under it, is a paragraph of the definition (highlighted), not a
    // code block.
    QVERIFY(focus(*main));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+End"), QStringLiteral("Return")}));
    QVERIFY(type(*main, QStringLiteral("தமிழ்")));
    QVERIFY(keys(*main, {QStringLiteral("Return"), QStringLiteral("Return")}));
    QVERIFY(type(*main, QStringLiteral(":   The language of Tamil Nadu.")));
    QVERIFY(keys(*main, {QStringLiteral("Return"), QStringLiteral("Return")}));
    QVERIFY(type(*main, QStringLiteral("    ==a second paragraph of the definition==")));
    MarkPixels defined;
    QVERIFY(wait_until([&] { return (defined = mark_pixels(*main)).right > in_div.right * 3 / 2; }, kStepTimeoutMs));
    QCOMPARE(defined.left, 0);

    QVERIFY(keys(*main, {QStringLiteral("ctrl+s"), QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
    QVERIFY(file_bytes(path).endsWith(
        QStringLiteral("தமிழ்\n\n:   The language of Tamil Nadu.\n\n    ==a second paragraph of the definition==").toUtf8()));
}

QTEST_GUILESS_MAIN(PreviewEndToEndTest)
#include "test_e2e_preview.moc"
