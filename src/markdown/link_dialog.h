// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace kavrel {

class BackgroundUrlCheck;
class Prompts;
struct UrlCheckResult;

// The last successful check of a dialog: the address text it was made for (trimmed, as typed)
// and the normalised address it gave. It counts only while the field holds that text.
struct ValidatedAddress {
    QString for_text;
    QString address;

    bool holds(const QString& typed) const { return !address.isEmpty() && typed == for_text; }
};

// The Validate URL action of one dialog: checks the field's address on a background thread and
// looks for the answer every 50 ms, showing "Validating…", "✓ URL is valid" or "✗ message" on
// `status` and keeping the Insert and Validate URL buttons in step. The check and its timer
// belong to `address`, so closing the dialog cancels the request and ends its thread.
std::function<void()> _create_url_validate_fn(QLineEdit* address, QLabel* status, ValidatedAddress* validated,
                                              QPushButton* insert, QPushButton* validate,
                                              std::chrono::milliseconds timeout);

// The "Insert Image" and "Insert Hyperlink" dialogs. Accepted, `markdown()` is the text to
// insert: the address checked (or confirmed in "URL Validation Failed") and normalised.
//
// Insert with an address not yet checked checks it in the background, showing "Validating…"
// with both buttons held, and inserts when the answer comes. The dialog stays live meanwhile:
// closing it (Cancel, Escape, the window manager) drops the check and inserts nothing.
//
// Child object names, for tests: "url_edit", "text_edit" (description or link text),
// "status_label", "validate_button", "insert_button", "cancel_button".
class LinkDialog : public QDialog {
    Q_OBJECT

public:
    enum class Kind { Image, Hyperlink };

    // `text` fills the hyperlink's text field (the editor's selection); the image dialog
    // ignores it. `timeout` is how long each check waits for the server.
    LinkDialog(Kind kind, const QString& text, Prompts& prompts, std::chrono::milliseconds timeout,
               QWidget* parent = nullptr);
    ~LinkDialog() override;

    QString markdown() const { return _markdown; }

private:
    void _insert();
    // The answer of the check Insert started for `typed`.
    void _on_insert_check(QString typed, UrlCheckResult result);
    // Ends the check Insert started, if one runs, and frees the buttons.
    void _drop_insert_check();
    void _finish(const QString& typed, const QString& address);
    void _show_status(const QString& text, const char* color);

    Kind _kind;
    Prompts& _prompts;
    std::chrono::milliseconds _timeout;
    QLineEdit* _url = nullptr;
    QLineEdit* _text = nullptr;
    QLabel* _status = nullptr;
    QPushButton* _insert_button = nullptr;
    QPushButton* _validate_button = nullptr;
    ValidatedAddress _validated;
    // The check Insert started, and the timer that looks for its answer every 50 ms.
    std::unique_ptr<BackgroundUrlCheck> _insert_check;
    QString _insert_typed;
    QTimer* _insert_poll = nullptr;
    // The dialog has been closed, however: nothing may be inserted any more.
    bool _closed = false;
    QString _markdown;
};

} // namespace kavrel
