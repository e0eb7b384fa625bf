// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kavrel {

// The Find dialog (one field) or the Replace dialog (two fields). Its signals carry the fields'
// texts as typed, escape sequences not yet decoded. Not modal, on top of other windows, and
// only hidden when closed, so the window shows it again with its texts. The tip link opens the
// escape-sequence help, which inserts a sequence into the field it is told.
class FindReplaceDialog : public QDialog {
    Q_OBJECT

Q_SIGNALS:
    void find_next(const QString& find);
    void replace(const QString& find, const QString& replacement);
    void replace_all(const QString& find, const QString& replacement);

public:
    FindReplaceDialog(QWidget* parent, bool replace_enabled);

    bool replace_enabled() const { return _replace_enabled; }
    // Where the escape-sequence help takes its style sheet when it opens (the window's dialog
    // style sheet of the moment); without one it takes this dialog's own.
    void set_dialog_style_sheet(std::function<QString()> provider) { _dialog_style_sheet = std::move(provider); }

    // Puts the text into the field and selects all of it (the replace field: nothing in the
    // Find variant).
    void set_find_text(const QString& text);
    void set_replace_text(const QString& text);
    // Gives the field the keyboard focus with its whole text selected.
    void focus_find_field();
    void focus_replace_field();
    // "replace" or "replace_all" make that button the default and focus it (Replace variant);
    // anything else, or a button this variant lacks, does so with Find Next.
    void set_default_action(const QString& action);

    // The escape-sequence help, opened by the tip link; modal, deleted when closed.
    void _show_escape_help();
    // Inserts `sequence` into `target` (the find field when none) in place of its selection or
    // at its cursor, leaving the cursor after it.
    void _insert_escape_sequence(const QString& sequence, QLineEdit* target = nullptr);
    // The help while it is open.
    QDialog* escape_help() const { return _escape_help; }

    QLineEdit* find_edit = nullptr;
    QLineEdit* replace_edit = nullptr; // absent in the Find variant
    QLabel* tip_label = nullptr;
    QPushButton* find_next_btn = nullptr;
    QPushButton* replace_btn = nullptr;     // absent in the Find variant
    QPushButton* replace_all_btn = nullptr; // absent in the Find variant
    QPushButton* cancel_btn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _replace_enabled;
    // The field that last had the keyboard focus: the help preselects it, also when Tab has
    // taken the focus on to the tip link.
    QLineEdit* _last_focused_field = nullptr;
    QPointer<QDialog> _escape_help;
    std::function<QString()> _dialog_style_sheet;
};

} // namespace kavrel
