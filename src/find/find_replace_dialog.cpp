// SPDX-License-Identifier: GPL-3.0-or-later
#include "find/find_replace_dialog.h"

#include "find/escape_sequences.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kavrel {

// The Replace variant adds a second field and the Replace and Replace All buttons; in the Find
// variant those members stay null, and the methods below test them before use.
FindReplaceDialog::FindReplaceDialog(QWidget* parent, bool replace_enabled)
    : QDialog(parent), _replace_enabled(replace_enabled)
{
    setObjectName(replace_enabled ? QStringLiteral("replace_dialog") : QStringLiteral("find_dialog"));
    setWindowTitle(replace_enabled ? QStringLiteral("Replace") : QStringLiteral("Find"));
    // Not modal and not deleted on close: Close only hides the dialog, so the fields keep their
    // texts for the next time it is shown.
    setModal(false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumWidth(420);

    auto* grid = new QGridLayout;
    // The row counter places the tip under the last field, spanning both columns: row 1 in the
    // Find variant, row 2 in the Replace variant.
    int row = 0;
    find_edit = new QLineEdit(this);
    find_edit->setObjectName(QStringLiteral("find_edit"));
    grid->addWidget(new QLabel(QStringLiteral("Find what:"), this), row, 0);
    grid->addWidget(find_edit, row++, 1);
    if (replace_enabled) {
        replace_edit = new QLineEdit(this);
        replace_edit->setObjectName(QStringLiteral("replace_edit"));
        grid->addWidget(new QLabel(QStringLiteral("Replace with:"), this), row, 0);
        grid->addWidget(replace_edit, row++, 1);
    }
    tip_label = new QLabel(QStringLiteral("\u2139\uFE0F <a href=\"#\">Escape sequences…</a>"), this);
    tip_label->setObjectName(QStringLiteral("tip_label"));
    tip_label->setTextFormat(Qt::RichText);
    tip_label->setStyleSheet(QStringLiteral("color: #888888;"));
    tip_label->setWordWrap(true);
    tip_label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // With external links off, the "#" link only raises linkActivated, which opens the help,
    // rather than being handed on as an address.
    tip_label->setOpenExternalLinks(false);
    // Tab reaches the link, a click does not take the focus: the field keeps its selection
    // for the sequence the help inserts.
    tip_label->setFocusPolicy(Qt::TabFocus);
    connect(tip_label, &QLabel::linkActivated, this, [this] { _show_escape_help(); });
    grid->addWidget(tip_label, row, 0, 1, 2);

    auto* buttons = new QVBoxLayout;
    // Buttons are stacked in the order they are added: Find Next, then Replace and Replace All
    // (Replace variant only), then Close.
    const auto add_button = [this, buttons](const QString& text, const char* name) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QLatin1String(name));
        buttons->addWidget(button);
        return button;
    };
    find_next_btn = add_button(QStringLiteral("Find Next"), "find_next_btn");
    if (replace_enabled) {
        replace_btn = add_button(QStringLiteral("Replace"), "replace_btn");
        replace_all_btn = add_button(QStringLiteral("Replace All"), "replace_all_btn");
    }
    cancel_btn = add_button(QStringLiteral("Close"), "cancel_btn");
    // The stretch holds the buttons at the top of their column as the dialog grows taller.
    buttons->addStretch();
    // Find Next starts as the default button; set_default_action can move the default to another
    // button.
    find_next_btn->setDefault(true);

    auto* layout = new QHBoxLayout(this);
    // Stretch factor 1 gives any extra width to the fields, not to the button column.
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    connect(find_next_btn, &QPushButton::clicked, this, [this] { Q_EMIT find_next(find_edit->text()); });
    // hide, not reject: the dialog object and its texts survive for the next show.
    connect(cancel_btn, &QPushButton::clicked, this, &QDialog::hide);
    if (replace_enabled) {
        connect(replace_btn, &QPushButton::clicked, this,
                [this] { Q_EMIT replace(find_edit->text(), replace_edit->text()); });
        connect(replace_all_btn, &QPushButton::clicked, this,
                [this] { Q_EMIT replace_all(find_edit->text(), replace_edit->text()); });
        replace_edit->installEventFilter(this);
    }
    // The filter on both fields records which field had the focus last and takes Return away from
    // the default button.
    find_edit->installEventFilter(this);
    // Before any field has had the focus, the help preselects the find field.
    _last_focused_field = find_edit;
}

bool FindReplaceDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The cast gives null for anything that is not a line edit. In the Find variant replace_edit
    // is null, so it never equals a watched field.
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && (field == find_edit || field == replace_edit)) {
        if (event->type() == QEvent::FocusIn)
            _last_focused_field = field;
        // Return in a field is that field's own request; the dialog's default button must not
        // act on it as well.
        if (event->type() == QEvent::KeyPress) {
            // The static_cast is sound only because the event type has been checked as KeyPress.
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Key_Return is the main keyboard's key and Key_Enter the keypad's; both count.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Return in the replace field emits one replace, never replace_all, whichever
                // button is the default.
                if (field == find_edit)
                    Q_EMIT find_next(find_edit->text());
                else
                    Q_EMIT replace(find_edit->text(), replace_edit->text());
                // Consuming the key stops it from reaching the dialog, whose default button would
                // otherwise emit a second request for the same Return.
                return true;
            }
        }
    }
    // Every other event, FocusIn included once recorded, goes on to the base class.
    return QDialog::eventFilter(watched, event);
}

void FindReplaceDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Raising and activating on each show brings a hidden dialog back in front and gives it the
    // keyboard; the stay-on-top flag alone does neither.
    raise();
    activateWindow();
}

void FindReplaceDialog::set_find_text(const QString& text)
{
    find_edit->setText(text);
    // With the whole text selected, typing replaces the prefilled text at once.
    find_edit->selectAll();
}

void FindReplaceDialog::set_replace_text(const QString& text)
{
    // In the Find variant there is no replace field, and the call does nothing.
    if (!replace_edit)
        return;
    replace_edit->setText(text);
    replace_edit->selectAll();
}

void FindReplaceDialog::focus_find_field()
{
    find_edit->setFocus(Qt::OtherFocusReason);
    find_edit->selectAll();
}

void FindReplaceDialog::focus_replace_field()
{
    if (!replace_edit)
        return;
    replace_edit->setFocus(Qt::OtherFocusReason);
    replace_edit->selectAll();
}

void FindReplaceDialog::set_default_action(const QString& action)
{
    // Clearing the flag on every button first leaves exactly one default; the buttons the Find
    // variant lacks are null and skipped.
    for (QPushButton* button : {find_next_btn, replace_btn, replace_all_btn, cancel_btn}) {
        if (button)
            button->setDefault(false);
    }
    QPushButton* chosen = find_next_btn;
    if (action == QLatin1String("replace") && replace_btn)
        chosen = replace_btn;
    else if (action == QLatin1String("replace_all") && replace_all_btn)
        chosen = replace_all_btn;
    chosen->setDefault(true);
    // With the focus on the chosen button, Return goes to that button and not to a field's filter,
    // which would send Find Next or Replace instead.
    chosen->setFocus(Qt::OtherFocusReason);
}

void FindReplaceDialog::_insert_escape_sequence(const QString& sequence, QLineEdit* target)
{
    // A null target falls back to the find field, which both variants have.
    QLineEdit* field = target ? target : find_edit;
    // Inserting replaces the selection, if any, and leaves the cursor after the new text.
    field->insert(sequence);
}

void FindReplaceDialog::_show_escape_help()
{
    // A new help dialog is built on each link click. It is parented to this dialog and deleted
    // when closed.
    auto* help = new QDialog(this);
    help->setObjectName(QStringLiteral("escape_help_dialog"));
    help->setAttribute(Qt::WA_DeleteOnClose, true);
    help->setWindowTitle(QStringLiteral("Escape Sequences"));
    help->setModal(true);
    // The theme may have changed since this dialog was built: the help takes today's sheet.
    help->setStyleSheet(_dialog_style_sheet ? _dialog_style_sheet() : styleSheet());

    auto* layout = new QVBoxLayout(help);
    layout->addWidget(new QLabel(QStringLiteral("Click a sequence to insert it into the selected field."), help));

    auto* target_row = new QHBoxLayout;
    target_row->addWidget(new QLabel(QStringLiteral("Insert into:"), help));
    auto* into_find = new QRadioButton(QStringLiteral("Find"), help);
    into_find->setObjectName(QStringLiteral("insert_into_find"));
    target_row->addWidget(into_find);
    // In the Find variant, into_replace stays null; both the preselection and the click handler
    // test it before use.
    QRadioButton* into_replace = nullptr;
    if (replace_edit) {
        into_replace = new QRadioButton(QStringLiteral("Replace"), help);
        into_replace->setObjectName(QStringLiteral("insert_into_replace"));
        target_row->addWidget(into_replace);
    }
    target_row->addStretch();
    layout->addLayout(target_row);
    // Radio buttons with one parent are exclusive already; the focus decides the first choice.
    const bool replace_first = into_replace && _last_focused_field == replace_edit;
    (replace_first ? into_replace : into_find)->setChecked(true);

    // The field a sequence went into last; it gets the focus back when the help closes.
    auto inserted_into = std::make_shared<QPointer<QLineEdit>>();
    auto* grid = new QGridLayout;
    int row = 0;
    // One row per ESCAPE_SEQUENCES entry: a button labelled with the sequence, and its
    // description. Both strings are read as Latin-1.
    for (const EscapeSequence& entry : ESCAPE_SEQUENCES) {
        const QString sequence = QString::fromLatin1(entry.sequence);
        auto* button = new QPushButton(sequence, help);
        // Without auto-default, Return in the help does not insert the sequence whose button has
        // the focus.
        button->setAutoDefault(false);
        // The target is read from the radio button at click time, so switching it between clicks
        // redirects the next insert. The help stays open for further inserts.
        connect(button, &QPushButton::clicked, help, [this, sequence, into_replace, inserted_into] {
            QLineEdit* field = into_replace && into_replace->isChecked() ? replace_edit : find_edit;
            _insert_escape_sequence(sequence, field);
            *inserted_into = field;
        });
        grid->addWidget(button, row, 0);
        grid->addWidget(new QLabel(QString::fromLatin1(entry.description), help), row++, 1);
    }
    layout->addLayout(grid);

    auto* close = new QPushButton(QStringLiteral("Close"), help);
    close->setObjectName(QStringLiteral("escape_help_close"));
    // accept closes the help, emitting finished before the deletion that WA_DeleteOnClose brings.
    connect(close, &QPushButton::clicked, help, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);

    // Runs however the help closes, by Close, Escape or the title bar. If no sequence went in, or
    // that field is gone and the QPointer reads null, the focus goes to the find field.
    connect(help, &QDialog::finished, this, [this, inserted_into] {
        QLineEdit* field = *inserted_into ? inserted_into->data() : find_edit;
        field->setFocus(Qt::OtherFocusReason);
    });

    // _escape_help is a QPointer: it becomes null once the help is deleted, so escape_help()
    // returns only a help that is still open.
    _escape_help = help;
    // Shown without a nested event loop: the help is modal all the same.
    help->open();
}

} // namespace kavrel
