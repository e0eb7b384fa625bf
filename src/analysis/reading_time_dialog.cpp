// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/reading_time_dialog.h"

#include "settings/preference_schema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kavrel {
namespace {

// A list of the eight speeds, each shown as «150 words per minute» and carrying its number,
// with `current` selected.
QComboBox* speed_list(int current, const QString& name, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    for (int wpm : READING_SPEEDS)
        combo->addItem(QStringLiteral("%1 words per minute").arg(wpm), wpm);
    // findData returns the index of the entry carrying the number `current`, or -1 for a speed not
    // in READING_SPEEDS; the list then keeps the entry QComboBox selects when its first item is
    // added, the first speed.
    const int index = combo->findData(current);
    if (index >= 0)
        combo->setCurrentIndex(index);
    return combo;
}

} // namespace

ReadingTimeDialog::ReadingTimeDialog(bool enabled, int tamil_wpm, int english_wpm, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Reading Time"));
    setModal(true);
    setMinimumWidth(560);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    // The check box is created before the speed rows but only wired to them at the end, once all
    // four widgets that _follow_check_box touches exist.
    _check = new QCheckBox(QStringLiteral("Enable reading time estimate in the status bar"), this);
    _check->setObjectName(QStringLiteral("reading_time_check"));
    _check->setChecked(enabled);
    layout->addWidget(_check);

    auto* tamil_row = new QHBoxLayout();
    _tamil_label = new QLabel(QStringLiteral("Tamil Reading Speed:"), this);
    _tamil_label->setObjectName(QStringLiteral("tamil_speed_label"));
    _tamil_combo = speed_list(tamil_wpm, QStringLiteral("tamil_speed_combo"), this);
    tamil_row->addWidget(_tamil_label);
    tamil_row->addWidget(_tamil_combo);
    layout->addLayout(tamil_row);

    auto* english_row = new QHBoxLayout();
    _english_label = new QLabel(QStringLiteral("English Reading Speed:"), this);
    _english_label->setObjectName(QStringLiteral("english_speed_label"));
    _english_combo = speed_list(english_wpm, QStringLiteral("english_speed_combo"), this);
    english_row->addWidget(_english_label);
    english_row->addWidget(_english_combo);
    layout->addLayout(english_row);

    // The explanation is fixed text; it does not follow the speeds chosen above.
    auto* explanation = new QLabel(
        QStringLiteral("How this is calculated: Each word is classified as Tamil, English, or Other. We then compute "
                       "weighted reading time using T = (W_t / R_t) + (W_e / R_e) + (W_o / R_o), where W = word "
                       "counts and R = reading speeds in words per minute. For Other words, R_o is fixed at 180 wpm. "
                       "This handles mixed Tamil-English text naturally."),
        this);
    explanation->setObjectName(QStringLiteral("reading_time_explanation"));
    explanation->setWordWrap(true);
    explanation->setStyleSheet(QStringLiteral("color: gray;"));
    layout->addWidget(explanation);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // setChecked above ran before this connection, so its toggled signal (if any) reached nobody;
    // the direct call gives the speed rows their first state, e.g. hidden when `enabled` is false.
    connect(_check, &QCheckBox::toggled, this, &ReadingTimeDialog::_follow_check_box);
    _follow_check_box(enabled);
}

bool ReadingTimeDialog::estimate_enabled() const
{
    return _check->isChecked();
}

int ReadingTimeDialog::tamil_wpm() const
{
    // Reads the number speed_list stored with the entry rather than parsing the visible text; an
    // invalid current data (no entry selected) gives 0.
    return _tamil_combo->currentData().toInt();
}

int ReadingTimeDialog::english_wpm() const
{
    return _english_combo->currentData().toInt();
}

// Hides and disables the labels and lists together. The selections are left untouched, so
// unchecking and rechecking brings back the same speeds, and tamil_wpm and english_wpm still
// report them while the rows are hidden.
void ReadingTimeDialog::_follow_check_box(bool checked)
{
    for (QWidget* w : {static_cast<QWidget*>(_tamil_label), static_cast<QWidget*>(_tamil_combo),
                       static_cast<QWidget*>(_english_label), static_cast<QWidget*>(_english_combo)}) {
        w->setVisible(checked);
        w->setEnabled(checked);
    }
}

} // namespace kavrel
