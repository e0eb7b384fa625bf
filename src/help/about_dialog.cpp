// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/about_dialog.h"

#include "help/about_info.h"
#include "ui/desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QVBoxLayout>

namespace kavrel {

// `desktop` is held by reference, so it must outlive the dialog; every link click goes through it.
AboutDialog::AboutDialog(const QString& version, const QIcon& icon, Desktop& desktop, QWidget* parent)
    : QDialog(parent), _desktop(desktop)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    _icon = new QLabel(this);
    _icon->setObjectName(QStringLiteral("aboutIcon"));
    // With a null icon the label is hidden, and the text takes the whole row.
    if (!icon.isNull()) {
        _icon->setPixmap(icon.pixmap(64, 64));
        _icon->setFixedSize(64, 64);
    } else {
        _icon->hide();
    }
    row->addWidget(_icon, 0, Qt::AlignTop);
    _text = new QLabel(about_text(version), this);
    _text->setObjectName(QStringLiteral("aboutText"));
    _text->setTextFormat(Qt::RichText);
    _text->setWordWrap(true);
    _text->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // With external links off, a link click only emits linkActivated, which hands the address to
    // Desktop::open_url below.
    _text->setOpenExternalLinks(false);
    _text->setMinimumWidth(360);
    connect(_text, &QLabel::linkActivated, this, [this](const QString& link) { _desktop.open_url(QUrl(link)); });
    row->addWidget(_text, 1);
    layout->addLayout(row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    _ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // The OK button takes the focus, so Return or Space closes the box.
    _ok->setFocus();
}

void AboutDialog::keyPressEvent(QKeyEvent* event)
{
    // The label holds rich text. Parsing it as HTML puts plain text on the clipboard, for example
    // the heading without its <b> tags. Other keys, Escape included, go to QDialog.
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(QTextDocumentFragment::fromHtml(_text->text()).toPlainText());
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kavrel
