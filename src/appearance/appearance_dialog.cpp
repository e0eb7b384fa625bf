// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/appearance_dialog.h"

#include "appearance/style_sheets.h"
#include "settings/preference_schema.h"
#include "settings/preference_table.h"
#include "ui/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolTip>
#include <QVBoxLayout>

namespace kavrel {
namespace {

// Fixed sizes in pixels: the dialog's least width, one width for both reset buttons so they line
// up, the square information button and the colour sample.
constexpr int MIN_DIALOG_WIDTH = 520;
constexpr int RESET_BUTTON_WIDTH = 130;
constexpr int INFO_BUTTON_SIZE = 22;
constexpr int PREVIEW_WIDTH = 78;
// The top-margin spin box accepts 0 up to this many pixels.
constexpr int TOP_MARGIN_MAX = 60;

// Style of both section headings built by heading_row; the opacity heading uses a lighter weight
// of its own.
const char* const HEADING_STYLE = "font-weight: 600; margin-top: 4px;";

const QString CHOOSE_LABEL = QStringLiteral("Choose\u2026");
const QString RESET_LABEL = QStringLiteral("Reset to defaults");

// The hints, shown by each information button and by the control in its row.
const QString MODE_HINT = QStringLiteral(
    "Follow OS adapts automatically to your system Light or Dark mode.\n"
    "Force modes lock the editor regardless of system settings.\n"
    "Custom Colors lets you pick exact background and text colors.");
const QString BACKGROUND_HINT =
    QStringLiteral("The writing area color behind your text. Only applies in Custom Colors mode.");
const QString TEXT_HINT = QStringLiteral("The color of the text you type. Only applies in Custom Colors mode.");
const QString DENSITY_HINT = QStringLiteral(
    "When many words are on screen at once, numbers scale down slightly to avoid crowding.\n"
    "Turn off to keep numbers at a fixed size at all times.");
const QString NUMBER_COLOR_HINT =
    QStringLiteral("Color of the word number labels. Pick one that stands out against your current theme.");
const QString NUMBER_POSITION_HINT = QStringLiteral("Where each number appears relative to its word.");
const QString TOP_MARGIN_HINT =
    QStringLiteral("Leaves this many pixels at the top of the editor uncovered, so the first line stays clean.");

// A button of the dialog's own that never becomes the default one, so Return stays with OK.
QPushButton* plain_button(const QString& text, const QString& name)
{
    // Created without a parent; the layout it is added to gives it one. The object name lets each
    // button be found by that name.
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// Upper-cases only the first character: "orange" becomes "Orange", and an empty name stays empty.
QString capitalised(const QString& name)
{
    return name.left(1).toUpper() + name.mid(1);
}

// The information button of a row: "ⓘ", flat, showing `hint` as its tooltip and, on a click,
// at once below its bottom-left corner.
QPushButton* info_button(const QString& hint, const QString& name)
{
    QPushButton* button = plain_button(QStringLiteral("\u24d8"), name);
    button->setFlat(true);
    button->setFixedSize(INFO_BUTTON_SIZE, INFO_BUTTON_SIZE);
    // Borderless, except for the outline that shows a keyboard user where the focus is.
    button->setStyleSheet(QStringLiteral("QPushButton { color: #0078d4; font-size: 14px; padding: 0; border: none; }"
                                         " QPushButton:focus { border: 1px dotted #0078d4; }"));
    button->setToolTip(hint);
    // Tab reaches it and Space shows the hint; a click leaves the focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    // The button is the connection's context, so the connection ends with it; the tooltip shows at
    // once rather than after the hover delay.
    QObject::connect(button, &QPushButton::clicked, button, [button, hint] {
        QToolTip::showText(button->mapToGlobal(button->rect().bottomLeft()), hint, button);
    });
    return button;
}

QLabel* heading(const QString& text, const char* style)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(QLatin1String(style));
    return label;
}

// A heading with a "Reset to defaults" button at the right.
QHBoxLayout* heading_row(const QString& text, QPushButton* reset)
{
    auto* row = new QHBoxLayout;
    row->addWidget(heading(text, HEADING_STYLE));
    row->addStretch(1);
    // The fixed width makes both sections' reset buttons the same size whatever their text.
    reset->setFixedWidth(RESET_BUTTON_WIDTH);
    row->addWidget(reset);
    return row;
}

QComboBox* combo(const QString& name, const QStringList& labels, const QStringList& values)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    // Labels and values are paired by index and the loop stops at the shorter list; each value is
    // stored as item data, which findData and combo_value read.
    for (qsizetype i = 0; i < labels.size() && i < values.size(); ++i)
        box->addItem(labels[i], values[i]);
    return box;
}

// Shows the entry whose value is `value`, or the entry `fallback` when none has it.
void select_value(QComboBox* box, const QString& value, int fallback)
{
    // findData gives -1 when no entry has the value, and then the fallback index is shown.
    const int index = box->findData(value);
    box->setCurrentIndex(index >= 0 ? index : fallback);
}

QSpinBox* spin_box(const QString& name, int maximum)
{
    auto* box = new QSpinBox;
    box->setObjectName(name);
    // Every spin box starts at 0; only the maximum differs between the margin and the opacities.
    box->setRange(0, maximum);
    return box;
}

QString combo_value(const QComboBox* box)
{
    // An empty combo has no current data and gives an empty string.
    return box->currentData().toString();
}

void show_color(QLabel* preview, const QString& color)
{
    // The sample shows the colour's name in upper case, while the kept value stays as given.
    preview->setText(color.toUpper());
    preview->setStyleSheet(color_preview_style(color));
}

} // namespace

// Builds the theme section, then the overlay section, fills both from stored and only then
// connects the handlers; chosen() reads the result back.
AppearanceDialog::AppearanceDialog(const Preferences& stored, Prompts& prompts, QWidget* parent)
    : QDialog(parent)
    , _prompts(prompts)
{
    setWindowTitle(QStringLiteral("Appearance"));
    setMinimumWidth(MIN_DIALOG_WIDTH);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    column->setContentsMargins(16, 16, 16, 16);

    // Theme.
    QPushButton* theme_reset = plain_button(RESET_LABEL, QStringLiteral("theme_reset_button"));
    column->addLayout(heading_row(QStringLiteral("Theme"), theme_reset));

    auto* theme_grid = new QGridLayout;
    theme_grid->setVerticalSpacing(8);
    // The labels and theme_mode_names() are paired by position, so their orders must match; an
    // unknown stored mode shows entry 0.
    _mode = combo(QStringLiteral("color_mode_combo"),
                  {QStringLiteral("Follow OS"), QStringLiteral("Force Dark"), QStringLiteral("Force Light"),
                   QStringLiteral("Custom Colors")},
                  theme_mode_names());
    _mode->setToolTip(MODE_HINT);
    theme_grid->addWidget(new QLabel(QStringLiteral("Color mode:")), 0, 0);
    theme_grid->addWidget(_mode, 0, 1);
    theme_grid->addWidget(info_button(MODE_HINT, QStringLiteral("color_mode_info")), 0, 2);

    // The two custom-colour rows: label, "Choose…" with the sample beside it, information.
    const auto color_row = [&](int row, const QString& kind, const QString& label_text, const QString& hint,
                               QString* working) {
        auto* label = new QLabel(label_text);
        label->setObjectName(kind + QStringLiteral("_label"));
        QPushButton* choose = plain_button(CHOOSE_LABEL, kind + QStringLiteral("_choose_button"));
        choose->setToolTip(hint);
        auto* preview = new QLabel;
        preview->setObjectName(kind + QStringLiteral("_preview"));
        preview->setFixedWidth(PREVIEW_WIDTH);
        preview->setAlignment(Qt::AlignCenter);
        auto* controls = new QHBoxLayout;
        controls->addWidget(choose);
        controls->addWidget(preview);
        controls->addStretch(1);
        QPushButton* info = info_button(hint, kind + QStringLiteral("_info"));
        theme_grid->addWidget(label, row, 0);
        theme_grid->addLayout(controls, row, 1);
        theme_grid->addWidget(info, row, 2);
        // All four widgets of each colour row go into _custom_color_widgets, which
        // _update_custom_color_visibility shows or hides together.
        _custom_color_widgets << label << choose << preview << info;
        // The row edits the member string passed in (_background or _text), so _choose_color
        // writes the picked colour straight into it.
        connect(choose, &QPushButton::clicked, this, [this, working, preview] { _choose_color(working, preview); });
        return preview;
    };
    _background_preview =
        color_row(1, QStringLiteral("background"), QStringLiteral("Background color:"), BACKGROUND_HINT, &_background);
    _text_preview = color_row(2, QStringLiteral("text"), QStringLiteral("Text color:"), TEXT_HINT, &_text);
    // Column 1 takes the spare width, keeping labels and information buttons at their natural
    // size.
    theme_grid->setColumnStretch(1, 1);
    column->addLayout(theme_grid);

    // A one-pixel line between the theme and overlay sections.
    auto* separator = new QFrame;
    separator->setObjectName(QStringLiteral("separator"));
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background-color: #aaaaaa; border: none;"));
    column->addWidget(separator);

    // Word index overlay.
    QPushButton* overlay_reset = plain_button(RESET_LABEL, QStringLiteral("overlay_reset_button"));
    column->addLayout(heading_row(QStringLiteral("Word Index Overlay"), overlay_reset));

    auto* density_row = new QHBoxLayout;
    _density = new QCheckBox(QStringLiteral("Shrink numbers when many words are visible"));
    _density->setObjectName(QStringLiteral("density_check"));
    _density->setToolTip(DENSITY_HINT);
    density_row->addWidget(_density);
    density_row->addWidget(info_button(DENSITY_HINT, QStringLiteral("density_info")));
    density_row->addStretch(1);
    column->addLayout(density_row);

    auto* overlay_grid = new QGridLayout;
    overlay_grid->setVerticalSpacing(8);
    // The control gets the hint as its tooltip too, and label, control and information button fill
    // columns 0 to 2 of the row.
    const auto control_row = [overlay_grid](int row, const QString& label, QWidget* control, const QString& hint,
                                            const QString& info_name) {
        control->setToolTip(hint);
        overlay_grid->addWidget(new QLabel(label), row, 0);
        overlay_grid->addWidget(control, row, 1);
        overlay_grid->addWidget(info_button(hint, info_name), row, 2);
    };
    // Labels are the colour names with a capital first letter and the values are the names
    // themselves, so both lists have the same length.
    QStringList color_labels;
    for (const QString& name : word_index_color_names())
        color_labels.append(capitalised(name));
    _number_color = combo(QStringLiteral("number_color_combo"), color_labels, word_index_color_names());
    control_row(0, QStringLiteral("Number color:"), _number_color, NUMBER_COLOR_HINT,
                QStringLiteral("number_color_info"));
    // The stored alignment falls back to entry 1, the centred position, when it is not among these
    // values.
    _number_position = combo(QStringLiteral("number_position_combo"),
                             {QStringLiteral("Left of word"), QStringLiteral("Centered above word"),
                              QStringLiteral("Right of word")},
                             word_index_alignment_names());
    control_row(1, QStringLiteral("Number position:"), _number_position, NUMBER_POSITION_HINT,
                QStringLiteral("number_position_info"));
    _top_margin = spin_box(QStringLiteral("top_margin_spin"), TOP_MARGIN_MAX);
    control_row(2, QStringLiteral("Clear space at top (px):"), _top_margin, TOP_MARGIN_HINT,
                QStringLiteral("top_margin_info"));
    overlay_grid->setColumnStretch(1, 1);
    column->addLayout(overlay_grid);

    column->addWidget(heading(QStringLiteral("Opacity fine-tuning  (0 = invisible  \u00b7  255 = fully solid)"),
                              "font-weight: 500; margin-top: 6px;"));
    auto* opacity_grid = new QGridLayout;
    opacity_grid->setVerticalSpacing(8);
    // box points at the member that receives the spin box, so one loop builds all five rows and
    // fills _backdrop_dark and the others.
    struct OpacityRow {
        QSpinBox** box;
        const char* name;
        const char* label;
        const char* hint;
    };
    const OpacityRow opacity_rows[] = {
        {&_backdrop_dark, "backdrop_dark", "Backdrop \u2014 dark background:",
         "A faint semi-transparent wash over the writing area that makes numbers easier to read (dark theme)."},
        {&_backdrop_light, "backdrop_light", "Backdrop \u2014 light background:",
         "Same backdrop wash, for light theme."},
        {&_text_opacity, "text_opacity", "Number text:", "How opaque the word numbers themselves are."},
        {&_halo_dark, "halo_dark", "Glow \u2014 dark background:",
         "A soft contrasting aura around each number so it stays legible against any text beneath it (dark "
         "theme)."},
        {&_halo_light, "halo_light", "Glow \u2014 light background:", "Same glow, for light theme."},
    };
    int row = 0;
    for (const OpacityRow& r : opacity_rows) {
        const QString name = QLatin1String(r.name);
        // Labels and hints contain an em dash written as a universal character name, so they are
        // read as UTF-8.
        const QString hint = QString::fromUtf8(r.hint);
        *r.box = spin_box(name + QStringLiteral("_spin"), 255);
        (*r.box)->setToolTip(hint);
        opacity_grid->addWidget(new QLabel(QString::fromUtf8(r.label)), row, 0);
        opacity_grid->addWidget(*r.box, row, 1);
        opacity_grid->addWidget(info_button(hint, name + QStringLiteral("_info")), row, 2);
        ++row;
    }
    opacity_grid->setColumnStretch(1, 1);
    column->addLayout(opacity_grid);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("buttons"));
    // Return means OK wherever the focus is.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    // The stored values, shown before the handlers are connected so that the stored opacities
    // are not replaced by the stored colour's preset.
    const Preferences shown = corrected_preferences(stored, KEYS);
    _show_theme(shown);
    _show_overlay(shown);

    // The colour mode is what most visits come for.
    _mode->setFocus();
    // Connected only now, so the showing above ran no handlers.
    connect(_mode, &QComboBox::currentIndexChanged, this, &AppearanceDialog::_update_custom_color_visibility);
    // Changing the number colour overwrites all five opacity boxes with that colour's preset,
    // discarding values set by hand.
    connect(_number_color, &QComboBox::currentIndexChanged, this, &AppearanceDialog::_apply_color_preset);
    connect(theme_reset, &QPushButton::clicked, this, &AppearanceDialog::_reset_theme);
    connect(overlay_reset, &QPushButton::clicked, this, &AppearanceDialog::_reset_overlay);
}

void AppearanceDialog::_show_theme(const Preferences& p)
{
    // A stored mode not among the entries shows entry 0, "Follow OS".
    select_value(_mode, p.appearance_theme_mode, 0);
    _background = p.appearance_custom_bg;
    _text = p.appearance_custom_fg;
    show_color(_background_preview, _background);
    show_color(_text_preview, _text);
    // Called directly because the signal is not yet connected at construction, and a reset to the
    // mode already selected emits no index change.
    _update_custom_color_visibility();
}

void AppearanceDialog::_show_overlay(const Preferences& p)
{
    _density->setChecked(p.word_index_adaptive_density);
    select_value(_number_color, p.word_index_color, 0);
    // The position fallback is entry 1, "Centered above word".
    select_value(_number_position, p.word_index_alignment, 1);
    _top_margin->setValue(p.word_index_top_margin);
    _backdrop_dark->setValue(p.word_index_backdrop_opacity_dark);
    _backdrop_light->setValue(p.word_index_backdrop_opacity_light);
    _text_opacity->setValue(p.word_index_text_opacity);
    _halo_dark->setValue(p.word_index_halo_opacity_dark);
    _halo_light->setValue(p.word_index_halo_opacity_light);
}

// Starts from the caller's base so fields the dialog does not show pass through unchanged; every
// shown field is overwritten, then the whole result is corrected.
Preferences AppearanceDialog::chosen(Preferences base) const
{
    base.appearance_theme_mode = combo_value(_mode);
    base.appearance_custom_bg = _background;
    base.appearance_custom_fg = _text;
    base.word_index_adaptive_density = _density->isChecked();
    base.word_index_color = combo_value(_number_color);
    base.word_index_alignment = combo_value(_number_position);
    base.word_index_top_margin = _top_margin->value();
    base.word_index_backdrop_opacity_dark = _backdrop_dark->value();
    base.word_index_backdrop_opacity_light = _backdrop_light->value();
    base.word_index_text_opacity = _text_opacity->value();
    base.word_index_halo_opacity_dark = _halo_dark->value();
    base.word_index_halo_opacity_light = _halo_light->value();
    return corrected_preferences(std::move(base), KEYS);
}

void AppearanceDialog::_choose_color(QString* working, QLabel* preview)
{
    // Nothing changes when the prompt returns no colour or an invalid one.
    const std::optional<QColor> picked = _prompts.color(this, QColor(*working), QStringLiteral("Choose Color"));
    if (!picked || !picked->isValid())
        return;
    *working = picked->name(QColor::HexRgb).toLower();
    show_color(preview, *working);
}

void AppearanceDialog::_update_custom_color_visibility()
{
    // Only the mode whose value is "custom" shows the colour rows; every other mode hides them.
    const bool custom = combo_value(_mode) == QLatin1String("custom");
    for (QWidget* widget : std::as_const(_custom_color_widgets))
        widget->setVisible(custom);
}

void AppearanceDialog::_apply_color_preset()
{
    // The preset is looked up from the selected colour's name wrapped by to_json, and all five
    // opacity boxes take its values.
    const WordIndexVisualPreset preset = word_index_visual_preset_for_color(to_json(combo_value(_number_color)));
    _backdrop_dark->setValue(preset.backdrop_dark);
    _backdrop_light->setValue(preset.backdrop_light);
    _text_opacity->setValue(preset.text);
    _halo_dark->setValue(preset.halo_dark);
    _halo_light->setValue(preset.halo_light);
}

void AppearanceDialog::_reset_theme()
{
    // A default-built Preferences resets the mode and both working colours, and the samples redraw
    // with them.
    _show_theme(Preferences{});
}

void AppearanceDialog::_reset_overlay()
{
    // The preset goes in even when the colour was already the default and did not change.
    const Preferences defaults;
    // Only density, margin, colour and position are set directly; the five opacities come from the
    // default colour's preset below.
    _density->setChecked(defaults.word_index_adaptive_density);
    _top_margin->setValue(defaults.word_index_top_margin);
    // The same fallbacks as when showing stored values: entry 0 for the colour, entry 1 for the
    // position.
    select_value(_number_color, defaults.word_index_color, 0);
    select_value(_number_position, defaults.word_index_alignment, 1);
    _apply_color_preset();
}

} // namespace kavrel
