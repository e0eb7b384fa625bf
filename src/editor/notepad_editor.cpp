// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: the editor view's commands (line spacing, side margins, wrap, gutter, scroll bar).
#include "app/notepad.h"

#include "editor/code_editor.h"
#include "editor/line_spacing.h"

#include <QAction>

#include <array>

namespace kavrel {

namespace {

// The Line Spacing entries by preset key, and the Margins entries by percentage; the command
// table gives every action its field name as object name.
struct PresetAction {
    // The key compared with the normalised preset in _update_line_spacing_menu.
    const char* preset;
    // The action's object name, looked up through _command.
    const char* action;
};
constexpr std::array<PresetAction, 5> LINE_SPACING_ACTIONS{{
    {"condensed", "line_spacing_condensed_act"},
    {"single_line", "line_spacing_single_act"},
    {"one_half_lines", "line_spacing_one_half_act"},
    {"double", "line_spacing_double_act"},
    {"triple", "line_spacing_triple_act"},
}};

struct MarginAction {
    // Compared with the normalised margin percentage; a value matching no entry, such as 0, leaves
    // every margin action unchecked.
    int percent;
    const char* action;
};
constexpr std::array<MarginAction, 5> MARGIN_ACTIONS{{
    {5, "margin_5_act"},
    {10, "margin_10_act"},
    {15, "margin_15_act"},
    {20, "margin_20_act"},
    {25, "margin_25_act"},
}};

} // namespace

void Notepad::_set_line_spacing_preset(const QString& preset, bool save, bool show_status)
{
    // The preset is normalised before it is stored, so the field, the menu and the status text all
    // use the same key whatever the caller passed.
    _line_spacing_preset = normalize_line_spacing_preset(preset);
    // The preset's percentage is rounded to whole percent by whole_line_spacing_percent before the
    // editor receives it.
    _apply_line_spacing_to_document(line_spacing_percent_for_preset(_line_spacing_preset));
    _update_line_spacing_menu(_line_spacing_preset);
    if (save)
        _save_preferences();
    if (show_status)
        _show_status(QStringLiteral("Line spacing: %1").arg(line_spacing_preset_label(_line_spacing_preset)), 1800);
}

void Notepad::_apply_line_spacing_to_document(double percent)
{
    editor->setLineSpacingPercent(whole_line_spacing_percent(percent));
}

void Notepad::_update_line_spacing_menu(const QString& preset)
{
    // Normalised again so the menu can be synced from a raw key by any caller, not only from
    // _set_line_spacing_preset.
    const QString key = normalize_line_spacing_preset(preset);
    // Each action is checked only when its key equals the normalised preset; every other one is
    // unchecked.
    for (const PresetAction& entry : LINE_SPACING_ACTIONS)
        _sync_action_checked(_command(entry.action), key == QLatin1String(entry.preset));
}

void Notepad::_set_text_margin_percent(double percent, bool save, bool show_status)
{
    // The editor, the menu and the status text all receive the normalised value, not the raw
    // argument.
    const int value = normalize_text_margin_percent(percent);
    editor->setTextMarginPercent(value);
    for (const MarginAction& entry : MARGIN_ACTIONS)
        _sync_action_checked(_command(entry.action), entry.percent == value);
    if (show_status) {
        // 0 reports "Margins reset"; 15 reports "Margins set to 15%".
        _show_status(value == 0 ? QStringLiteral("Margins reset") : QStringLiteral("Margins set to %1%").arg(value),
                     2000);
    }
    // Unlike the line spacing, the margin is saved after the status is shown; both steps run only
    // when their flags ask.
    if (save)
        _save_preferences();
}

// The View and Format toggles; each writes the preferences.
void Notepad::_toggle_wrap(bool checked)
{
    // Each toggle changes the editor first and then writes the preferences at once.
    editor->setWordWrap(checked);
    _save_preferences();
}

void Notepad::_toggle_line_numbers(bool checked)
{
    editor->setLineNumbersVisible(checked);
    _save_preferences();
}

void Notepad::_toggle_auto_hide_scrollbar(bool checked)
{
    // The flag is kept on the Notepad as well as handed to the editor.
    _auto_hide_scrollbar = checked;
    editor->setAutoHideScrollbar(checked);
    _save_preferences();
}

} // namespace kavrel
