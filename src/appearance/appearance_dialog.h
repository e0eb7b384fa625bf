// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/preferences.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <array>
#include <string_view>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace kavrel {

class Prompts;

// The Appearance dialog: the window's colour mode with its two custom colours, and the look of
// the word index overlay (density, number colour and position, the clear strip at the top, five
// opacities). It changes nothing by itself; after OK the caller takes chosen() and applies it.
// Colours are picked through the Prompts colour chooser, so nothing in it blocks a test.
//
// Child object names, for tests: "color_mode_combo", "background_label",
// "background_choose_button", "background_preview", "background_info", the same four with
// "text_" for the text colour, "theme_reset_button", "density_check", "number_color_combo",
// "number_position_combo", "top_margin_spin", "backdrop_dark_spin", "backdrop_light_spin",
// "text_opacity_spin", "halo_dark_spin", "halo_light_spin", "overlay_reset_button",
// "buttons"; each information button is named after its row's control with "_info" in place
// of the control's kind ("color_mode_info", "density_info", "backdrop_dark_info", ...).
class AppearanceDialog : public QDialog {
    Q_OBJECT

public:
    // The settings keys the dialog edits.
    static constexpr std::array<std::string_view, 12> KEYS{
        "appearance_theme_mode",
        "appearance_custom_bg",
        "appearance_custom_fg",
        "word_index_adaptive_density",
        "word_index_color",
        "word_index_alignment",
        "word_index_top_margin",
        "word_index_backdrop_opacity_dark",
        "word_index_backdrop_opacity_light",
        "word_index_text_opacity",
        "word_index_halo_opacity_dark",
        "word_index_halo_opacity_light",
    };

    // Shows `stored`'s values of KEYS, each corrected by its key's normaliser. `prompts` opens
    // the colour chooser and must outlive the dialog.
    AppearanceDialog(const Preferences& stored, Prompts& prompts, QWidget* parent = nullptr);

    // `base` with the dialog's values of KEYS, corrected; every other field as `base` has it.
    // The custom colours are kept whatever the mode.
    Preferences chosen(Preferences base) const;

    // The working custom colours: "#" and six lower-case hexadecimal digits.
    const QString& background_color() const { return _background; }
    const QString& text_color() const { return _text; }

private:
    // Opens the colour chooser on `*working`; a confirmed colour replaces it and its preview.
    void _choose_color(QString* working, QLabel* preview);
    // The two custom-colour rows are shown only while the mode is "custom".
    void _update_custom_color_visibility();
    // Puts the preset opacities of the chosen number colour into the five spin boxes.
    void _apply_color_preset();
    void _reset_theme();
    void _reset_overlay();
    void _show_theme(const Preferences& p);
    void _show_overlay(const Preferences& p);

    Prompts& _prompts;
    QString _background;
    QString _text;

    QComboBox* _mode = nullptr;
    QLabel* _background_preview = nullptr;
    QLabel* _text_preview = nullptr;
    QList<QWidget*> _custom_color_widgets;
    QCheckBox* _density = nullptr;
    QComboBox* _number_color = nullptr;
    QComboBox* _number_position = nullptr;
    QSpinBox* _top_margin = nullptr;
    QSpinBox* _backdrop_dark = nullptr;
    QSpinBox* _backdrop_light = nullptr;
    QSpinBox* _text_opacity = nullptr;
    QSpinBox* _halo_dark = nullptr;
    QSpinBox* _halo_light = nullptr;
};

} // namespace kavrel
