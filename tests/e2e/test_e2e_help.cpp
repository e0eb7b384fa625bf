// SPDX-License-Identifier: GPL-3.0-or-later
// The Help menu in the real program: Debug Info shows the report and the two file paths, which
// the user copies into the document through the clipboard; its reset leaves an empty settings
// file once the window closes and empties today's autosave log only. About names the version.
#include "e2e_test.h"
#include "x_screenshot.h"

#include "app/startup.h"

#include <QColor>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {

// The pixels painted in the existence labels' colours: "exists" in green (#008000), "not yet
// created" in grey (#808080), with the blends of their glyphs' edges into the background.
// The dialog's black text gives some grey edges too, the same in every screenshot.
struct LabelPixels {
    int green = 0;
    int grey = 0;
};

LabelPixels label_pixels(const QImage& image)
{
    LabelPixels count;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            count.green += p.green() > p.red() + 30 && p.green() > p.blue() + 30;
            count.grey += qAbs(p.red() - p.green()) < 6 && qAbs(p.green() - p.blue()) < 6 && p.red() > 100
                          && p.red() < 160;
        }
    return count;
}

} // namespace

class HelpEndToEndTest : public E2eTest {
    Q_OBJECT

private Q_SLOTS:
    void debug_info_shows_the_report_and_paths_and_resets();
    void about_names_the_version();

private:
    // Help › Debug Info (the menu opens on Writer Mode; Debug Info is two entries down).
    std::optional<XWindow> open_debug_info(const QProcess* app, const XWindow& main) const
    {
        if (!choose_in_menu(app, main, QStringLiteral("alt+h"), QStringList(2, QStringLiteral("Down"))))
            return std::nullopt;
        return wait_window(app, named(QStringLiteral("Debug Info")), kStepTimeoutMs);
    }

    // In the Debug Info dialog, presses `keys_in_dialog` (which put something on the clipboard),
    // closes it and pastes the clipboard on a new line of the document. With `existence`, first
    // counts the pixels of the existence labels' colours once the dialog shows them.
    bool copy_from_debug_info(const QProcess* app, const XWindow& main, const QStringList& keys_in_dialog,
                              LabelPixels* existence = nullptr)
    {
        const std::optional<XWindow> dialog = open_debug_info(app, main);
        if (dialog && existence
            && !wait_until(
                [&] {
                    *existence = label_pixels(x_window_screenshot(display(), dialog->id));
                    return existence->green > 0;
                },
                kStepTimeoutMs))
            return false;
        return dialog && keys(*dialog, keys_in_dialog + QStringList{QStringLiteral("Escape")})
               && wait_gone(app, named(QStringLiteral("Debug Info")))
               && keys(main, {QStringLiteral("ctrl+End"), QStringLiteral("Return"), QStringLiteral("ctrl+v")});
    }

    QString log_name(const QDate& day) const
    {
        return QStringLiteral("kavrel_autosave_%1.log").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
    }
};

void HelpEndToEndTest::debug_info_shows_the_report_and_paths_and_resets()
{
    const QString today_log = QDir(program_dir()).filePath(log_name(QDate::currentDate()));
    const QString older_log = QDir(program_dir()).filePath(log_name(QDate(2020, 1, 1)));
    QVERIFY(write_bytes(older_log, "[older] entry\n"));

    QProcess* app = nullptr;
    const std::optional<XWindow> main = launch_on_new_file(app, QStringLiteral("report.txt"));
    QVERIFY(main);
    const QString typed = QStringLiteral("தமிழ் உரை and English");
    QVERIFY(type(*main, typed));

    // The report, then each path through its row's copy button (the report box has the focus
    // first; Tab goes through the settings row's path, copy, open and reset, then the log row's).
    // The settings file exists from the start; today's log is not yet created at first, then
    // its row turns green as well.
    LabelPixels without_log, with_log;
    QVERIFY(copy_from_debug_info(app, *main, {QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}, &without_log));
    QVERIFY(write_bytes(today_log, "[today] entry\n"));
    QVERIFY(copy_from_debug_info(app, *main, {QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")},
                                 &with_log));
    const QString counts = QStringLiteral("green %1 -> %2, grey %3 -> %4")
                               .arg(without_log.green)
                               .arg(with_log.green)
                               .arg(without_log.grey)
                               .arg(with_log.grey);
    // One green label, then two; the grey "not yet created" gives way to a shorter green word.
    QVERIFY2(with_log.green > without_log.green * 3 / 2, qPrintable(counts));
    QVERIFY2(without_log.grey > with_log.grey + 50, qPrintable(counts));
    QVERIFY(copy_from_debug_info(app, *main, QStringList(6, QStringLiteral("Tab")) << QStringLiteral("space")));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
    QVERIFY(wait_until([&] { return file_bytes(home_file(QStringLiteral("report.txt"))).count('\n') > 20; },
                       kStepTimeoutMs));

    const QStringList lines = QString::fromUtf8(file_bytes(home_file(QStringLiteral("report.txt")))).split(u'\n');
    QCOMPARE(lines.first(), typed);
    QCOMPARE(lines.value(1), QStringLiteral("Kavrel Version      : ") + QLatin1String(kavrel::VERSION));
    QVERIFY2(lines.value(2).startsWith(QStringLiteral("OS Version          : Linux ")), qPrintable(lines.value(2)));
    QVERIFY(lines.contains(QStringLiteral("Installed Keyboard Layouts / IMEs:")));
    QVERIFY(lines.contains(QStringLiteral("  Word Wrap           : On")));
    const QString settings_file = QFileInfo(settings_path()).canonicalFilePath();
    QCOMPARE(QFileInfo(lines.value(lines.size() - 2)).canonicalFilePath(), settings_file);
    QCOMPARE(QFileInfo(lines.last()).canonicalFilePath(), QFileInfo(today_log).canonicalFilePath());

    // The reset button (after the settings row's path, copy and open) asks first.
    const std::optional<XWindow> dialog = open_debug_info(app, *main);
    QVERIFY(dialog);
    QVERIFY(keys(*dialog, QStringList(4, QStringLiteral("Tab")) << QStringLiteral("space")));
    const std::optional<XWindow> question = wait_window(app, named(QStringLiteral("Reset Configuration")),
                                                        kStepTimeoutMs);
    QVERIFY(question);
    QVERIFY(keys(*question, {QStringLiteral("alt+y")}));
    QVERIFY(wait_gone(app, named(QStringLiteral("Reset Configuration"))));
    QVERIFY(wait_until([&] { return file_bytes(settings_path()) == "{}"; }, kStepTimeoutMs));
    QCOMPARE(file_bytes(today_log), QByteArray());
    QCOMPARE(file_bytes(older_log), QByteArray("[older] entry\n"));
    QVERIFY(keys(*dialog, {QStringLiteral("Escape")}));
    QVERIFY(wait_gone(app, named(QStringLiteral("Debug Info"))));

    // The window writes no settings any more, not even when it closes.
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
    QCOMPARE(file_bytes(settings_path()), QByteArray("{}"));
}

void HelpEndToEndTest::about_names_the_version()
{
    QProcess* app = nullptr;
    const std::optional<XWindow> main = launch_on_new_file(app, QStringLiteral("about.txt"));
    QVERIFY(main);
    QVERIFY(type(*main, QStringLiteral("English and தமிழ்")));

    // About is the last entry: one up from the first.
    QVERIFY(choose_in_menu(app, *main, QStringLiteral("alt+h"), {QStringLiteral("Up")}));
    const std::optional<XWindow> about = wait_window(app, named(QStringLiteral("About")), kStepTimeoutMs);
    QVERIFY(about);
    // Ctrl+C copies the box's text, as in a message box.
    QVERIFY(keys(*about, {QStringLiteral("ctrl+c"), QStringLiteral("Return")}));
    QVERIFY(wait_gone(app, named(QStringLiteral("About"))));
    QVERIFY(keys(*main, {QStringLiteral("Return"), QStringLiteral("ctrl+v"), QStringLiteral("ctrl+s")}));
    QVERIFY(wait_until([&] { return file_bytes(home_file(QStringLiteral("about.txt"))).contains("Kavrel v"); },
                       kStepTimeoutMs));
    const QString text = QString::fromUtf8(file_bytes(home_file(QStringLiteral("about.txt"))));
    QVERIFY2(text.startsWith(QStringLiteral("English and தமிழ்\nKavrel v") + QLatin1String(kavrel::VERSION)),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Full details: README | Privacy")));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

QTEST_GUILESS_MAIN(HelpEndToEndTest)
#include "test_e2e_help.moc"
