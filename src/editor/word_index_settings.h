// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QAction;

namespace kavrel {

class CodeEditor;
struct Preferences;

// The word index overlay's wish and look: whether it is shown (the Word Index Overlay command
// and a click on the word counter), its colour, alignment, five opacities, label density and
// top margin. Pushes them to the editor, which draws the overlay.
class WordIndexSettings : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void preferences_changed();

public:
    explicit WordIndexSettings(CodeEditor* editor, QObject* parent = nullptr);

    // The Word Index Overlay command.
    void set_command(QAction* word_index);

    // Stores the overlay's settings, pushes them to the editor, shows or hides the overlay and
    // sets the command's mark.
    void apply_preferences(const Preferences& preferences);
    void store_preferences(Preferences& preferences) const;
    // Stores the overlay's look from `preferences` (not whether it is shown) and pushes it to
    // the editor: what the Appearance dialog's OK does.
    void apply_look(const Preferences& preferences);

    // Pushes the stored overlay look to the editor: the five opacities, the colour, the
    // alignment, the adaptive-density flag, then the top margin.
    void _apply_word_index_preferences();
    // The command's handler: stores the wish, shows or hides the overlay, asks for a save.
    void _toggle_word_index(bool checked);
    // A click on the word counter flips the command, which runs _toggle_word_index.
    void _toggle_word_index_from_status_label();

    bool enabled() const { return _word_index_enabled; }

private:
    // Stores the overlay's settings from `preferences` and nothing more.
    void _take_settings(const Preferences& preferences);

    CodeEditor* _editor;
    QAction* _command = nullptr;

    bool _word_index_enabled;
    bool _word_index_adaptive_density;
    int _word_index_backdrop_opacity_dark;
    int _word_index_backdrop_opacity_light;
    int _word_index_text_opacity;
    int _word_index_halo_opacity_dark;
    int _word_index_halo_opacity_light;
    QString _word_index_color;
    QString _word_index_alignment;
    int _word_index_top_margin;
};

} // namespace kavrel
