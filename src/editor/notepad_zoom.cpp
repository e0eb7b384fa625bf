// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: font size by keys and the Font dialog.
#include "app/notepad.h"

#include "editor/code_editor.h"
#include "ui/prompts.h"

#include <QStatusBar>
#include <QTimer>
#include <algorithm>

namespace kavrel {

void Notepad::_change_font_size(int step)
{
    // Key steps and the editor callbacks share the one path in _apply_font_size_delta.
    _apply_font_size_delta(step);
}

void Notepad::_apply_font_size_delta(int steps)
{
    // A zero step changes nothing and shows no status.
    if (steps == 0)
        return;
    QFont font = editor->font();
    // A font sized in pixels reports no point size (-1), so it is treated as 12pt: one step up
    // then gives 13pt.
    const int current = font.pointSize() > 0 ? font.pointSize() : 12;
    const int wanted = std::clamp(current + steps, MIN_FONT_POINT_SIZE, MAX_FONT_POINT_SIZE);
    // The clamp returns the current size at either bound, e.g. a step up from MAX_FONT_POINT_SIZE;
    // the font is left as it is and the save timer is not started.
    if (wanted == current) {
        _show_status(QStringLiteral("Font size limit reached"), 1500);
        return;
    }
    font.setPointSize(wanted);
    editor->setFont(font);
    // A burst of steps is written once, 400 ms after the last of them.
    _font_size_save_timer->start();
    _show_status(QStringLiteral("Font size: %1pt").arg(wanted), 1500);
}

void Notepad::change_font()
{
    // A cancelled dialog gives no font, and nothing changes.
    const std::optional<QFont> chosen = prompts().font(this, editor->font(), QStringLiteral("Choose Font"));
    if (!chosen)
        return;
    editor->setFont(*chosen);
    // A font chosen in the dialog is saved at once, unlike key steps, which wait for the save
    // timer.
    _save_preferences();
    _show_status(QStringLiteral("Font: %1 %2pt").arg(chosen->family()).arg(chosen->pointSize()), 1500);
}

// Always reports that the step was handled, even at a size limit.
bool Notepad::editor_change_font_size(int step)
{
    _change_font_size(step);
    return true;
}

// Always reports that the change was handled, even for 0 steps or a size limit.
bool Notepad::editor_apply_font_size_delta(int steps)
{
    _apply_font_size_delta(steps);
    return true;
}

} // namespace kavrel
