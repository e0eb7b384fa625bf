// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: the word index overlay's command, its status-bar toggle and its stored look.
#include "app/notepad.h"

#include "editor/code_editor.h"

#include <QAction>

namespace kavrel {

// Pushes every stored look of the overlay into the editor: the backdrop and halo opacities for
// dark and light themes, the text opacity, the colour and alignment names, the adaptive density
// and the top margin.
void Notepad::_apply_word_index_preferences()
{
    editor->setWordIndexVisualOpacities(_word_index_backdrop_opacity_dark, _word_index_backdrop_opacity_light,
                                        _word_index_text_opacity, _word_index_halo_opacity_dark,
                                        _word_index_halo_opacity_light);
    editor->setWordIndexColorName(_word_index_color);
    editor->setWordIndexAlignmentName(_word_index_alignment);
    editor->setWordIndexAdaptiveDensity(_word_index_adaptive_density);
    editor->setWordIndexTopMargin(_word_index_top_margin);
}

void Notepad::_toggle_word_index(bool checked)
{
    _word_index_enabled = checked;
    // The density is handed over again before the visibility changes, so the overlay that appears
    // uses the stored density.
    editor->setWordIndexAdaptiveDensity(_word_index_adaptive_density);
    editor->setWordIndexVisible(checked);
    _save_preferences();
}

void Notepad::_toggle_word_index_from_status_label()
{
    // Toggles through the action so its checked state follows; nothing happens while the action
    // does not exist.
    if (word_index_act)
        word_index_act->toggle();
}

// Fills `spans` through append_word_spans and always reports success.
bool Notepad::editor_extract_word_spans(QStringView text, std::vector<WordSpan>& spans)
{
    append_word_spans(text, spans);
    return true;
}

} // namespace kavrel
