// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: the Appearance dialog, whose OK crosses the theme and the word index overlay.
#include "app/notepad.h"

#include "appearance/appearance_dialog.h"
#include "appearance/theme_controller.h"
#include "editor/code_editor.h"
#include "editor/word_index_settings.h"

namespace kavrel {

void Notepad::_show_appearance_dialog()
{
    AppearanceDialog dialog(_preference_values(), *_prompts, this);
    dialog.setStyleSheet(_theme->_make_dialog_stylesheet());
    if (dialog.exec() != QDialog::Accepted)
        return;

    const Preferences chosen = dialog.chosen(_preference_values());
    // A new palette or style sheet may give widgets another font; the editor keeps its own.
    const QFont font = editor->font();
    _theme->apply_preferences(chosen);
    editor->setFont(font);
    _word_index->apply_look(chosen);
    _save_preferences();
}

} // namespace kavrel
