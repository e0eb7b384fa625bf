// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/export_success_dialog.h"

#include "documents/sandbox_access.h"
#include "ui/desktop.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kavrel {
namespace {

// Creates an icon-only tool button owned by `parent`. When the desktop theme has no icon named
// `theme_icon`, it falls back to the style's standard pixmap, so the button still shows an icon.
// The object name lets tests find the button.
QToolButton* icon_button(QWidget* parent, const char* name, const QString& tooltip, const QString& theme_icon,
                         QStyle::StandardPixmap fallback)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tooltip);
    button->setIcon(QIcon::fromTheme(theme_icon, parent->style()->standardIcon(fallback)));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The buttons have a fixed width, and the path field is added with stretch 1, so the field
    // takes all the width the row has left.
    button->setFixedWidth(34);
    return button;
}

} // namespace

ExportSuccessDialog::ExportSuccessDialog(const QString& label, const QString& path, const QString& note,
                                         Desktop& desktop, Prompts& prompts, QWidget* parent)
    : QDialog(parent), _path(path), _desktop(desktop), _prompts(prompts)
{
    setObjectName(QStringLiteral("exportSuccessDialog"));
    setWindowTitle(QStringLiteral("Export Successful"));
    setModal(true);
    setMinimumWidth(560);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("%1 exported to:").arg(label), this));

    auto* row = new QHBoxLayout;
    _path_field = new QLineEdit(path, this);
    _path_field->setReadOnly(true);
    // Setting the text leaves the caret at its end. Moving it to 0 makes a path longer than the
    // field show its start.
    _path_field->setCursorPosition(0);
    row->addWidget(_path_field, 1);
    _copy_button = icon_button(this, "copy_path_button", QStringLiteral("Copy path"), QStringLiteral("edit-copy"),
                               QStyle::SP_FileDialogDetailedView);
    _open_button = icon_button(this, "open_pdf_button", QStringLiteral("Open exported PDF"),
                               QStringLiteral("document-open"), QStyle::SP_DialogOpenButton);
    row->addWidget(_copy_button);
    row->addWidget(_open_button);
    layout->addLayout(row);

    // The note label is added only when a note is given. Word wrap keeps a long note inside the
    // dialog's width instead of widening the dialog.
    if (!note.isEmpty()) {
        auto* note_label = new QLabel(note, this);
        note_label->setObjectName(QStringLiteral("exportNote"));
        note_label->setWordWrap(true);
        layout->addWidget(note_label);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(buttons);
    // Close emits rejected, and Escape also rejects. The dialog itself never calls accept, so it
    // always ends with the Rejected result.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(_copy_button, &QToolButton::clicked, this, &ExportSuccessDialog::_copy_path);
    connect(_open_button, &QToolButton::clicked, this, &ExportSuccessDialog::_open_pdf);
}

void ExportSuccessDialog::_copy_path()
{
    // This copies the path stored at construction. The field is read-only and shows the same text,
    // so the copy always matches what the user sees. The signal then lets the caller report the
    // copy.
    QApplication::clipboard()->setText(_path);
    Q_EMIT path_copied();
}

void ExportSuccessDialog::_open_pdf()
{
    // Inside the macOS sandbox the file is held open through its grant while it is handed over.
    if (_sandbox_open_externally(_path, _desktop))
        return;
    // The dialog stays open either way. Only a failed hand-over shows this warning, and it names
    // the path so the user can open the file by hand.
    _prompts.warning(this, QStringLiteral("Could Not Open"),
                     QStringLiteral("The PDF was exported successfully, but Kavrel could not hand it to another "
                                    "application:\n\n%1\n\nOpen it from Finder instead.")
                         .arg(_path));
}

} // namespace kavrel
