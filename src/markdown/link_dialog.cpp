// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/link_dialog.h"

#include "markdown/link_text.h"
#include "markdown/url_check.h"
#include "ui/prompts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kavrel {

namespace {

// The style sheet replaces the label's whole sheet. Each call therefore overrides the colour of
// the one before, including the red set in the constructor.
void show_status(QLabel* status, const QString& text, const char* color)
{
    status->setText(text);
    status->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(color)));
}

QLineEdit* line_edit(const char* name, const QString& placeholder, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(placeholder);
    return edit;
}

QPushButton* push_button(const char* name, const QString& label, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

// The poll timer and each check are children of `address`, so they are destroyed with the field.
// Both lambdas capture the same shared QPointer, so they see the current check. The QPointer reads
// null once that check is deleted.
std::function<void()> _create_url_validate_fn(QLineEdit* address, QLabel* status, ValidatedAddress* validated,
                                              QPushButton* insert, QPushButton* validate,
                                              std::chrono::milliseconds timeout)
{
    auto* timer = new QTimer(address);
    timer->setInterval(50);
    auto check = std::make_shared<QPointer<BackgroundUrlCheck>>();
    QObject::connect(timer, &QTimer::timeout, address, [=] {
        // Until a check exists and has an answer, the timer keeps ticking.
        const std::optional<UrlCheckResult> result = *check ? (*check)->result() : std::nullopt;
        if (!result)
            return;
        timer->stop();
        delete check->data();
        if (validate)
            validate->setEnabled(true);
        // A valid answer records the normalised address and re-enables Insert. An invalid one
        // clears the address, so `holds()` is false for this text.
        if (result->valid) {
            validated->address = result->text;
            show_status(status, QStringLiteral("✓ URL is valid"), "green");
            insert->setEnabled(true);
        } else {
            validated->address.clear();
            show_status(status, QStringLiteral("✗ ") + result->text, "red");
        }
    });
    return [=] {
        const QString typed = address->text().trimmed();
        // Empty input shows a message and starts nothing. Buttons and any running check are left
        // as they are.
        if (typed.isEmpty()) {
            show_status(status, QStringLiteral("Please enter a URL"), "red");
            return;
        }
        show_status(status, QStringLiteral("Validating…"), "blue");
        insert->setEnabled(false);
        if (validate)
            validate->setEnabled(false);
        // The result belongs to the text checked, whatever the field holds when it comes.
        delete check->data();
        // The typed text is recorded and the address cleared before starting. As a result,
        // `holds()` stays false until this check's own valid answer arrives.
        validated->for_text = typed;
        validated->address.clear();
        *check = new BackgroundUrlCheck(typed, timeout, address);
        timer->start();
    };
}

LinkDialog::LinkDialog(Kind kind, const QString& text, Prompts& prompts, std::chrono::milliseconds timeout,
                       QWidget* parent)
    : QDialog(parent), _kind(kind), _prompts(prompts), _timeout(timeout)
{
    const bool image = kind == Kind::Image;
    setWindowTitle(image ? QStringLiteral("Insert Image") : QStringLiteral("Insert Hyperlink"));
    setModal(true);
    setMinimumWidth(500);

    _url = line_edit("url_edit",
                     image ? QStringLiteral("https://example.com/image.png") : QStringLiteral("https://example.com"),
                     this);
    _text = line_edit("text_edit", image ? QStringLiteral("Image description") : QStringLiteral("Click here"), this);
    // Only the hyperlink dialog is prefilled with the editor's selection. The image description
    // starts empty.
    if (!image)
        _text->setText(text);
    _status = new QLabel(this);
    _status->setObjectName(QStringLiteral("status_label"));
    _status->setStyleSheet(QStringLiteral("color: red;"));

    auto* validate = push_button("validate_button", QStringLiteral("Validate URL"), this);
    _validate_button = validate;
    _insert_button = push_button("insert_button", QStringLiteral("Insert"), this);
    auto* cancel = push_button("cancel_button", QStringLiteral("Cancel"), this);
    // Insert is the default button, so Enter in either field runs `_insert`, not Validate.
    _insert_button->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    const auto add_field = [&](const QString& label, QLineEdit* field) {
        layout->addWidget(new QLabel(label, this));
        layout->addWidget(field);
    };
    if (image) {
        add_field(QStringLiteral("Image URL:"), _url);
        add_field(QStringLiteral("Image description (alt text):"), _text);
    } else {
        add_field(QStringLiteral("Link text:"), _text);
        add_field(QStringLiteral("URL:"), _url);
    }
    layout->addWidget(_status);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(validate);
    buttons->addStretch();
    buttons->addWidget(_insert_button);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // Tab follows the fields as shown; the caret starts in the first one still to fill.
    QWidget* first = image ? static_cast<QWidget*>(_url) : _text;
    // Example: a hyperlink opened with "Kavrel" selected already has its text. The caret goes to
    // the URL field. With no selection it starts in the link text, and the image dialog always
    // starts in the URL field.
    QWidget::setTabOrder(first, first == _url ? _text : _url);
    ((image || text.isEmpty()) ? first : _url)->setFocus();

    connect(validate, &QPushButton::clicked, this,
            _create_url_validate_fn(_url, _status, &_validated, _insert_button, validate, _timeout));
    connect(_insert_button, &QPushButton::clicked, this, &LinkDialog::_insert);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // However the dialog closes, a check Insert started ends with it and can insert nothing.
    connect(this, &QDialog::finished, this, [this] {
        _closed = true;
        _drop_insert_check();
    });

    _insert_poll = new QTimer(this);
    _insert_poll->setInterval(50);
    // Once an answer is there, `_on_insert_check` first drops the check, which stops this timer.
    // Each answer is therefore handled once.
    connect(_insert_poll, &QTimer::timeout, this, [this] {
        const std::optional<UrlCheckResult> answer = _insert_check ? _insert_check->result() : std::nullopt;
        if (answer)
            _on_insert_check(_insert_typed, *answer);
    });
}

// The destructor is defaulted here, where BackgroundUrlCheck is a complete type, so the unique_ptr
// member can destroy it.
LinkDialog::~LinkDialog() = default;

void LinkDialog::_show_status(const QString& text, const char* color)
{
    show_status(_status, text, color);
}

void LinkDialog::_insert()
{
    const QString typed = _url->text().trimmed();
    if (typed.isEmpty()) {
        _show_status(QStringLiteral("Please enter a URL"), "red");
        return;
    }
    if (_validated.holds(typed)) {
        _finish(typed, _validated.address);
        return;
    }
    // Checked in the background: the dialog keeps answering, and closing it ends the check.
    _drop_insert_check();
    _show_status(QStringLiteral("Validating…"), "blue");
    _insert_button->setEnabled(false);
    _validate_button->setEnabled(false);
    _insert_typed = typed;
    _insert_check = std::make_unique<BackgroundUrlCheck>(typed, _timeout);
    _insert_poll->start();
}

// The buttons are freed only when a check was running. Without one, they keep whatever state they
// had.
void LinkDialog::_drop_insert_check()
{
    if (!_insert_check)
        return;
    _insert_poll->stop();
    _insert_check.reset();
    _insert_button->setEnabled(true);
    _validate_button->setEnabled(true);
}

void LinkDialog::_on_insert_check(QString typed, UrlCheckResult result)
{
    // Dropping first stops the poll timer before the modal question below runs its own event loop.
    // Otherwise the timer could deliver the same answer again.
    _drop_insert_check();
    if (result.valid) {
        // The result is recorded even when the field has changed since. Typing this text again
        // lets Insert reuse a valid answer, while an invalid one stores an empty address, which
        // `holds()` never counts.
        _validated = {typed, result.text};
        _show_status(QStringLiteral("✓ URL is valid"), "green");
    } else {
        _validated = {typed, QString()};
        _show_status(QStringLiteral("✗ ") + result.text, "red");
    }
    // The answer belongs to the address Insert was pressed for; one typed since is left to a
    // new Insert.
    if (_url->text().trimmed() != typed)
        return;
    if (result.valid) {
        _finish(typed, result.text);
        return;
    }
    const StandardButton answer = _prompts.question(this, QStringLiteral("URL Validation Failed"),
                                                    result.text + QStringLiteral("\n\nDo you want to insert anyway?"),
                                                    StandardButton::Yes | StandardButton::No, StandardButton::No);
    // The question is modal, but the window manager may still have closed the dialog behind it.
    if (answer != StandardButton::Yes || _closed)
        return;
    _finish(typed, normalize_url(typed));
}

void LinkDialog::_finish(const QString& typed, const QString& address)
{
    QString text = _text->text().trimmed();
    if (_kind == Kind::Image) {
        _markdown = image_markdown(text, address);
    } else {
        if (text.isEmpty())
            text = typed;
        _markdown = link_markdown(text, address);
    }
    // Accepting ends the dialog, and the finished handler then marks it closed. `markdown()` holds
    // the text set just above.
    accept();
}

} // namespace kavrel
