// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/style_sheets.h"

namespace kavrel {

namespace {

QString css(const QColor& color)
{
    // QColor::name(HexRgb) drops alpha and always yields "#rrggbb"; lower-casing makes the text
    // stable, e.g. QColor(53, 116, 240) gives "#3574f0".
    return color.name(QColor::HexRgb).toLower();
}

QColor hex(const char* name)
{
    // The name is parsed by QColor; a name it cannot parse yields an invalid QColor.
    return QColor(QLatin1String(name));
}

// Fills the placeholders {bg}, {text}, ... of a style-sheet template.
QString fill(QString sheet, std::initializer_list<std::pair<const char*, QColor>> colors)
{
    // Every occurrence of each placeholder is replaced. Because the braces are part of the
    // pattern, "{bg}" never matches inside "{sel_bg}". A placeholder with no entry in `colors`
    // stays in the result as literal text. `sheet` is a copy, so the static template is never
    // modified.
    for (const auto& [name, color] : colors)
        sheet.replace(QLatin1Char('{') + QLatin1String(name) + QLatin1Char('}'), css(color));
    return sheet;
}

} // namespace

QString make_menu_stylesheet(const QColor& background, const QColor& hover_background, const QColor& border,
                             const QColor& text, const QColor& selection_background,
                             const QColor& selection_text)
{
    // The template is built once and shared by every call; each call fills a fresh copy. Menu-bar
    // items use {hover} when selected and the selection pair when pressed. Menu items use the
    // selection pair when selected, and disabled entries are drawn in {border}.
    static const QString sheet = QStringLiteral(
        "QMenuBar { background-color: {bg}; color: {text}; border-bottom: 1px solid {border}; }\n"
        "QMenuBar::item { background: transparent; color: {text}; padding: 4px 8px; }\n"
        "QMenuBar::item:selected { background: {hover}; color: {text}; }\n"
        "QMenuBar::item:pressed { background: {sel_bg}; color: {sel_text}; }\n"
        "QMenu { background-color: {bg}; color: {text}; border: 1px solid {border}; }\n"
        "QMenu::item { background: transparent; color: {text}; padding: 4px 24px; }\n"
        "QMenu::item:selected { background: {sel_bg}; color: {sel_text}; }\n"
        "QMenu::item:disabled { color: {border}; }\n"
        "QMenu::separator { height: 1px; background: {border}; margin: 3px 6px; }\n"
        "QMenu::indicator { width: 14px; height: 14px; margin-left: 4px; }\n");
    // These six names cover every placeholder in the menu template; a name left out would appear
    // unreplaced in the sheet.
    return fill(sheet, {{"bg", background},
                        {"hover", hover_background},
                        {"border", border},
                        {"text", text},
                        {"sel_bg", selection_background},
                        {"sel_text", selection_text}});
}

QString menu_stylesheet_for(const ThemeColors& colors)
{
    // Selected entries always get white text, the same colour make_theme_palette gives
    // HighlightedText, so menus and palette-drawn selections match.
    return make_menu_stylesheet(colors.background, colors.button, colors.mid, colors.text, colors.highlight,
                                hex("#ffffff"));
}

DialogColors dialog_colors(bool dark)
{
    // The values fill DialogColors by aggregate initialisation, so their order must follow the
    // struct's field order, from background through scroll_bar_handle. The dark background, text,
    // button and highlight equal those of the dark theme.
    if (dark)
        return {hex("#1e1f22"), hex("#2b2d30"), hex("#26282b"), hex("#2d2f33"), hex("#3a3d42"),
                hex("#555759"), hex("#f1f3f4"), hex("#3574f0"), hex("#ffffff"), hex("#5a5d62")};
    // The light set's background, #f5f5f5, differs from the light theme's white window.
    return {hex("#f5f5f5"), hex("#ffffff"), hex("#ebebeb"), hex("#e0e0e0"), hex("#d0d0d0"),
            hex("#c0c0c0"), hex("#1f1f1f"), hex("#0078d4"), hex("#ffffff"), hex("#a0a0a0")};
}

QString make_dialog_stylesheet(bool dark)
{
    // Every widget is transparent so that the dialog's own background shows through; the
    // widgets that hold input or act as buttons paint their own.
    static const QString sheet = QStringLiteral(
        "QWidget { background: transparent; color: {text}; }\n"
        "QDialog { background: {bg}; color: {text}; }\n"
        "QLabel { color: {text}; background: transparent; }\n"
        "QPushButton { background: {button}; color: {text}; border: 1px solid {border}; border-radius: 4px;"
        " padding: 4px 12px; min-height: 20px; }\n"
        "QPushButton:hover { background: {hover}; }\n"
        "QPushButton:pressed { background: {border}; }\n"
        "QPushButton:flat { background: transparent; border: none; }\n"
        "QPushButton:flat:hover { background: {hover}; }\n"
        "QLineEdit { background: {input}; color: {text}; border: 1px solid {border}; border-radius: 3px;"
        " padding: 2px 4px; }\n"
        "QLineEdit:read-only { background: {alt}; }\n"
        "QTextEdit, QPlainTextEdit { background: {input}; color: {text}; border: 1px solid {border};"
        " border-radius: 3px; }\n"
        "QSpinBox { background: {input}; color: {text}; border: 1px solid {border}; border-radius: 3px;"
        " padding: 1px 20px 1px 3px; }\n"
        "QSpinBox::up-button { subcontrol-origin: border; subcontrol-position: top right; width: 18px;"
        " background: {button}; border-left: 1px solid {border}; border-bottom: 1px solid {border};"
        " border-top-right-radius: 3px; }\n"
        "QSpinBox::down-button { subcontrol-origin: border; subcontrol-position: bottom right; width: 18px;"
        " background: {button}; border-left: 1px solid {border}; border-bottom-right-radius: 3px; }\n"
        "QSpinBox::up-arrow { width: 0px; height: 0px; border-left: 4px solid transparent;"
        " border-right: 4px solid transparent; border-bottom: 5px solid {text}; }\n"
        "QSpinBox::down-arrow { width: 0px; height: 0px; border-left: 4px solid transparent;"
        " border-right: 4px solid transparent; border-top: 5px solid {text}; }\n"
        "QComboBox { background: {button}; color: {text}; border: 1px solid {border}; border-radius: 3px;"
        " padding: 1px 20px 1px 6px; }\n"
        "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 18px;"
        " border-left: 1px solid {border}; }\n"
        "QComboBox::down-arrow { width: 0px; height: 0px; border-left: 4px solid transparent;"
        " border-right: 4px solid transparent; border-top: 5px solid {text}; }\n"
        "QComboBox QAbstractItemView { background: {bg}; color: {text}; selection-background-color: {sel_bg};"
        " selection-color: {sel_text}; border: 1px solid {border}; }\n"
        "QCheckBox { color: {text}; background: transparent; }\n"
        "QRadioButton { color: {text}; background: transparent; }\n"
        "QGroupBox { color: {text}; border: 1px solid {border}; border-radius: 4px; margin-top: 8px;"
        " padding-top: 8px; }\n"
        "QGroupBox::title { color: {text}; subcontrol-origin: margin; left: 8px; }\n"
        "QScrollBar:vertical { background: {alt}; width: 10px; border-radius: 5px; margin: 0px; }\n"
        "QScrollBar::handle:vertical { background: {handle}; border-radius: 5px; min-height: 20px; }\n"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }\n"
        "QSlider::groove:horizontal { background: {border}; height: 4px; border-radius: 2px; }\n"
        "QSlider::handle:horizontal { background: {sel_bg}; width: 14px; height: 14px; border-radius: 7px;"
        " margin: -5px 0px; }\n"
        "QDialogButtonBox QPushButton { min-width: 72px; }\n");
    // Only the dark flag picks colours; a custom theme's colours never reach dialogs.
    const DialogColors c = dialog_colors(dark);
    // The ten entries match the ten DialogColors fields and the ten placeholders of the template.
    return fill(sheet, {{"bg", c.background},
                        {"input", c.input_background},
                        {"alt", c.alternate_background},
                        {"button", c.button},
                        {"hover", c.hover},
                        {"border", c.border},
                        {"text", c.text},
                        {"sel_bg", c.selection_background},
                        {"sel_text", c.selection_text},
                        {"handle", c.scroll_bar_handle}});
}

QString color_preview_style(const QString& color)
{
    // QColor parses the string, and name() writes it back as lower-case "#rrggbb", so "#FFCC00" is
    // emitted as "#ffcc00" with white text from color_sample_text.
    const QColor background(color);
    return QStringLiteral("background-color: %1; color: %2; border: 1px solid #888; padding: 2px;")
        .arg(background.name(), color_sample_text(background).name());
}

} // namespace kavrel
