// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "appearance/theme.h"

#include <QColor>
#include <QString>

namespace kavrel {

// The style sheet of the menu bar and its menus, from six colours. Every colour is written
// as "#" and six lower-case hexadecimal digits.
QString make_menu_stylesheet(const QColor& background, const QColor& hover_background, const QColor& border,
                             const QColor& text, const QColor& selection_background,
                             const QColor& selection_text);

// The menu style sheet that goes with a theme: its background, button colour as hover, mid
// as border (so disabled entries are drawn in it), text, highlight and white selected text.
QString menu_stylesheet_for(const ThemeColors& colors);

// The fixed colours of the dialog style sheet, one set for dark dialogs and one for light.
struct DialogColors {
    QColor background;
    QColor input_background;
    QColor alternate_background;
    QColor button;
    QColor hover;
    QColor border;
    QColor text;
    QColor selection_background;
    QColor selection_text;
    QColor scroll_bar_handle;
};

DialogColors dialog_colors(bool dark);

// The style sheet every dialog of the program sets on itself when it is built.
QString make_dialog_stylesheet(bool dark);

// The style of a colour sample showing `color` ("#" and six hexadecimal digits): that colour
// behind, black or white text by color_sample_text, a 1-pixel #888 border, 2 pixels of padding.
QString color_preview_style(const QString& color);

} // namespace kavrel
