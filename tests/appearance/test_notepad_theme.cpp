// SPDX-License-Identifier: GPL-3.0-or-later
// The window's theme: the stored mode turned into the application palette, the system's
// appearance followed through the start-up palette snapshot, the menu and dialog style
// sheets, and the dialogs of the real prompts.
#include "app/kavrel_application.h"
#include "app/notepad.h"
#include "appearance/style_sheets.h"
#include "appearance/theme.h"
#include "editor/code_editor.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"
#include "support/window_fixture.h"
#include "ui/qt_prompts.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// The static_cast is valid only because main creates a KavrelApplication before any test runs.
KavrelApplication& app()
{
    return *static_cast<KavrelApplication*>(QCoreApplication::instance());
}

// Sets only Window and WindowText and leaves every other role at its default. The tests put this
// palette in the application's snapshot to play a dark or a light system.
QPalette system_palette(bool dark)
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(dark ? "#2b2b2b" : "#efefef"));
    p.setColor(QPalette::WindowText, QColor(dark ? "#ffffff" : "#000000"));
    return p;
}

// Returns the lowercase #rrggbb name of one role from the installed application palette, by
// default in the Active group.
QString app_color(QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active)
{
    return QGuiApplication::palette().color(group, role).name();
}

// Applies a mode and custom colours straight through the window's ThemeController, with no dialog
// involved. The default colours are the ones the Appearance dialog starts from.
void set_theme(Notepad& w, const QString& mode, const QString& bg = QStringLiteral("#202124"),
               const QString& fg = QStringLiteral("#f1f3f4"))
{
    Preferences p;
    p.appearance_theme_mode = mode;
    p.appearance_custom_bg = bg;
    p.appearance_custom_fg = fg;
    NotepadProbe(w).theme().apply_preferences(p);
}

// Gives the window's theme this platform's rules with one of them changed.
void set_rule(Notepad& w, bool ThemePlatformRules::*rule, bool value)
{
    // Copies the current rules, changes one member through the pointer to member, and installs the
    // copy, so every other rule keeps this platform's value.
    ThemeController& theme = NotepadProbe(w).theme();
    ThemePlatformRules rules = theme.platform_rules();
    rules.*rule = value;
    theme.set_platform_rules(rules);
}

// Once a modal message box is up: keeps its style sheet and closes it.
void catch_box_style_sheet(QString* seen)
{
    // Right after the timer fires, the box may not be the active modal widget yet. The function
    // then retries every 10 ms and keeps retrying until a message box appears.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
        QTimer::singleShot(10, [seen] { catch_box_style_sheet(seen); });
        return;
    }
    *seen = box->styleSheet();
    // Accepting the box ends its modal loop, so information() returns to the test.
    box->accept();
}

} // namespace

class TestNotepadTheme : public QObject {
    Q_OBJECT

    QPalette original_palette_;
    // Kept as an optional, so a missing snapshot is restored as missing rather than as an empty
    // palette.
    std::optional<QPalette> original_snapshot_;

private Q_SLOTS:
    void initTestCase()
    {
        original_palette_ = QGuiApplication::palette();
        // _kavrel_os_palette is changed by many tests here, so its start-up value is kept for
        // cleanup.
        original_snapshot_ = app()._kavrel_os_palette;
    }

    // Every test changes application-wide state; the next one starts from the system's.
    void cleanup()
    {
        QApplication::setPalette(original_palette_);
        qApp->setStyleSheet(QString());
        app()._kavrel_os_palette = original_snapshot_;
    }

    // Each row gives the settings file's JSON and the colours expected in every colour group.
    // "LIGHT " is accepted as light. Custom colours derive the button colour: darker(110) for a
    // light background, lighter(130) for the default dark one. The highlight follows the same
    // light/dark split.
    void starts_with_the_theme_of_the_settings_file_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("highlight");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << QByteArray("{\"appearance_theme_mode\": \"dark\"}") << "#1e1f22" << "#f1f3f4"
                              << "#2d2f33" << "#3574f0" << true;
        QTest::newRow("light") << QByteArray("{\"appearance_theme_mode\": \"LIGHT \"}") << "#ffffff" << "#1f1f1f"
                               << "#e0e0e0" << "#0078d4" << false;
        QTest::newRow("custom light")
            << QByteArray("{\"appearance_theme_mode\": \"custom\", \"appearance_custom_bg\": \"#FDF6E3\","
                          " \"appearance_custom_fg\": \"#333333\"}")
            << "#fdf6e3" << "#333333" << QColor("#fdf6e3").darker(110).name() << "#0078d4" << false;
        QTest::newRow("custom without colours")
            << QByteArray("{\"appearance_theme_mode\": \"custom\"}") << "#202124" << "#f1f3f4"
            << QColor("#202124").lighter(130).name() << "#3574f0" << true;
    }

    void starts_with_the_theme_of_the_settings_file()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, window);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QString, highlight);
        QFETCH(bool, dark);

        // The system is played as the opposite of the expected result, so the colours cannot come
        // from following the system.
        app()._kavrel_os_palette = system_palette(!dark);
        WindowFixture f(WindowFixture::Settings{settings});
        QVERIFY(!f.window->startup_cancelled());
        // The same colours must hold in the Active, Inactive and Disabled groups. Otherwise
        // inactive or disabled widgets would show the default palette.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QCOMPARE(app_color(QPalette::Window, group), window);
            // Base is expected to equal Window in every row, so the editor's background matches
            // the window's.
            QCOMPARE(app_color(QPalette::Base, group), window);
            QCOMPARE(app_color(QPalette::Text, group), text);
            QCOMPARE(app_color(QPalette::Button, group), button);
            QCOMPARE(app_color(QPalette::Highlight, group), highlight);
        }
        // The editor takes the application palette (the change reaches widgets as an event).
        QTRY_COMPARE(f.window->editor->palette().color(QPalette::Base).name(), window);
        QTRY_COMPARE(f.window->editor->palette().color(QPalette::Text).name(), text);
        // The dark-mode decision must match the row, and no unexpected prompt may have been raised
        // during start-up.
        QCOMPARE(NotepadProbe(*f.window).theme()._is_dark_mode_active(), dark);
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    void follow_os_takes_the_startup_snapshot_data()
    {
        QTest::addColumn<bool>("system_dark");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("tooltip");
        // The tooltip colour follows the system too: #3c3f41 when dark, #fffdd0 when light.
        QTest::newRow("dark system") << true << "#1e1f22" << "#3c3f41";
        QTest::newRow("light system") << false << "#ffffff" << "#fffdd0";
    }

    void follow_os_takes_the_startup_snapshot()
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        // On Qt 6.5 or newer, the theme asks Qt for the colour scheme instead of reading the
        // snapshot, so setting the snapshot would prove nothing.
        QSKIP("This Qt reports the colour scheme itself; the snapshot is not consulted");
#endif
        QFETCH(bool, system_dark);
        QFETCH(QString, window);
        QFETCH(QString, tooltip);

        // The snapshot has to be in place before the window is built, since start-up in Follow OS
        // reads it.
        app()._kavrel_os_palette = system_palette(system_dark);
        WindowFixture f;
        Notepad& w = *f.window;
        ThemeController& theme = NotepadProbe(w).theme();
        // Default settings start in follow_os.
        QCOMPARE(theme.theme_mode(), QStringLiteral("follow_os"));
        QCOMPARE(theme._is_os_dark_mode(), system_dark);
        QCOMPARE(theme._is_dark_mode_active(), system_dark);
        QCOMPARE(app_color(QPalette::Window), window);
        QCOMPARE(app_color(QPalette::ToolTipBase), tooltip);
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    // Once a forced theme is installed the current palette no longer says anything about the
    // system, so following it again must go by the snapshot.
    void follow_os_after_a_forced_theme_restores_the_system_colours_data()
    {
        QTest::addColumn<bool>("system_dark");
        QTest::addColumn<QString>("forced");
        QTest::addColumn<QString>("forced_window");
        QTest::addColumn<QString>("system_window");
        QTest::newRow("dark, then follow a light system") << false << "dark" << "#1e1f22" << "#ffffff";
        QTest::newRow("light, then follow a dark system") << true << "light" << "#ffffff" << "#1e1f22";
    }

    void follow_os_after_a_forced_theme_restores_the_system_colours()
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        QSKIP("This Qt reports the colour scheme itself; the snapshot is not consulted");
#endif
        QFETCH(bool, system_dark);
        QFETCH(QString, forced);
        QFETCH(QString, forced_window);
        QFETCH(QString, system_window);

        app()._kavrel_os_palette = system_palette(system_dark);
        WindowFixture f;
        Notepad& w = *f.window;
        ThemeController& theme = NotepadProbe(w).theme();
        // The forced palette replaces the installed one, yet _is_os_dark_mode keeps answering from
        // the snapshot.
        set_theme(w, forced);
        QCOMPARE(app_color(QPalette::Window), forced_window);
        QCOMPARE(theme._is_os_dark_mode(), system_dark);
        // Going back to follow_os must restore the system's colours from the snapshot, not from
        // the forced palette still installed.
        set_theme(w, QStringLiteral("follow_os"));
        QCOMPARE(app_color(QPalette::Window), system_window);
        QCOMPARE(theme._is_dark_mode_active(), system_dark);
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    // The system starts dark and turns light. Only follow_os changes its window colour, from
    // #1e1f22 to #ffffff.
    void os_appearance_change_is_followed_only_in_follow_os_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("follow_os") << "follow_os" << "#1e1f22" << "#ffffff";
        QTest::newRow("dark") << "dark" << "#1e1f22" << "#1e1f22";
        QTest::newRow("light") << "light" << "#ffffff" << "#ffffff";
        QTest::newRow("custom") << "custom" << "#202124" << "#202124";
    }

    void os_appearance_change_is_followed_only_in_follow_os()
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        QSKIP("This Qt reports the colour scheme itself; the snapshot is not consulted");
#endif
        QFETCH(QString, mode);
        QFETCH(QString, before);
        QFETCH(QString, after);

        app()._kavrel_os_palette = system_palette(true);
        WindowFixture f;
        Notepad& w = *f.window;
        set_theme(w, mode);
        QCOMPARE(app_color(QPalette::Window), before);

        // The system turns light while the program runs.
        app()._kavrel_os_palette = system_palette(false);
        // The handler is called directly after the snapshot changes. Forced and custom modes must
        // ignore it.
        NotepadProbe(w).theme()._on_os_color_scheme_changed();
        QCOMPARE(app_color(QPalette::Window), after);
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    // Custom mode decides by its background alone. The malformed "#fff" counts as the default
    // #202124 and is dark. follow_os ignores the custom colour and goes by the system.
    void dark_mode_decision_per_mode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("custom_bg");
        QTest::addColumn<bool>("system_dark");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark on a light system") << "dark" << "#202124" << false << true;
        QTest::newRow("light on a dark system") << "light" << "#202124" << true << false;
        QTest::newRow("custom #ffffff on a dark system") << "custom" << "#ffffff" << true << false;
        QTest::newRow("custom #202124 on a light system") << "custom" << "#202124" << false << true;
        QTest::newRow("custom malformed is #202124") << "custom" << "#fff" << false << true;
        QTest::newRow("follow_os on a dark system") << "follow_os" << "#ffffff" << true << true;
        QTest::newRow("follow_os on a light system") << "follow_os" << "#202124" << false << false;
    }

    void dark_mode_decision_per_mode()
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        QSKIP("This Qt reports the colour scheme itself; the snapshot is not consulted");
#endif
        QFETCH(QString, mode);
        QFETCH(QString, custom_bg);
        QFETCH(bool, system_dark);
        QFETCH(bool, dark);

        app()._kavrel_os_palette = system_palette(system_dark);
        WindowFixture f;
        Notepad& w = *f.window;
        set_theme(w, mode, custom_bg);
        QCOMPARE(NotepadProbe(w).theme()._is_dark_mode_active(), dark);
        // The installed palette agrees with the decision.
        QCOMPARE(is_dark_color(QGuiApplication::palette().color(QPalette::Window)), dark);
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    // A forced dark editor on a light system: macOS dialogs stay with the system, the others
    // follow the editor.
    void dialog_stylesheet_follows_the_platform_rule_data()
    {
        // follows_os true plays the macOS rule, false the others; dialog_dark is the expected
        // dialog sheet. The custom row uses the light #fdf6e3 from the call below.
        QTest::addColumn<bool>("follows_os");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("system_dark");
        QTest::addColumn<bool>("dialog_dark");
        QTest::newRow("macOS, dark editor, light system") << true << "dark" << false << false;
        QTest::newRow("macOS, light editor, dark system") << true << "light" << true << true;
        QTest::newRow("Windows, dark editor, light system") << false << "dark" << false << true;
        QTest::newRow("Windows, light editor, dark system") << false << "light" << true << false;
        QTest::newRow("Windows, custom light editor") << false << "custom" << true << false;
    }

    void dialog_stylesheet_follows_the_platform_rule()
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        QSKIP("This Qt reports the colour scheme itself; the snapshot is not consulted");
#endif
        QFETCH(bool, follows_os);
        QFETCH(QString, mode);
        QFETCH(bool, system_dark);
        QFETCH(bool, dialog_dark);

        app()._kavrel_os_palette = system_palette(system_dark);
        WindowFixture f;
        Notepad& w = *f.window;
        // The rule is set before the theme is applied, so the dialog sheet is worked out under the
        // rule being tested.
        set_rule(w, &ThemePlatformRules::dialogs_follow_os_appearance, follows_os);
        set_theme(w, mode, QStringLiteral("#fdf6e3"));
        QCOMPARE(NotepadProbe(w).theme()._make_dialog_stylesheet(), make_dialog_stylesheet(dialog_dark));
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    void menu_stylesheet_is_installed_only_where_menus_need_it()
    {
        WindowFixture f;
        Notepad& w = *f.window;

        set_rule(w, &ThemePlatformRules::menus_need_style_sheet, false);
        set_theme(w, QStringLiteral("dark"));
        // With the rule off, even the dark theme installs no application style sheet.
        QCOMPARE(qApp->styleSheet(), QString());

        set_rule(w, &ThemePlatformRules::menus_need_style_sheet, true);
        set_theme(w, QStringLiteral("dark"));
        QCOMPARE(qApp->styleSheet(), menu_stylesheet_for(theme_colors(ResolvedTheme::Dark)));
        // Disabled entries are drawn in the border colour, the theme's mid.
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("QMenu::item:disabled { color: #555759; }")));

        // Custom white on black: the menu sheet gets white, white.darker(110), white.darker(125),
        // black, #0078d4 and white, in that argument order.
        set_theme(w, QStringLiteral("custom"), QStringLiteral("#ffffff"), QStringLiteral("#000000"));
        const QColor white(QStringLiteral("#ffffff"));
        QCOMPARE(qApp->styleSheet(),
                 make_menu_stylesheet(white, white.darker(110), white.darker(125), QColor(Qt::black),
                                      QColor(QStringLiteral("#0078d4")), white));
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    // Qt reports a style sheet it cannot parse only as a warning, which fails the test here.
    void style_sheets_parse_cleanly()
    {
        // failOnWarning turns any warning matching "Could not parse" into a failure of this test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Could not parse")));
        for (const bool dark : {true, false}) {
            QDialog dialog;
            // The layout owns the widgets added to it, and each dialog is destroyed at the end of
            // its loop pass.
            auto* layout = new QVBoxLayout(&dialog);
            layout->addWidget(new QLabel(QStringLiteral("Label")));
            layout->addWidget(new QLineEdit);
            layout->addWidget(new QPlainTextEdit);
            layout->addWidget(new QSpinBox);
            layout->addWidget(new QComboBox);
            layout->addWidget(new QSlider(Qt::Horizontal));
            layout->addWidget(new QScrollBar(Qt::Vertical));
            layout->addWidget(new QGroupBox(QStringLiteral("Group")));
            layout->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
            dialog.setStyleSheet(make_dialog_stylesheet(dark));
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // The line edit's Base must take the input background of dialog_colors, which shows
            // that the sheet was applied to the widget and not only parsed.
            const auto* line_edit = dialog.findChild<QLineEdit*>();
            QCOMPARE(line_edit->palette().color(QPalette::Base).name(),
                     dialog_colors(dark).input_background.name());
        }

        // The menu sheet is checked the same way: a parse warning, if any, comes up when the bar
        // is shown.
        qApp->setStyleSheet(menu_stylesheet_for(theme_colors(ResolvedTheme::Light)));
        QMenuBar bar;
        bar.addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Open"));
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
    }

    // The real Qt boxes of the window's prompts carry the dialog style sheet of the moment.
    void real_prompts_boxes_take_the_dialog_stylesheet()
    {
        QTemporaryDir home;
        const auto prompts = std::make_shared<QtPrompts>();
        // Real QtPrompts open real Qt message boxes, which this test closes from a timer.
        Notepad w(std::nullopt, true, home_environment(home.path(), prompts, std::make_shared<RecordingDesktop>()));
        set_theme(w, QStringLiteral("dark"));

        QString seen;
        // The zero-time timer runs inside information()'s modal loop, which is the only way code
        // can reach the box while the call blocks.
        QTimer::singleShot(0, [&seen] { catch_box_style_sheet(&seen); });
        prompts->information(&w, QStringLiteral("Title"), QStringLiteral("Text"));
        QCOMPARE(seen, make_dialog_stylesheet(true));

        set_theme(w, QStringLiteral("light"));
        QTimer::singleShot(0, [&seen] { catch_box_style_sheet(&seen); });
        // Each call reads the dialog sheet in effect at that moment: dark first, then light after
        // the theme switch.
        prompts->information(&w, QStringLiteral("Title"), QStringLiteral("Text"));
        QCOMPARE(seen, make_dialog_stylesheet(false));
    }
};

int main(int argc, char** argv)
{
    // As in the dialog tests, a KavrelApplication is required for app() and for the snapshot that
    // store_os_palette fills before the tests run.
    KavrelApplication application(argc, argv);
    application.store_os_palette();
    TestNotepadTheme test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_notepad_theme.moc"
