// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;

namespace kavrel {

// The Reading Time dialog: switches the status bar's reading-time estimate on or off and picks
// the Tamil and English reading speeds. The two speed rows are shown and usable only while the
// estimate is switched on. The dialog changes nothing by itself; the caller reads the choices
// after OK.
//
// Child object names, for tests: "reading_time_check", "tamil_speed_label", "tamil_speed_combo",
// "english_speed_label", "english_speed_combo", "reading_time_explanation", "buttons".
class ReadingTimeDialog : public QDialog {
    Q_OBJECT

public:
    // `tamil_wpm` and `english_wpm` are normalised speeds (one of READING_SPEEDS).
    ReadingTimeDialog(bool enabled, int tamil_wpm, int english_wpm, QWidget* parent = nullptr);

    bool estimate_enabled() const;
    // The number carried by the selected entry of each list.
    int tamil_wpm() const;
    int english_wpm() const;

private:
    void _follow_check_box(bool checked);

    QCheckBox* _check = nullptr;
    QLabel* _tamil_label = nullptr;
    QComboBox* _tamil_combo = nullptr;
    QLabel* _english_label = nullptr;
    QComboBox* _english_combo = nullptr;
};

} // namespace kavrel
