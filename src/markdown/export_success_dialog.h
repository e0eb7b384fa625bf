// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QToolButton;

namespace kavrel {

class Desktop;
class Prompts;

// "Export Successful": the exported file's path in a read-only field, with buttons to copy
// the path and to open the PDF in the system's viewer, an optional note, and Close.
class ExportSuccessDialog : public QDialog {
    Q_OBJECT

Q_SIGNALS:
    // The copy button put the path on the clipboard.
    void path_copied();

public:
    // `label` names what was exported ("Text file"); `prompts` warns when the PDF could not be
    // handed to another application.
    ExportSuccessDialog(const QString& label, const QString& path, const QString& note, Desktop& desktop,
                        Prompts& prompts, QWidget* parent = nullptr);

    QLineEdit* path_field() const { return _path_field; }
    QToolButton* copy_button() const { return _copy_button; }
    QToolButton* open_button() const { return _open_button; }

private:
    void _copy_path();
    void _open_pdf();

    QString _path;
    Desktop& _desktop;
    Prompts& _prompts;
    QLineEdit* _path_field = nullptr;
    QToolButton* _copy_button = nullptr;
    QToolButton* _open_button = nullptr;
};

} // namespace kavrel
