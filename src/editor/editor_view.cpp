// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/editor_view.h"

#include "editor/code_editor.h"
#include "settings/line_spacing.h"
#include "platform/platform_integration.h"
#include "settings/font_pair.h"
#include "settings/preferences.h"
#include "ui/check_marks.h"
#include "ui/prompts.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFontDatabase>

#include <algorithm>

namespace kavrel {
// The preset and the scroll-bar flag start at the defaults of a fresh Preferences, and the command
// pointers stay null until set_commands; apply_preferences later sets the real values.
EditorView::EditorView(CodeEditor* editor, Prompts& prompts, QWidget* dialog_parent)
    : _editor(editor)
    , _prompts(prompts)
    , _dialog_parent(dialog_parent)
    , _line_spacing_preset(Preferences{}.line_spacing_preset)
    , _auto_hide_scrollbar(Preferences{}.auto_hide_scrollbar)
{
}

void EditorView::set_commands(const Commands& commands)
{
    // The pointers are kept so that apply_preferences and the margin and spacing setters can move
    // the check marks later.
    _commands = commands;
    // The handlers keep exactly one mark, so choosing the checked entry again keeps it checked.
    connect(commands.line_spacing, &QActionGroup::triggered, this,
            [this](QAction* action) { _set_line_spacing_preset(action->data().toString()); });
    // Each margin entry's data is its percentage. The setter runs with its default arguments here,
    // so a menu choice is saved and reported.
    connect(commands.margins, &QActionGroup::triggered, this,
            [this](QAction* action) { _set_text_margin_percent(action->data().toInt()); });
    connect(commands.margin_reset, &QAction::triggered, this, [this] { _set_text_margin_percent(0); });
    connect(commands.wrap, &QAction::toggled, this, &EditorView::_toggle_wrap);
    connect(commands.line_numbers, &QAction::toggled, this, &EditorView::_toggle_line_numbers);
    connect(commands.auto_hide_scrollbar, &QAction::toggled, this, &EditorView::_toggle_auto_hide_scrollbar);
    connect(commands.font, &QAction::triggered, this, &EditorView::change_font);
}

// --- Preferences ---------------------------------------------------------------------------

void EditorView::apply_preferences(const Preferences& p)
{
    // Each check mark is set and the editor is told separately. Loading preferences therefore does
    // not rely on the toggled handlers, which would also ask for a save.
    set_checked_quietly(_commands.wrap, p.word_wrap);
    _editor->setWordWrap(p.word_wrap);
    set_checked_quietly(_commands.line_numbers, p.line_numbers_visible);
    _editor->setLineNumbersVisible(p.line_numbers_visible);
    _auto_hide_scrollbar = p.auto_hide_scrollbar;
    set_checked_quietly(_commands.auto_hide_scrollbar, _auto_hide_scrollbar);
    _editor->setAutoHideScrollbar(_auto_hide_scrollbar);

    // Both setters run without saving or status messages, since this is a load and not a choice
    // made by the user.
    _set_text_margin_percent(p.text_margin_percent, false, false);
    _set_line_spacing_preset(p.line_spacing_preset, false, false);

    // A family the system lacks still gives a usable font through Qt's fallback.
    const QString family = p.font_family.isEmpty() ? _platform_default_font_family() : p.font_family;
    _tamil_font_family = p.tamil_font_family;
    // When neither the preference nor the platform names a family, the application's font is the
    // starting point, and its own family name heads the pair list.
    QFont font = family.isEmpty() ? QApplication::font() : QFont(family);
    font.setFamilies(_pair_families(family.isEmpty() ? font.family() : family, _tamil_font_family));
    font.setPointSize(p.font_size);
    // The weight is optional in the preferences; without one, the font keeps the weight it was
    // built with.
    if (p.font_weight)
        font.setWeight(static_cast<QFont::Weight>(*p.font_weight));
    _editor->setFont(font);
}

void EditorView::store_preferences(Preferences& p) const
{
    p.word_wrap = _editor->isWordWrap();
    p.line_numbers_visible = _editor->isLineNumbersVisible();
    p.auto_hide_scrollbar = _auto_hide_scrollbar;
    p.text_margin_percent = _editor->textMarginPercent();
    p.line_spacing_preset = _line_spacing_preset;
    const QFont font = _editor->font();
    // The first family of the list is stored as the Latin family; a font without a list falls back
    // to its single family name.
    const QString latin = font.families().value(0, font.family());
    p.font_family = latin.isEmpty() ? _platform_default_font_family() : latin;
    p.tamil_font_family = _tamil_font_family;
    // A font sized in pixels reports a point size of -1, so the default size is stored instead.
    p.font_size = font.pointSize() > 0 ? font.pointSize() : Preferences{}.font_size;
    p.font_weight = static_cast<int>(font.weight());
}

QString EditorView::_platform_default_font_family()
{
    // The choice depends on the host system, the installed families and the platform shell's own
    // default.
    return default_latin_family(host_os(), QFontDatabase::families(), app_shell_platform().default_font_family());
}

QStringList EditorView::_pair_families(const QString& latin, const QString& tamil_choice)
{
    return font_pair_families(host_os(), latin, tamil_choice, QFontDatabase::families(QFontDatabase::Tamil));
}

// --- Line spacing and margins ----------------------------------------------------------------

void EditorView::_set_line_spacing_preset(const QString& preset, bool save, bool show_status)
{
    // Normalised once here so that the stored preset, the applied percentage and the checked entry
    // all agree on one key.
    _line_spacing_preset = normalize_line_spacing_preset(preset);
    _apply_line_spacing_to_document(line_spacing_percent_for_preset(_line_spacing_preset));
    _update_line_spacing_menu(_line_spacing_preset);
    if (save)
        Q_EMIT preferences_changed();
    if (show_status)
        Q_EMIT status_message(QStringLiteral("Line spacing: %1").arg(line_spacing_preset_label(_line_spacing_preset)),
                              1800);
}

void EditorView::_apply_line_spacing_to_document(double percent)
{
    _editor->setLineSpacingPercent(whole_line_spacing_percent(percent));
}

void EditorView::_update_line_spacing_menu(const QString& preset)
{
    // Normalised again because the menu can also be updated directly with a raw preset.
    const QString key = normalize_line_spacing_preset(preset);
    check_group_entries(_commands.line_spacing, [&key](const QVariant& data) { return data.toString() == key; });
}

void EditorView::_set_text_margin_percent(double percent, bool save, bool show_status)
{
    // Values outside the margin steps become 0 before the editor, the check marks and the message
    // see them, so all three show the same margin.
    const int value = normalize_text_margin_percent(percent);
    _editor->setTextMarginPercent(value);
    check_group_entries(_commands.margins, [value](const QVariant& data) { return data.toInt() == value; });
    if (show_status) {
        Q_EMIT status_message(value == 0 ? QStringLiteral("Margins reset")
                                         : QStringLiteral("Margins set to %1%").arg(value),
                              2000);
    }
    if (save)
        Q_EMIT preferences_changed();
}

// --- Toggles -------------------------------------------------------------------------------

void EditorView::_toggle_wrap(bool checked)
{
    _editor->setWordWrap(checked);
    Q_EMIT preferences_changed();
}

void EditorView::_toggle_line_numbers(bool checked)
{
    _editor->setLineNumbersVisible(checked);
    Q_EMIT preferences_changed();
}

void EditorView::_toggle_auto_hide_scrollbar(bool checked)
{
    _auto_hide_scrollbar = checked;
    _editor->setAutoHideScrollbar(checked);
    Q_EMIT preferences_changed();
}

// --- Font size and the Font dialog -----------------------------------------------------------

void EditorView::_change_font_size(int step)
{
    _apply_font_size_delta(step);
}

void EditorView::_apply_font_size_delta(int steps)
{
    if (steps == 0)
        return;
    QFont font = _editor->font();
    // Example: at 99 points, +3 steps clamp to 100 and are applied. At 100, +1 stays 100, equals
    // the current size, and only the limit message is shown, with no font change or save.
    const int current = font.pointSize() > 0 ? font.pointSize() : Preferences{}.font_size;
    const int wanted = std::clamp(current + steps, MIN_FONT_POINT_SIZE, MAX_FONT_POINT_SIZE);
    if (wanted == current) {
        Q_EMIT status_message(QStringLiteral("Font size limit reached"), 1500);
        return;
    }
    font.setPointSize(wanted);
    _editor->setFont(font);
    // A burst of steps is written once, after the last of them.
    Q_EMIT preferences_changed_deferred();
    Q_EMIT status_message(QStringLiteral("Font size: %1pt").arg(wanted), 1500);
}

void EditorView::change_font()
{
    // A cancelled dialog gives no font and leaves both the font and the Tamil choice as they were.
    const std::optional<QFont> chosen = _prompts.font(_dialog_parent, _editor->font(), QStringLiteral("Choose Font"));
    if (!chosen)
        return;
    // The dialog names the Latin family first and, when the writer chose one, the Tamil family
    // second; an empty second name asks for the automatic match.
    const QStringList chosen_families = chosen->families().isEmpty() ? QStringList{chosen->family()} : chosen->families();
    // Only a second name replaces the Tamil choice; a one-name result keeps the stored choice,
    // which the pairing below then uses.
    if (chosen_families.size() > 1)
        _tamil_font_family = chosen_families.at(1);
    QFont font = *chosen;
    // The family list is rebuilt from the Latin name instead of being taken from the dialog, so
    // the pairing rules apply; size, weight and style still come from the chosen font.
    font.setFamilies(_pair_families(chosen_families.at(0), _tamil_font_family));
    _editor->setFont(font);
    // Unlike a zoom step, a choice made in the dialog is saved at once.
    Q_EMIT preferences_changed();
    Q_EMIT status_message(QStringLiteral("Font: %1 %2pt").arg(chosen_families.at(0)).arg(chosen->pointSize()), 1500);
}

} // namespace kavrel
