// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

namespace kavrel {

class Desktop;
class PreferencesStore;
class Prompts;

// What the Debug Info dialog shows, gathered by the window when it opens.
struct DebugInfoContent {
    QString report;                  // the plain-text report (debug_report)
    QString settings_path;           // the active settings file
    QString log_path;                // today's autosave log
    QString format_description;      // the open document's format in words
    QStringList pending_conversions; // what a save would change about the file
    QStringList problems;            // the settings store's problems (settings_problems)
    bool dark_caution = false;       // the caution's dark style (caution_is_dark)
    QString style_sheet;             // the dialog style sheet of the theme
};

// "Debug Info": the report in a read-only box, the settings file's and today's autosave log's
// rows (path, copy, open, whether the file exists when the dialog was built), the reset button
// on the settings row, the document format, the store's problems and Close. Modal, deleted when
// closed; nothing is rebuilt after a reset.
//
// One extra section (a platform's own, such as its file associations) can be added with
// add_section(): it goes after the problems label and before the Close button.
class DebugInfoDialog : public QDialog {
    Q_OBJECT

Q_SIGNALS:
    void status_message(const QString& text, int timeout_ms);

public:
    // The reset goes through `store`; the boxes through `prompts`; opening a file through `desktop`.
    DebugInfoDialog(const DebugInfoContent& content, PreferencesStore& store, Prompts& prompts, Desktop& desktop,
                    QWidget* parent = nullptr);

    // Places `section` (reparented to the dialog) just before the Close button, on screen and in
    // the Tab order.
    void add_section(QWidget* section);

    // One file-path row: bold label, read-only path, copy and open buttons, existence label.
    // The row's widgets are named "<name>_label", "<name>_path", "<name>_copy", "<name>_open",
    // "<name>_exists".
    QWidget* _path_row(const QString& label_text, const QString& path, const QString& name);
    // The reset button's handler: asks, writes "{}" as the settings file, empties today's
    // autosave log and stops this window from saving settings again.
    void _confirm_reset();

    QPlainTextEdit* report_box() const { return _report; }
    QLabel* caution_label() const { return _caution; }
    QLabel* format_label() const { return _format; }
    // None when there is nothing to say.
    QLabel* problems_label() const { return _problems; }
    QToolButton* reset_button() const { return _reset; }

private:
    PreferencesStore& _store;
    Prompts& _prompts;
    Desktop& _desktop;
    QString _log_path;
    QVBoxLayout* _layout = nullptr;
    QDialogButtonBox* _close_row = nullptr;
    QPlainTextEdit* _report = nullptr;
    QLabel* _caution = nullptr;
    QLabel* _format = nullptr;
    QLabel* _problems = nullptr;
    QToolButton* _reset = nullptr;
};

// Empties the program's own text file at `path` by replacing it with an empty one (a link there
// is replaced, never followed). The error text, or "" on success.
QString clear_text_file(const QString& path);

} // namespace kavrel
