// SPDX-License-Identifier: GPL-3.0-or-later
// Theme colours, palettes, the dark-mode decision and the menu and dialog style sheets,
// without a window.
#include "appearance/style_sheets.h"
#include "appearance/theme.h"

#include <QMap>
#include <QtTest>

#include <optional>

using namespace kavrel;

namespace {

// Shorthand used by every table below. It turns a colour literal such as "#1e1f22" into a QColor,
// so expected values read as the same hex strings the theme code works with.
QColor c(const char* name)
{
    return QColor(QLatin1String(name));
}

QPalette palette_with_window(const char* window)
{
    // Only the Window role is set, and every other role keeps the default palette's colour. The
    // rows that use this helper therefore differ only in their window colour, so their different
    // expected results rest on Window alone.
    QPalette p;
    p.setColor(QPalette::Window, c(window));
    return p;
}

using Rule = std::pair<QString, QMap<QString, QString>>;

// "selector { name: value; ... }" rules in order, each with its declarations.
QList<Rule> parse_rules(const QString& sheet)
{
    // Assumes flat rules with no braces inside values. For "QMenu { color: #fff; background: #000;
    // }\n" the split on '}' yields the rule text and a trailing "\n". That trailing piece has no
    // '{', so it is dropped. The rule becomes the pair ("QMenu", {color: "#fff", background:
    // "#000"}).
    QList<Rule> rules;
    // SkipEmptyParts drops only empty pieces, not whitespace-only ones. Those are handled by the
    // missing-brace check below.
    for (const QString& block : sheet.split(QLatin1Char('}'), Qt::SkipEmptyParts)) {
        const qsizetype open = block.indexOf(QLatin1Char('{'));
        if (open < 0)
            continue;
        QMap<QString, QString> declarations;
        // Splitting on ';' leaves a blank piece after the last declaration. That piece has no
        // colon and so adds nothing.
        for (const QString& declaration : block.mid(open + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
            // Only the first colon splits name from value, so any colon inside a value is kept.
            // Pieces with no colon (-1) or an empty name (0) are skipped. A property that repeats
            // within one rule keeps its last value, because insert overwrites.
            if (colon > 0)
                declarations.insert(declaration.left(colon).trimmed(), declaration.mid(colon + 1).trimmed());
        }
        // simplified() collapses line breaks and runs of blanks. A selector written over two lines
        // is therefore compared as "QTextEdit, QPlainTextEdit", with one space after the comma.
        rules.append({block.left(open).simplified(), declarations});
    }
    return rules;
}

QStringList selectors(const QList<Rule>& rules)
{
    // Keeps the sheet's order and any duplicate selectors, so the order tests compare the exact
    // rule sequence.
    QStringList out;
    for (const Rule& rule : rules)
        out << rule.first;
    return out;
}

QString declaration(const QList<Rule>& rules, const QString& selector, const QString& property)
{
    // The first rule whose selector matches exactly wins. The two sentinel strings let a failed
    // comparison show whether the rule or only the property was missing.
    for (const Rule& rule : rules) {
        if (rule.first == selector)
            return rule.second.value(property, QStringLiteral("<unset>"));
    }
    return QStringLiteral("<no rule>");
}

// One expected cell of the palette table: a colour role and the colour it must have.
struct RoleColor {
    QPalette::ColorRole role;
    QColor color;
};

const char* role_name(QPalette::ColorRole role)
{
    // Gives the enum key, such as "Window" for QPalette::Window. This makes row names read "dark
    // Window" instead of a number.
    return QMetaEnum::fromType<QPalette::ColorRole>().valueToKey(role);
}

} // namespace

// These types travel through QTest data columns and QFETCH, which store values in QVariant and
// need the types registered.
Q_DECLARE_METATYPE(kavrel::ResolvedTheme)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<QPalette>)

class TestTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lightness_below_128_is_dark_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("dark");
        // All three components are 127, so the lightness is 127 and the colour counts as dark.
        // #808080 gives 128 and is light, which puts the boundary strictly below 128.
        QTest::newRow("#7f7f7f (127)") << c("#7f7f7f") << true;
        QTest::newRow("#808080 (128)") << c("#808080") << false;
        // The mean of the largest and smallest component, not a perceived brightness; the
        // toolkit rounds pure red's 127.5 up.
        QTest::newRow("pure red (128)") << c("#ff0000") << false;
        // Lightness is (254 + 0) / 2 = 127, so this is dark, one step under pure red.
        QTest::newRow("#fe0000 (127)") << c("#fe0000") << true;
        // Largest component 0x24 = 36 and smallest 0x20 = 32 give a lightness of 34, far inside
        // dark.
        QTest::newRow("#202124") << c("#202124") << true;
        QTest::newRow("#ffffff") << c("#ffffff") << false;
    }

    void lightness_below_128_is_dark()
    {
        QFETCH(QColor, color);
        QFETCH(bool, dark);
        QCOMPARE(is_dark_color(color), dark);
    }

    // Every theme role of every theme, checked in all three colour groups.
    void palette_roles_data()
    {
        // Each row pins one role of one theme. The background and text strings are the stored
        // custom colours handed to theme_colors.
        QTest::addColumn<ResolvedTheme>("theme");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QPalette::ColorRole>("role");
        QTest::addColumn<QColor>("expected");

        // Each call adds one row per listed role, named "<name> <role>". All rows from one call
        // share the theme and both custom strings.
        auto rows = [](const char* name, ResolvedTheme theme, const char* bg, const char* fg,
                       const QList<RoleColor>& roles) {
            for (const RoleColor& r : roles) {
                QTest::addRow("%s %s", name, role_name(r.role))
                    << theme << QString::fromLatin1(bg) << QString::fromLatin1(fg) << r.role << r.color;
            }
        };

        // The built-in themes ignore the custom colours.
        rows("dark", ResolvedTheme::Dark, "#ffffff", "#000000",
             {{QPalette::Window, c("#1e1f22")},
              {QPalette::WindowText, c("#f1f3f4")},
              {QPalette::Base, c("#1e1f22")},
              {QPalette::AlternateBase, c("#1e1f22").lighter(118)},
              {QPalette::Text, c("#f1f3f4")},
              {QPalette::BrightText, c("#f1f3f4")},
              {QPalette::PlaceholderText, c("#888888")},
              {QPalette::Button, c("#2d2f33")},
              {QPalette::ButtonText, c("#f1f3f4")},
              {QPalette::Highlight, c("#3574f0")},
              {QPalette::HighlightedText, c("#ffffff")},
              {QPalette::ToolTipBase, c("#3c3f41")},
              {QPalette::ToolTipText, c("#e8eaed")},
              {QPalette::Link, c("#589df6")},
              {QPalette::LinkVisited, c("#589df6").darker(120)},
              {QPalette::Mid, c("#555759")},
              {QPalette::Midlight, c("#4a4c4e")},
              {QPalette::Light, c("#545659")},
              {QPalette::Dark, c("#2b2d2f")},
              {QPalette::Shadow, c("#0d0d0d")}});

        // Light is given a black background and white text, the reverse of its own colours, so any
        // role taken from the custom strings would fail.
        rows("light", ResolvedTheme::Light, "#000000", "#ffffff",
             {{QPalette::Window, c("#ffffff")},
              {QPalette::WindowText, c("#1f1f1f")},
              {QPalette::Base, c("#ffffff")},
              {QPalette::AlternateBase, c("#ffffff").darker(104)},
              {QPalette::Text, c("#1f1f1f")},
              {QPalette::BrightText, c("#1f1f1f")},
              {QPalette::PlaceholderText, c("#888888")},
              {QPalette::Button, c("#e0e0e0")},
              {QPalette::ButtonText, c("#1f1f1f")},
              {QPalette::Highlight, c("#0078d4")},
              {QPalette::HighlightedText, c("#ffffff")},
              {QPalette::ToolTipBase, c("#fffdd0")},
              {QPalette::ToolTipText, c("#1f1f1f")},
              {QPalette::Link, c("#0066cc")},
              {QPalette::LinkVisited, c("#0066cc").darker(120)},
              {QPalette::Mid, c("#a0a0a0")},
              {QPalette::Midlight, c("#d0d0d0")},
              {QPalette::Light, c("#f8f8f8")},
              {QPalette::Dark, c("#989898")},
              {QPalette::Shadow, c("#696969")}});

        // With a light custom background, the rows expect shades made by darker(), plus the light
        // theme's highlight (#0078d4) and link (#0066cc). For example, Button is
        // white.darker(110): 255 / 1.1 ≈ 231.8, which rounds to 232 = 0xe8, matching the literal
        // row "#e8e8e8" below.
        const QColor white = c("#ffffff");
        rows("custom #ffffff/#000000", ResolvedTheme::Custom, "#ffffff", "#000000",
             {{QPalette::Window, white},
              {QPalette::WindowText, c("#000000")},
              {QPalette::Base, white},
              {QPalette::AlternateBase, white.darker(104)},
              {QPalette::Text, c("#000000")},
              {QPalette::BrightText, c("#000000")},
              {QPalette::PlaceholderText, c("#888888")},
              {QPalette::Button, white.darker(110)},
              {QPalette::ButtonText, c("#000000")},
              {QPalette::Highlight, c("#0078d4")},
              {QPalette::HighlightedText, white},
              {QPalette::ToolTipBase, white.darker(108)},
              {QPalette::ToolTipText, c("#000000")},
              {QPalette::Link, c("#0066cc")},
              {QPalette::LinkVisited, c("#0066cc").darker(120)},
              {QPalette::Mid, white.darker(125)},
              {QPalette::Midlight, white.darker(112)},
              {QPalette::Light, white.lighter(110)},
              {QPalette::Dark, white.darker(115)},
              {QPalette::Shadow, white.darker(150)}});
        // A derived shade spelled out, so the table does not only trust QColor's arithmetic.
        rows("custom #ffffff/#000000 literal", ResolvedTheme::Custom, "#ffffff", "#000000",
             {{QPalette::Button, c("#e8e8e8")}});

        // With a dark custom background, every derived shade except Shadow comes from lighter(),
        // and the dark theme's highlight and link colours are used. HighlightedText stays white in
        // both custom cases.
        const QColor night = c("#202124");
        rows("custom #202124/#f1f3f4", ResolvedTheme::Custom, "#202124", "#f1f3f4",
             {{QPalette::Window, night},
              {QPalette::WindowText, c("#f1f3f4")},
              {QPalette::Base, night},
              {QPalette::AlternateBase, night.lighter(118)},
              {QPalette::Text, c("#f1f3f4")},
              {QPalette::BrightText, c("#f1f3f4")},
              {QPalette::PlaceholderText, c("#888888")},
              {QPalette::Button, night.lighter(130)},
              {QPalette::ButtonText, c("#f1f3f4")},
              {QPalette::Highlight, c("#3574f0")},
              {QPalette::HighlightedText, white},
              {QPalette::ToolTipBase, night.lighter(140)},
              {QPalette::ToolTipText, c("#f1f3f4")},
              {QPalette::Link, c("#589df6")},
              {QPalette::LinkVisited, c("#589df6").darker(120)},
              {QPalette::Mid, night.lighter(160)},
              {QPalette::Midlight, night.lighter(145)},
              {QPalette::Light, night.lighter(155)},
              {QPalette::Dark, night.lighter(120)},
              {QPalette::Shadow, night.darker(180)}});

        // Stored colours of the wrong form fall back to the defaults #202124 and #f1f3f4.
        rows("custom malformed", ResolvedTheme::Custom, "blue", "#12345",
             {{QPalette::Window, night},
              {QPalette::Text, c("#f1f3f4")},
              {QPalette::Button, night.lighter(130)},
              {QPalette::Highlight, c("#3574f0")}});
        // Surrounding blanks and upper-case hex are accepted, and the result compares as
        // lower-case "#fdf6e3". Its lightness, (253 + 227) / 2 = 240, is light, so the rows expect
        // darker() shades and the light highlight.
        rows("custom upper case, blanks", ResolvedTheme::Custom, " #FDF6E3 ", "#333333",
             {{QPalette::Window, c("#fdf6e3")},
              {QPalette::Button, c("#fdf6e3").darker(110)},
              {QPalette::Highlight, c("#0078d4")}});
    }

    void palette_roles()
    {
        QFETCH(ResolvedTheme, theme);
        QFETCH(QString, background);
        QFETCH(QString, text);
        QFETCH(QPalette::ColorRole, role);
        QFETCH(QColor, expected);

        // A default QPalette is passed as the base palette. All three groups are compared, so the
        // disabled and inactive groups must carry the same colours as the active one. Comparing
        // name() checks only "#rrggbb", ignoring alpha and colour spec.
        const QPalette palette = make_theme_palette(theme_colors(theme, background, text), QPalette());
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(palette.color(group, role).name(), expected.name());
    }

    void theme_mode_resolution_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("os_dark");
        QTest::addColumn<ResolvedTheme>("resolved");
        // Only follow_os consults the system flag. The explicit modes below ignore it, as the rows
        // with an opposing system show.
        QTest::newRow("follow_os, dark system") << "follow_os" << true << ResolvedTheme::Dark;
        QTest::newRow("follow_os, light system") << "follow_os" << false << ResolvedTheme::Light;
        QTest::newRow("dark, light system") << "dark" << false << ResolvedTheme::Dark;
        QTest::newRow("light, dark system") << "light" << true << ResolvedTheme::Light;
        QTest::newRow("custom") << "custom" << true << ResolvedTheme::Custom;
        // Blanks and case are normalised before the mode is matched.
        QTest::newRow(" Dark (normalised)") << " Dark " << false << ResolvedTheme::Dark;
        // An unknown mode and an empty one both behave like follow_os, so their results follow the
        // system flag.
        QTest::newRow("unknown is follow_os") << "sepia" << true << ResolvedTheme::Dark;
        QTest::newRow("empty is follow_os") << "" << false << ResolvedTheme::Light;
    }

    void theme_mode_resolution()
    {
        QFETCH(QString, mode);
        QFETCH(bool, os_dark);
        QFETCH(ResolvedTheme, resolved);
        QCOMPARE(resolve_theme_mode(mode, os_dark), resolved);
    }

    void dark_mode_decision_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("custom_background");
        QTest::addColumn<bool>("os_dark");
        QTest::addColumn<bool>("dark");
        // Explicit dark and light ignore both the custom background and the system flag.
        QTest::newRow("dark") << "dark" << "#ffffff" << false << true;
        QTest::newRow("light") << "light" << "#000000" << true << false;
        // In custom mode the system flag is ignored and the background's lightness decides.
        // #ffffff is light even on a dark system.
        QTest::newRow("custom #ffffff") << "custom" << "#ffffff" << true << false;
        QTest::newRow("custom #202124") << "custom" << "#202124" << false << true;
        // "white" is a colour name QColor itself accepts, yet the row expects dark. Only the hex
        // form counts as a valid stored background, and anything else falls back to #202124.
        QTest::newRow("custom malformed uses #202124") << "custom" << "white" << false << true;
        // Lightness 128 sits on the light side of the same boundary as is_dark_color.
        QTest::newRow("custom #808080 is light") << "custom" << "#808080" << true << false;
        QTest::newRow("follow_os, dark system") << "follow_os" << "#ffffff" << true << true;
        QTest::newRow("follow_os, light system") << "follow_os" << "#000000" << false << false;
        QTest::newRow("unknown mode follows the system") << "auto" << "#000000" << true << true;
    }

    void dark_mode_decision()
    {
        QFETCH(QString, mode);
        QFETCH(QString, custom_background);
        QFETCH(bool, os_dark);
        QFETCH(bool, dark);
        QCOMPARE(theme_mode_is_dark(mode, custom_background, os_dark), dark);
    }

    // The toolkit's scheme first, then the start-up snapshot, then the current palette.
    void os_query_order_data()
    {
        // The three sources are passed in explicitly, so the order can be tested without a running
        // platform.
        QTest::addColumn<std::optional<bool>>("scheme");
        QTest::addColumn<std::optional<QPalette>>("snapshot");
        QTest::addColumn<QPalette>("current");
        QTest::addColumn<bool>("dark");
        // #1e1f22 has lightness (34 + 30) / 2 = 32 and #f0f0f0 has 240, so each palette clearly
        // falls on one side.
        const QPalette dark = palette_with_window("#1e1f22");
        const QPalette light = palette_with_window("#f0f0f0");
        // An empty optional stands for a source with no answer, which hands the decision to the
        // next source in the order.
        const std::optional<bool> no_scheme;
        const std::optional<QPalette> no_snapshot;
        // Every row sets the lower-priority sources to disagree with the expected answer, so a
        // wrong order fails at least one row.
        QTest::newRow("scheme dark beats light palettes") << std::optional(true) << std::optional(light) << light << true;
        QTest::newRow("scheme light beats dark palettes") << std::optional(false) << std::optional(dark) << dark << false;
        QTest::newRow("snapshot dark beats a light current") << no_scheme << std::optional(dark) << light << true;
        QTest::newRow("snapshot light beats a dark current") << no_scheme << std::optional(light) << dark << false;
        QTest::newRow("current dark") << no_scheme << no_snapshot << dark << true;
        QTest::newRow("current light") << no_scheme << no_snapshot << light << false;
    }

    void os_query_order()
    {
        QFETCH(std::optional<bool>, scheme);
        QFETCH(std::optional<QPalette>, snapshot);
        QFETCH(QPalette, current);
        QFETCH(bool, dark);
        QCOMPARE(os_appearance_is_dark(scheme, snapshot, current), dark);
    }

    // macOS dialogs follow the system; elsewhere they follow the installed palette.
    void dialog_darkness_data()
    {
        // In each row the editor palette and the system disagree. The expected result therefore
        // shows which one decided.
        QTest::addColumn<bool>("follows_os");
        QTest::addColumn<bool>("os_dark");
        QTest::addColumn<QString>("installed_window");
        QTest::addColumn<bool>("dark");
        // When following the system, the installed dark window is ignored and the light system
        // wins.
        QTest::newRow("following the system: dark editor, light system") << true << false << "#1e1f22" << false;
        QTest::newRow("following the system: light editor, dark system") << true << true << "#ffffff" << true;
        // When following the palette, the installed dark window wins over a light system.
        QTest::newRow("following the palette: dark editor, light system") << false << false << "#1e1f22" << true;
        QTest::newRow("following the palette: light editor, dark system") << false << true << "#ffffff" << false;
    }

    void dialog_darkness()
    {
        QFETCH(bool, follows_os);
        QFETCH(bool, os_dark);
        QFETCH(QString, installed_window);
        QFETCH(bool, dark);
        // The temporary byte array lives until the end of the whole expression, which is long
        // enough for palette_with_window to read it.
        QCOMPARE(dialog_is_dark(follows_os, os_dark, palette_with_window(installed_window.toLatin1().constData())),
                 dark);
    }

    void dialog_stylesheet_rules_in_order()
    {
        // In Qt style sheets, later rules override earlier ones of equal specificity, so order is
        // part of the contract. The same sequence is expected for dark and light, and only the
        // values differ.
        const QStringList expected{
            "QWidget", "QDialog", "QLabel", "QPushButton", "QPushButton:hover", "QPushButton:pressed",
            "QPushButton:flat", "QPushButton:flat:hover", "QLineEdit", "QLineEdit:read-only",
            "QTextEdit, QPlainTextEdit", "QSpinBox", "QSpinBox::up-button", "QSpinBox::down-button",
            "QSpinBox::up-arrow", "QSpinBox::down-arrow", "QComboBox", "QComboBox::drop-down",
            "QComboBox::down-arrow", "QComboBox QAbstractItemView", "QCheckBox", "QRadioButton", "QGroupBox",
            "QGroupBox::title", "QScrollBar:vertical", "QScrollBar::handle:vertical",
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical", "QSlider::groove:horizontal",
            "QSlider::handle:horizontal", "QDialogButtonBox QPushButton"};
        for (const bool dark : {true, false})
            QCOMPARE(selectors(parse_rules(make_dialog_stylesheet(dark))), expected);
    }

    void dialog_stylesheet_colours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("dark_value");
        QTest::addColumn<QString>("light_value");
        // Each call adds a dark row and a light row with the same pair of values. The test then
        // picks the value matching the row's mode.
        auto row = [](const char* selector, const char* property, const char* dark_value, const char* light_value) {
            for (const bool dark : {true, false})
                QTest::addRow("%s %s { %s }", dark ? "dark" : "light", selector, property)
                    << dark << selector << property << dark_value << light_value;
        };
        // Text and title colours match the palette's text colours, #f1f3f4 for dark and #1f1f1f
        // for light.
        row("QWidget", "color", "#f1f3f4", "#1f1f1f");
        // Widgets stay transparent, so the QDialog background shows through.
        row("QWidget", "background", "transparent", "transparent");
        row("QDialog", "background", "#1e1f22", "#f5f5f5");
        row("QLineEdit", "background", "#2b2d30", "#ffffff");
        row("QLineEdit:read-only", "background", "#26282b", "#ebebeb");
        row("QTextEdit, QPlainTextEdit", "background", "#2b2d30", "#ffffff");
        row("QPushButton", "background", "#2d2f33", "#e0e0e0");
        // Values are compared as whole trimmed strings, so the width, style and colour must appear
        // in exactly this spacing.
        row("QPushButton", "border", "1px solid #555759", "1px solid #c0c0c0");
        row("QPushButton:hover", "background", "#3a3d42", "#d0d0d0");
        row("QPushButton:pressed", "background", "#555759", "#c0c0c0");
        row("QSpinBox::up-arrow", "border-bottom", "5px solid #f1f3f4", "5px solid #1f1f1f");
        row("QComboBox::down-arrow", "border-top", "5px solid #f1f3f4", "5px solid #1f1f1f");
        // The item-view selection uses the theme highlights, #3574f0 and #0078d4, that the palette
        // table also expects.
        row("QComboBox QAbstractItemView", "selection-background-color", "#3574f0", "#0078d4");
        row("QComboBox QAbstractItemView", "selection-color", "#ffffff", "#ffffff");
        row("QScrollBar:vertical", "background", "#26282b", "#ebebeb");
        row("QScrollBar::handle:vertical", "background", "#5a5d62", "#a0a0a0");
        row("QSlider::groove:horizontal", "background", "#555759", "#c0c0c0");
        row("QSlider::handle:horizontal", "background", "#3574f0", "#0078d4");
        row("QGroupBox::title", "color", "#f1f3f4", "#1f1f1f");
    }

    void dialog_stylesheet_colours()
    {
        QFETCH(bool, dark);
        QFETCH(QString, selector);
        QFETCH(QString, property);
        QFETCH(QString, dark_value);
        QFETCH(QString, light_value);
        // The selector must match a rule exactly after whitespace is simplified, or the result is
        // the "<no rule>" sentinel.
        QCOMPARE(declaration(parse_rules(make_dialog_stylesheet(dark)), selector, property),
                 dark ? dark_value : light_value);
    }

    void menu_stylesheet_rules_in_order()
    {
        // Only the dark theme's rule order is checked here.
        const QStringList expected{"QMenuBar", "QMenuBar::item", "QMenuBar::item:selected", "QMenuBar::item:pressed",
                                   "QMenu", "QMenu::item", "QMenu::item:selected", "QMenu::item:disabled",
                                   "QMenu::separator", "QMenu::indicator"};
        QCOMPARE(selectors(parse_rules(menu_stylesheet_for(theme_colors(ResolvedTheme::Dark)))), expected);
    }

    // The theme's menu sheet: background, button as hover, mid as border and disabled text,
    // highlight with white text for the selected entry.
    void menu_stylesheet_colours_data()
    {
        QTest::addColumn<ResolvedTheme>("theme");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("value");
        auto row = [](const char* name, ResolvedTheme theme, const char* selector, const char* property,
                      const char* value) {
            QTest::addRow("%s %s { %s }", name, selector, property) << theme << selector << property << value;
        };
        // The dark values repeat the dark palette: Window #1e1f22 as the bar background and Mid
        // #555759 as its border.
        row("dark", ResolvedTheme::Dark, "QMenuBar", "background-color", "#1e1f22");
        row("dark", ResolvedTheme::Dark, "QMenuBar", "border-bottom", "1px solid #555759");
        // Hover on a bar item uses the theme's Button colour (#2d2f33 dark, #e0e0e0 light).
        // Pressed and selected menu entries use the highlight instead.
        row("dark", ResolvedTheme::Dark, "QMenuBar::item:selected", "background", "#2d2f33");
        row("dark", ResolvedTheme::Dark, "QMenuBar::item:pressed", "background", "#3574f0");
        row("dark", ResolvedTheme::Dark, "QMenuBar::item:pressed", "color", "#ffffff");
        row("dark", ResolvedTheme::Dark, "QMenu", "color", "#f1f3f4");
        row("dark", ResolvedTheme::Dark, "QMenu::item:selected", "background", "#3574f0");
        // Disabled entries and separators use Mid, so they share the border colour.
        row("dark", ResolvedTheme::Dark, "QMenu::item:disabled", "color", "#555759");
        row("dark", ResolvedTheme::Dark, "QMenu::separator", "background", "#555759");
        // The light rows check the same mapping with the light palette: Window #ffffff, Mid
        // #a0a0a0 and Highlight #0078d4.
        row("light", ResolvedTheme::Light, "QMenu", "background-color", "#ffffff");
        row("light", ResolvedTheme::Light, "QMenu::item:disabled", "color", "#a0a0a0");
        row("light", ResolvedTheme::Light, "QMenu::item:selected", "background", "#0078d4");
        row("light", ResolvedTheme::Light, "QMenuBar::item:selected", "background", "#e0e0e0");
    }

    void menu_stylesheet_colours()
    {
        QFETCH(ResolvedTheme, theme);
        QFETCH(QString, selector);
        QFETCH(QString, property);
        QFETCH(QString, value);
        // theme_colors is called here with the theme alone, so only the built-in colours matter.
        QCOMPARE(declaration(parse_rules(menu_stylesheet_for(theme_colors(theme))), selector, property), value);
    }

    void menu_stylesheet_writes_lower_case_hex()
    {
        // Each of the six colours is distinct, so each declaration below identifies which argument
        // fed it. The upper-case 0xAB/0xCD/0xEF must come out lower case, and 0x0A/0x0B/0x0C shows
        // that single-digit components keep their leading zero.
        const QString sheet = make_menu_stylesheet(QColor(0xAB, 0xCD, 0xEF), Qt::red, Qt::green, Qt::blue,
                                                   QColor(0x0A, 0x0B, 0x0C), Qt::white);
        const QList<Rule> rules = parse_rules(sheet);
        QCOMPARE(declaration(rules, "QMenu", "background-color"), QStringLiteral("#abcdef"));
        // The second argument fills the bar item's hover background, and the named Qt::red is
        // written as "#ff0000".
        QCOMPARE(declaration(rules, "QMenuBar::item:selected", "background"), QStringLiteral("#ff0000"));
        QCOMPARE(declaration(rules, "QMenu::item:disabled", "color"), QStringLiteral("#00ff00"));
        QCOMPARE(declaration(rules, "QMenu", "color"), QStringLiteral("#0000ff"));
        // The fifth and sixth arguments style the selected menu entry: its background and its
        // text.
        QCOMPARE(declaration(rules, "QMenu::item:selected", "background"), QStringLiteral("#0a0b0c"));
        QCOMPARE(declaration(rules, "QMenu::item:selected", "color"), QStringLiteral("#ffffff"));
    }
};

// Runs the slots under a QCoreApplication rather than a GUI application, so no window or display
// is used. The moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestTheme)
#include "test_theme.moc"
