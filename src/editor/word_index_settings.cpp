// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/word_index_settings.h"

#include "editor/code_editor.h"
#include "settings/preferences.h"
#include "ui/check_marks.h"

#include <QAction>

namespace kavrel {

// Fills every field from a default-constructed Preferences, so until apply_preferences runs the
// fields hold those defaults; nothing is pushed to the editor here.
WordIndexSettings::WordIndexSettings(CodeEditor* editor, QObject* parent)
    : QObject(parent)
    , _editor(editor)
{
    _take_settings(Preferences{});
}

void WordIndexSettings::set_command(QAction* word_index)
{
    // _toggle_word_index_from_status_label reaches the toggle handler only through this action, so
    // it does nothing before set_command has been called.
    _command = word_index;
    connect(_command, &QAction::toggled, this, &WordIndexSettings::_toggle_word_index);
}

void WordIndexSettings::apply_preferences(const Preferences& p)
{
    // Unlike apply_look, this also takes the on/off state, then shows or hides the index and sets
    // the action's check to match.
    _take_settings(p);
    _apply_word_index_preferences();
    _editor->setWordIndexVisible(_word_index_enabled);
    set_checked_quietly(_command, _word_index_enabled);
}

void WordIndexSettings::apply_look(const Preferences& p)
{
    // A look change keeps the current on/off state, so it never shows or hides the index;
    // visibility and the action are left as they are.
    const bool enabled = _word_index_enabled;
    _take_settings(p);
    _word_index_enabled = enabled;
    _apply_word_index_preferences();
}

void WordIndexSettings::_take_settings(const Preferences& p)
{
    // store_preferences writes back exactly the fields copied here, so a new word index setting
    // must be added to both.
    _word_index_enabled = p.word_index_enabled;
    _word_index_adaptive_density = p.word_index_adaptive_density;
    _word_index_backdrop_opacity_dark = p.word_index_backdrop_opacity_dark;
    _word_index_backdrop_opacity_light = p.word_index_backdrop_opacity_light;
    _word_index_text_opacity = p.word_index_text_opacity;
    _word_index_halo_opacity_dark = p.word_index_halo_opacity_dark;
    _word_index_halo_opacity_light = p.word_index_halo_opacity_light;
    _word_index_color = p.word_index_color;
    _word_index_alignment = p.word_index_alignment;
    _word_index_top_margin = p.word_index_top_margin;
}

void WordIndexSettings::store_preferences(Preferences& p) const
{
    p.word_index_enabled = _word_index_enabled;
    p.word_index_adaptive_density = _word_index_adaptive_density;
    p.word_index_backdrop_opacity_dark = _word_index_backdrop_opacity_dark;
    p.word_index_backdrop_opacity_light = _word_index_backdrop_opacity_light;
    p.word_index_text_opacity = _word_index_text_opacity;
    p.word_index_halo_opacity_dark = _word_index_halo_opacity_dark;
    p.word_index_halo_opacity_light = _word_index_halo_opacity_light;
    p.word_index_color = _word_index_color;
    p.word_index_alignment = _word_index_alignment;
    p.word_index_top_margin = _word_index_top_margin;
}

void WordIndexSettings::_apply_word_index_preferences()
{
    // Pushes every look setting to the editor, but not visibility; each caller sets that itself.
    _editor->setWordIndexVisualOpacities(_word_index_backdrop_opacity_dark, _word_index_backdrop_opacity_light,
                                         _word_index_text_opacity, _word_index_halo_opacity_dark,
                                         _word_index_halo_opacity_light);
    _editor->setWordIndexColorName(_word_index_color);
    _editor->setWordIndexAlignmentName(_word_index_alignment);
    _editor->setWordIndexAdaptiveDensity(_word_index_adaptive_density);
    _editor->setWordIndexTopMargin(_word_index_top_margin);
}

void WordIndexSettings::_toggle_word_index(bool checked)
{
    // Emitting preferences_changed after updating the field lets a listener read the new state
    // through store_preferences.
    _word_index_enabled = checked;
    _editor->setWordIndexAdaptiveDensity(_word_index_adaptive_density);
    _editor->setWordIndexVisible(checked);
    Q_EMIT preferences_changed();
}

void WordIndexSettings::_toggle_word_index_from_status_label()
{
    // Toggling the action fires its toggled signal, which runs _toggle_word_index through the
    // connection made in set_command.
    if (_command)
        _command->toggle();
}

} // namespace kavrel
