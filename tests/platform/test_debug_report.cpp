// SPDX-License-Identifier: GPL-3.0-or-later
// The Debug Info report line by line, the pieces of the dialog that are plain text, and the
// About box's text and icon lookup.
#include "help/about_info.h"
#include "help/debug_report.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace kavrel;

namespace {

// A machine and window whose every value is known.
DebugReportInputs known_state()
{
    // Every optional input gets a value here, so each case can reset or change one input and look
    // only for the line it affects. For example, the spacing preset "one_half_lines" is shown as
    // "1.5 Lines" and the theme "dark" as "Dark".
    DebugReportInputs in;
    in.os = HostOs::Other;
    in.version = QStringLiteral("2026.087");
    // The five OS facts are read by position. On HostOs::Other the first three make the generic
    // line "Linux 6.1.0-18-amd64 x86_64" and the fourth is ignored. The Windows and macOS cases
    // below show where the fourth and fifth are used.
    in.os_facts = {QStringLiteral("Linux"), QStringLiteral("6.1.0-18-amd64"), QStringLiteral("x86_64"),
                   QStringLiteral("12"), QString()};
    // Width, height and device pixel ratio. The ratio prints with one decimal, so 1.5 stays "1.5"
    // and 2.0 prints as "2.0", not "2".
    in.screen = ScreenFacts{1920, 1080, 1.5};
    in.runtime_version = QStringLiteral("GCC 12.2.0, libstdc++ 20230314, C++20");
    in.qt_build_version = QStringLiteral("6.4.2");
    in.qt_runtime_version = QStringLiteral("6.4.2");
    // Each layout is an identifier and a display name, printed as "  [identifier]  name" in list
    // order. The Tamil name shows that non-Latin text passes through unchanged.
    in.keyboard_layouts = InstalledLayouts{{QStringLiteral("xkb:us::eng"), QStringLiteral("English (US)")},
                                           {QStringLiteral("m17n:ta:tamil99"), QStringLiteral("தமிழ் 99")}};
    in.font_family = QStringLiteral("Noto Sans Tamil");
    in.font_point_size = 14;
    in.theme_mode = QStringLiteral("dark");
    in.line_spacing_preset = QStringLiteral("one_half_lines");
    in.margin_percent = 15;
    in.autosave_minutes = 5;
    // The six flags go in the order Words, Sentences, Characters, Reading Time, Line, Column. So
    // true, false, true, true, false, true gives "Words, Characters, Reading Time, Column" in the
    // expected report.
    in.counters = ShownCounters{true, false, true, true, false, true};
    in.reopen_last_file = true;
    in.auto_hide_scrollbar = false;
    in.line_numbers = true;
    in.partial_word_highlight = false;
    in.word_wrap = true;
    return in;
}

// The report's line that starts with `prefix`, or "" when there is none.
QString line_starting(const QStringList& lines, const QString& prefix)
{
    // The first matching line wins, and a missing line gives an empty string.
    for (const QString& line : lines)
        if (line.startsWith(prefix))
            return line;
    return QString();
}

} // namespace

// Each slot builds its inputs from known_state, so no slot depends on another's changes.
class TestDebugReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void report_of_a_known_state()
    {
        // The whole report in order: five system lines, a blank line, the layout block, a blank
        // line, then the settings block. Labels are padded to one column, except "Partial Word
        // Highlight", which is too long and is followed directly by the colon.
        const QStringList expected = {
            QStringLiteral("Kavrel Version      : 2026.087"),
            QStringLiteral("OS Version          : Linux 6.1.0-18-amd64 x86_64"),
            QStringLiteral("Screen Resolution   : 1920 x 1080 px  (DPR 1.5)"),
            QStringLiteral("C++ Runtime         : GCC 12.2.0, libstdc++ 20230314, C++20"),
            QStringLiteral("Qt Runtime          : 6.4.2  (Qt 6.4.2)"),
            QString(),
            QStringLiteral("Installed Keyboard Layouts / IMEs:"),
            QStringLiteral("  [xkb:us::eng]  English (US)"),
            QStringLiteral("  [m17n:ta:tamil99]  தமிழ் 99"),
            QString(),
            QStringLiteral("Appearance & Editor Settings:"),
            QStringLiteral("  Font                : Noto Sans Tamil 14 pt"),
            QStringLiteral("  Color Mode          : Dark"),
            QStringLiteral("  Line Spacing        : 1.5 Lines"),
            QStringLiteral("  Text Margins        : 15%"),
            QStringLiteral("  Auto-Save           : Every 5 min"),
            QStringLiteral("  Status Bar Counters : Words, Characters, Reading Time, Column"),
            QStringLiteral("  Continue Last File  : On"),
            QStringLiteral("  Auto-Hide Scrollbar : Off"),
            QStringLiteral("  Gutter Line Numbers : On"),
            QStringLiteral("  Partial Word Highlight: Off"),
            QStringLiteral("  Word Wrap           : On"),
        };
        QCOMPARE(debug_report_lines(known_state()), expected);
        // debug_report joins the same lines with single newlines. The blank entries become empty
        // lines and there is no trailing newline.
        QCOMPARE(debug_report(known_state()), expected.join(QLatin1Char('\n')));
    }

    // The window's preferences give the same settings lines as the known state's inputs.
    void settings_come_from_the_preferences()
    {
        // Each preference mirrors one settings input of known_state. For example,
        // status_show_sentences false matches the second counter flag.
        Preferences values;
        values.font_family = QStringLiteral("Noto Sans Tamil");
        values.font_size = 14;
        values.appearance_theme_mode = QStringLiteral("dark");
        values.line_spacing_preset = QStringLiteral("one_half_lines");
        values.text_margin_percent = 15;
        values.autosave_interval = 5;
        values.status_show_words = true;
        values.status_show_sentences = false;
        values.status_show_chars = true;
        values.reading_time_enabled = true;
        values.status_show_line = false;
        values.status_show_col = true;
        values.reopen_last_file_on_launch = true;
        values.auto_hide_scrollbar = false;
        values.line_numbers_visible = true;
        values.unicode_substring_highlight = false;
        // The expected lines are taken before the settings are reset, so the last comparison
        // proves take_settings restores every reset line. word_wrap is never reset and keeps its
        // known value.
        DebugReportInputs in = known_state();
        const QStringList expected = debug_report_lines(in);
        in.font_family.reset();
        in.font_point_size.reset();
        in.theme_mode.reset();
        in.line_spacing_preset.reset();
        in.margin_percent.reset();
        in.autosave_minutes.reset();
        in.counters.reset();
        in.reopen_last_file.reset();
        in.auto_hide_scrollbar.reset();
        in.line_numbers.reset();
        in.partial_word_highlight.reset();
        // This check keeps the test from passing trivially: with the settings unset, the report
        // must differ.
        QVERIFY(debug_report_lines(in) != expected);
        take_settings(in, values);
        QCOMPARE(debug_report_lines(in), expected);
    }

    // The font line is the editor's font as it is, not the preference it was made from.
    void font_line_takes_the_editors_font_data()
    {
        // Each row gives a family string, a point or pixel size, the dpi and the exact Font line
        // expected. Pixel sizes become points as pixels × 72 ÷ dpi, so 32 px at 96 dpi gives 24
        // pt, and 21 px at 144 dpi gives 10.5, shown as 11 pt.
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<qreal>("dpi");
        QTest::addColumn<QString>("line");
        QTest::newRow("named, in points") << "Noto Sans Tamil" << 14 << 0 << 96.0
                                          << "  Font                : Noto Sans Tamil 14 pt";
        QTest::newRow("system default") << "" << 17 << 0 << 96.0 << "  Font                : (system default) 17 pt";
        QTest::newRow("in pixels at 96 dpi") << "Noto Sans" << 0 << 32 << 96.0
                                             << "  Font                : Noto Sans 24 pt";
        QTest::newRow("in pixels at 144 dpi") << "" << 0 << 21 << 144.0
                                              << "  Font                : (system default) 11 pt";
        // A pixel-sized font with a dpi of 0 gives no point size, so the whole line becomes N/A
        // rather than showing the family alone.
        QTest::newRow("in pixels, no dpi") << "Noto Sans" << 0 << 32 << 0.0 << "  Font                : N/A";
        // Families separated by '|' become a font with two families, which the report joins with "
        // + ".
        QTest::newRow("the Latin and Tamil pair") << "Noto Serif|Noto Serif Tamil" << 24 << 0 << 96.0
                                                  << "  Font                : Noto Serif + Noto Serif Tamil 24 pt";
    }

    void font_line_takes_the_editors_font()
    {
        QFETCH(QString, family);
        QFETCH(int, points);
        QFETCH(int, pixels);
        QFETCH(qreal, dpi);
        QFETCH(QString, line);
        QFont font;
        // Splitting the empty family string gives one empty family, which the report shows as
        // "(system default)".
        font.setFamilies(family.split(QLatin1Char('|')));
        // Setting a pixel size leaves the QFont's point size at -1. The pixel rows therefore
        // exercise the dpi conversion in take_editor_font rather than a stored point size.
        if (points > 0)
            font.setPointSize(points);
        else
            font.setPixelSize(pixels);
        DebugReportInputs in = known_state();
        take_editor_font(in, font, dpi);
        const QStringList lines = debug_report_lines(in);
        // On failure the message lists every report line containing "Font", joined by '|', so a
        // wrong conversion is easy to see.
        QVERIFY2(lines.contains(line), qPrintable(lines.filter(QStringLiteral("Font")).join(QLatin1Char('|'))));
    }

    // Each case changes one input of the known state and names the one line it expects.
    void each_line_on_its_own_data()
    {
        // Each row carries a function that edits a copy of known_state, plus the one line that
        // edit should produce.
        QTest::addColumn<std::function<void(DebugReportInputs&)>>("change");
        QTest::addColumn<QString>("expected");
        using F = std::function<void(DebugReportInputs&)>;
        QTest::newRow("no version") << F([](auto& in) { in.version.reset(); })
                                    << QStringLiteral("Kavrel Version      : N/A");
        // The Windows line takes the fourth fact as the release and the fifth as the build, giving
        // "11  (Build 10.0.22631)".
        QTest::newRow("windows") << F([](auto& in) {
            in.os = HostOs::Windows;
            in.os_facts = {QStringLiteral("Windows"), QStringLiteral("10.0.22631"), QStringLiteral("x86_64"),
                           QStringLiteral("11"), QStringLiteral("10.0.22631")};
        }) << QStringLiteral("Windows Version     : 11  (Build 10.0.22631)");
        // With the fourth and fifth facts empty, Windows falls back to the generic line built from
        // the first three facts.
        QTest::newRow("windows unread") << F([](auto& in) {
            in.os = HostOs::Windows;
            in.os_facts = {QStringLiteral("Windows"), QStringLiteral("10.0.22631"), QStringLiteral("x86_64"),
                           QString(), QString()};
        }) << QStringLiteral("OS Version          : Windows 10.0.22631 x86_64");
        // The macOS line pairs the fourth fact with the third, the architecture, in brackets.
        QTest::newRow("macos") << F([](auto& in) {
            in.os = HostOs::MacOS;
            in.os_facts = {QStringLiteral("Darwin"), QStringLiteral("23.4.0"), QStringLiteral("arm64"),
                           QStringLiteral("14.4"), QString()};
        }) << QStringLiteral("macOS Version       : 14.4  (arm64)");
        // With default-constructed facts there is nothing to build an OS line from, so it reads
        // N/A.
        QTest::newRow("os unread") << F([](auto& in) { in.os_facts = {}; })
                                   << QStringLiteral("OS Version          : N/A");
        QTest::newRow("no screen") << F([](auto& in) { in.screen.reset(); })
                                   << QStringLiteral("Screen Resolution   : N/A");
        QTest::newRow("whole dpr") << F([](auto& in) { in.screen = ScreenFacts{800, 600, 2.0}; })
                                   << QStringLiteral("Screen Resolution   : 800 x 600 px  (DPR 2.0)");
        QTest::newRow("runtime unknown") << F([](auto& in) { in.runtime_version.reset(); })
                                         << QStringLiteral("C++ Runtime         : N/A");
        // Only the runtime version is cleared, and the line then drops both versions for "Qt
        // (version unavailable)".
        QTest::newRow("qt unread") << F([](auto& in) { in.qt_runtime_version.clear(); })
                                   << QStringLiteral("Qt Runtime          : Qt (version unavailable)");
        // An empty list and an unset list read differently: an empty one prints "(none found)", an
        // unset one prints N/A.
        QTest::newRow("no layouts") << F([](auto& in) { in.keyboard_layouts = InstalledLayouts{}; })
                                    << QStringLiteral("  (none found)");
        QTest::newRow("layouts unread") << F([](auto& in) { in.keyboard_layouts.reset(); })
                                        << QStringLiteral("  N/A");
        // An empty family is not the same as an unread font: the size is still shown after
        // "(system default)".
        QTest::newRow("default font") << F([](auto& in) { in.font_family = QString(); })
                                      << QStringLiteral("  Font                : (system default) 14 pt");
        QTest::newRow("font unread") << F([](auto& in) { in.font_point_size.reset(); })
                                     << QStringLiteral("  Font                : N/A");
        QTest::newRow("follow os") << F([](auto& in) { in.theme_mode = QStringLiteral("follow_os"); })
                                   << QStringLiteral("  Color Mode          : Follow OS");
        QTest::newRow("light") << F([](auto& in) { in.theme_mode = QStringLiteral("light"); })
                               << QStringLiteral("  Color Mode          : Light");
        // A theme or spacing value with no known label, such as "custom" or "175", is printed as
        // stored.
        QTest::newRow("custom") << F([](auto& in) { in.theme_mode = QStringLiteral("custom"); })
                                << QStringLiteral("  Color Mode          : custom");
        QTest::newRow("mode unread") << F([](auto& in) { in.theme_mode.reset(); })
                                     << QStringLiteral("  Color Mode          : N/A");
        QTest::newRow("condensed") << F([](auto& in) { in.line_spacing_preset = QStringLiteral("condensed"); })
                                   << QStringLiteral("  Line Spacing        : Condensed");
        QTest::newRow("single") << F([](auto& in) { in.line_spacing_preset = QStringLiteral("single_line"); })
                                << QStringLiteral("  Line Spacing        : Single Line");
        QTest::newRow("double") << F([](auto& in) { in.line_spacing_preset = QStringLiteral("double"); })
                                << QStringLiteral("  Line Spacing        : Double");
        QTest::newRow("triple") << F([](auto& in) { in.line_spacing_preset = QStringLiteral("triple"); })
                                << QStringLiteral("  Line Spacing        : Triple");
        QTest::newRow("spacing as stored") << F([](auto& in) { in.line_spacing_preset = QStringLiteral("175"); })
                                           << QStringLiteral("  Line Spacing        : 175");
        QTest::newRow("no margin") << F([](auto& in) { in.margin_percent = 0; })
                                   << QStringLiteral("  Text Margins        : 0%");
        // A zero margin prints "0%", but zero autosave minutes reads as Disabled.
        QTest::newRow("autosave off") << F([](auto& in) { in.autosave_minutes = 0; })
                                      << QStringLiteral("  Auto-Save           : Disabled");
        QTest::newRow("autosave unread") << F([](auto& in) { in.autosave_minutes.reset(); })
                                         << QStringLiteral("  Auto-Save           : N/A");
        // Default-constructed counters have every flag false and print "(none)".
        QTest::newRow("no counters") << F([](auto& in) { in.counters = ShownCounters{}; })
                                     << QStringLiteral("  Status Bar Counters : (none)");
        QTest::newRow("all counters") << F([](auto& in) { in.counters = ShownCounters{true, true, true, true, true, true}; })
                                      << QStringLiteral("  Status Bar Counters : Words, Sentences, Characters, "
                                                        "Reading Time, Line, Column");
        QTest::newRow("highlight on") << F([](auto& in) { in.partial_word_highlight = true; })
                                      << QStringLiteral("  Partial Word Highlight: On");
        QTest::newRow("highlight unread") << F([](auto& in) { in.partial_word_highlight.reset(); })
                                          << QStringLiteral("  Partial Word Highlight: N/A");
        QTest::newRow("no wrap") << F([](auto& in) { in.word_wrap = false; })
                                 << QStringLiteral("  Word Wrap           : Off");
    }
    // The test checks only that the expected line is present, so a change that also alters other
    // lines still passes. On failure the whole report is printed.
    void each_line_on_its_own()
    {
        QFETCH(std::function<void(DebugReportInputs&)>, change);
        QFETCH(QString, expected);
        DebugReportInputs in = known_state();
        change(in);
        const QStringList lines = debug_report_lines(in);
        QVERIFY2(lines.contains(expected), qPrintable(lines.join(QLatin1Char('\n'))));
    }

    // This test runs the real fact gathering on the test machine, so it checks shape, not values.
    // The OS line must be filled, the Qt line must show QT_VERSION_STR first and qVersion() in
    // brackets, and the C++ line must mention C++20.
    void the_running_machine_fills_every_system_line()
    {
        DebugReportInputs in = known_state();
        // os_facts is cleared first, so a filled OS line can only come from gather_system_facts.
        in.os_facts = {};
        gather_system_facts(in);
        const QStringList lines = debug_report_lines(in);
        QVERIFY(!line_starting(lines, QStringLiteral("OS Version          : ")).endsWith(QStringLiteral("N/A")));
        QVERIFY(!in.os_facts.machine.isEmpty());
        QCOMPARE(line_starting(lines, QStringLiteral("Qt Runtime")),
                 QStringLiteral("Qt Runtime          : %1  (Qt %2)").arg(QLatin1String(QT_VERSION_STR),
                                                                         QLatin1String(qVersion())));
        QVERIFY(line_starting(lines, QStringLiteral("C++ Runtime         : ")).contains(QStringLiteral("C++20")));
        // Without a GUI application there is no screen to describe.
        QCOMPARE(line_starting(lines, QStringLiteral("Screen Resolution")),
                 QStringLiteral("Screen Resolution   : N/A"));
    }

    // caution_is_dark is true for "dark" and follows the OS for "follow_os". It is false for
    // "light" and "custom", even on a dark OS.
    void caution_style_follows_the_theme_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("os_dark");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << QStringLiteral("dark") << false << true;
        QTest::newRow("follow dark os") << QStringLiteral("follow_os") << true << true;
        QTest::newRow("follow light os") << QStringLiteral("follow_os") << false << false;
        QTest::newRow("light on dark os") << QStringLiteral("light") << true << false;
        QTest::newRow("custom on dark os") << QStringLiteral("custom") << true << false;
    }
    void caution_style_follows_the_theme()
    {
        QFETCH(QString, mode);
        QFETCH(bool, os_dark);
        QFETCH(bool, dark);
        QCOMPARE(caution_is_dark(mode, os_dark), dark);
        // caution_style returns one of two fixed style sheets. They differ only in colours; the
        // border radius and padding are the same.
        QCOMPARE(caution_style(caution_is_dark(mode, os_dark)),
                 dark ? QStringLiteral("color: #f0b860; background: #3a3000; border: 1px solid #7a6000; "
                                       "border-radius: 4px; padding: 6px;")
                      : QStringLiteral("color: #8B4513; background: #FFF8DC; border: 1px solid #DEB887; "
                                       "border-radius: 4px; padding: 6px;"));
    }

    void problems_and_format_label()
    {
        // settings_problems puts the relocation notice first, unchanged, then the write error
        // prefixed with "Last settings write failed: ". It skips whichever argument is empty.
        QCOMPARE(settings_problems(QString(), QString()), QStringList());
        const QString moved = QStringLiteral("Write to /p/settings.json failed (denied); settings relocated to /h.");
        QCOMPARE(settings_problems(moved, QString()), QStringList{moved});
        QCOMPARE(settings_problems(moved, QStringLiteral("disk full")),
                 (QStringList{moved, QStringLiteral("Last settings write failed: disk full")}));
        QCOMPARE(settings_problems(QString(), QStringLiteral("disk full")),
                 QStringList{QStringLiteral("Last settings write failed: disk full")});

        // With no conversions the label is one line. Conversions are joined with "; " on a second
        // line after "Saving will convert: ".
        QCOMPARE(document_format_label_text(QStringLiteral("UTF-8, no BOM, LF"), {}),
                 QStringLiteral("Document format: UTF-8, no BOM, LF"));
        QCOMPARE(document_format_label_text(QStringLiteral("UTF-16 LE, with BOM, CRLF"),
                                            {QStringLiteral("UTF-16 LE → UTF-8"), QStringLiteral("CRLF → LF")}),
                 QStringLiteral("Document format: UTF-16 LE, with BOM, CRLF\n"
                                "Saving will convert: UTF-16 LE → UTF-8; CRLF → LF"));
    }

    void about_text_names_version_and_links()
    {
        // The version follows a "v" in the bold title. The README and Privacy links must use the
        // same URL helpers the test checks below.
        const QString text = about_text(QStringLiteral("2026.087"));
        QVERIFY(text.startsWith(QStringLiteral("<b>Kavrel v2026.087</b><br><br>")));
        QVERIFY(text.contains(QStringLiteral("Tamil and English")));
        QVERIFY(text.contains(QStringLiteral("<span style=\"color: #666;\">Provided AS IS. No warranty of "
                                             "performance, accuracy, or fitness for a particular purpose.</span>")));
        QVERIFY(text.contains(QStringLiteral("Full details: <a href=\"%1\">README</a> | <a href=\"%2\">Privacy</a>")
                                  .arg(readme_url().toString(), privacy_url().toString())));
        // The project page must be an https URL, and the README URL must start with it.
        QVERIFY(project_page_url().isValid() && project_page_url().scheme() == QLatin1String("https"));
        QVERIFY(readme_url().toString().startsWith(project_page_url().toString()));
    }

    void about_icon_is_the_first_that_loads()
    {
        // This temporary tree is shaped like a macOS app bundle, with the program directory at
        // Contents/MacOS.
        QTemporaryDir root;
        const QDir dir(root.path());
        QVERIFY(dir.mkpath(QStringLiteral("Contents/MacOS")) && dir.mkpath(QStringLiteral("Contents/Resources")));
        const QString program = dir.filePath(QStringLiteral("Contents/MacOS"));
        const QString bundled = dir.filePath(QStringLiteral("Contents/Resources/kavrel.icns"));
        // On macOS the first candidate is the Resources icon, found relative to the program
        // directory, followed by the .icns and .ico beside the program. Other hosts get only the
        // two beside the program.
        QCOMPARE(about_icon_candidates(program, HostOs::MacOS),
                 (QStringList{bundled, program + QStringLiteral("/kavrel.icns"), program + QStringLiteral("/kavrel.ico")}));
        QCOMPARE(about_icon_candidates(program, HostOs::Other),
                 (QStringList{program + QStringLiteral("/kavrel.icns"), program + QStringLiteral("/kavrel.ico")}));

        // No candidate file exists yet, so an empty string comes back.
        QCOMPARE(find_about_icon(program, HostOs::MacOS), QString());
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(program + QStringLiteral("/kavrel.ico"), "ICO"));
        // The .ico is the third macOS candidate and the only file present.
        QCOMPARE(find_about_icon(program, HostOs::MacOS), program + QStringLiteral("/kavrel.ico"));
        // A file that does not read as an image is passed over.
        QFile broken(program + QStringLiteral("/kavrel.icns"));
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("not an image") > 0);
        broken.close();
        // For HostOs::Other the unreadable .icns comes first but does not load, so the .ico after
        // it is returned. A file existing is not enough.
        QCOMPARE(find_about_icon(program, HostOs::Other), program + QStringLiteral("/kavrel.ico"));
    }
};

// No GUI application is created, which is why the running-machine test expects the screen line to
// read N/A.
QTEST_GUILESS_MAIN(TestDebugReport)
#include "test_debug_report.moc"
