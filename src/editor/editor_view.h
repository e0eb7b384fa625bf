// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QWidget;

namespace kavrel {

class CodeEditor;
class Prompts;
struct Preferences;

// How the editor shows the text: line spacing, side margins, word wrap, the gutter, the
// self-hiding scroll bar, the font and its size by keys, wheel and pinch, and the Font dialog.
// Owns the check marks of those commands; the editor widget does the drawing.
class EditorView : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void status_message(const QString& text, int timeout_ms);
    // A change the preferences must be saved for now.
    void preferences_changed();
    // A zoom step: the preferences follow once zooming settles.
    void preferences_changed_deferred();

public:
    static constexpr int MIN_FONT_POINT_SIZE = 6;
    static constexpr int MAX_FONT_POINT_SIZE = 100;

    EditorView(CodeEditor* editor, Prompts& prompts, QWidget* dialog_parent);

    // The commands this area answers. The line-spacing group's actions carry their preset key
    // as data, the margin group's their percentage.
    struct Commands {
        QActionGroup* line_spacing = nullptr;
        QActionGroup* margins = nullptr;
        QAction* margin_reset = nullptr;
        QAction* wrap = nullptr;
        QAction* line_numbers = nullptr;
        QAction* auto_hide_scrollbar = nullptr;
        QAction* font = nullptr;
    };
    void set_commands(const Commands& commands);

    // Wrap, gutter, scroll bar, margins, spacing (without saving or messages), then the font.
    void apply_preferences(const Preferences& preferences);
    void store_preferences(Preferences& preferences) const;

    // --- Line spacing and margins
    // One of the preset keys ("condensed", "single_line", "one_half_lines", "double", "triple").
    const QString& line_spacing_preset() const { return _line_spacing_preset; }
    // Normalises and stores the preset, applies its percentage, sets the Line Spacing check
    // marks, then asks for a save and shows "Line spacing: {name}" when asked to.
    void _set_line_spacing_preset(const QString& preset, bool save = true, bool show_status = true);
    // Whole-number percent kept within 50..300 (no number: 100), handed to the editor.
    void _apply_line_spacing_to_document(double percent);
    // Checks the one Line Spacing entry of the normalised preset and unchecks the others.
    void _update_line_spacing_menu(const QString& preset);
    // 0, 5, 10, 15, 20 or 25 (anything else: 0) to the editor, the Margins check marks, the
    // status message and the preferences.
    void _set_text_margin_percent(double percent, bool save = true, bool show_status = true);

    // --- Editor view toggles; each asks for a save.
    void _toggle_wrap(bool checked);
    void _toggle_line_numbers(bool checked);
    void _toggle_auto_hide_scrollbar(bool checked);

    // --- Font size and the Font dialog
    // One zoom step (+1 or -1) from the keys.
    void _change_font_size(int step);
    // One clamped size change of `steps` points (a font without a point size counts as 12):
    // one font change however many steps, "Font size limit reached" when the size cannot move,
    // a preview refresh requested, the preferences saved once zooming settles.
    void _apply_font_size_delta(int steps);
    void change_font();
    // The family the platform prefers for the editor, or "" for the toolkit's default.
    static QString _platform_default_font_family();
    // The editor's family list for a Latin family and the writer's Tamil choice (empty:
    // automatic), from the families installed here that cover Tamil.
    static QStringList _pair_families(const QString& latin, const QString& tamil_choice);

private:
    CodeEditor* _editor;
    Prompts& _prompts;
    QWidget* _dialog_parent;
    Commands _commands;
    QString _line_spacing_preset;
    bool _auto_hide_scrollbar = false;
    // The writer's Tamil family as stored; empty means the automatic match.
    QString _tamil_font_family;
};

} // namespace kavrel
