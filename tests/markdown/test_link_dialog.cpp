// SPDX-License-Identifier: GPL-3.0-or-later
// The image and hyperlink dialogs and the address check against a real HTTP server on
// 127.0.0.1: the verdicts, the background check and its end with the dialog, the check on
// Insert and the "URL Validation Failed" question, and the text the editor gets.
#include "editor/code_editor.h"
#include "markdown/link_dialog.h"
#include "markdown/markdown_editing.h"
#include "markdown/url_check.h"
#include "support/child_widget.h"
#include "support/http_test_server.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace kavrel;
using kavrel::test::child;
using kavrel::test::HttpTestServer;
using kavrel::test::ScriptedPrompts;
using namespace std::chrono_literals;

namespace {

// A dialog of `kind` with short check time-outs, and the widgets a user touches.
struct Dialog {
    // The default 1500 ms time-out is the check time-out the dialog is given; tests that need a
    // quick failure or a long-running check pass their own.
    explicit Dialog(LinkDialog::Kind kind = LinkDialog::Kind::Image, const QString& text = QString(),
                    std::chrono::milliseconds timeout = 1500ms)
        : dialog(std::make_unique<LinkDialog>(kind, text, prompts, timeout))
    {
    }
    // Each accessor finds the widget by its object name, so renaming one in LinkDialog breaks
    // these tests.
    QLineEdit* url() const { return child<QLineEdit>(*dialog, "url_edit"); }
    QLineEdit* text() const { return child<QLineEdit>(*dialog, "text_edit"); }
    QLabel* status() const { return child<QLabel>(*dialog, "status_label"); }
    QPushButton* insert() const { return child<QPushButton>(*dialog, "insert_button"); }
    QPushButton* validate() const { return child<QPushButton>(*dialog, "validate_button"); }
    // Types `address` and presses Validate URL; waits for the verdict.
    bool validate_and_wait(const QString& address)
    {
        url()->setText(address);
        validate()->click();
        // Validate URL is disabled while a check runs and enabled again when a verdict is shown. A
        // false return means no verdict arrived within 10 s.
        return QTest::qWaitFor([this] { return validate()->isEnabled(); }, 10000);
    }
    // Presses Insert and waits until the dialog closed or its buttons are free again (a check
    // Insert started has ended).
    bool insert_and_wait()
    {
        insert()->click();
        // Accepted covers an insert that needed no check or was confirmed. Both buttons being free
        // covers a check that ended with the dialog still open.
        return QTest::qWaitFor(
            [this] { return dialog->result() == QDialog::Accepted || (insert()->isEnabled() && validate()->isEnabled()); },
            10000);
    }

    // Declared before dialog so that prompts is built first and destroyed last, since the dialog
    // receives it in its constructor.
    ScriptedPrompts prompts;
    std::unique_ptr<LinkDialog> dialog;
};

// The last field is false, so the server answers at once; the /silent route sets it true and its
// checks end in a read time-out.
HttpTestServer::Route answer(int status, const char* reason, QList<std::pair<QByteArray, QByteArray>> headers = {})
{
    return {status, reason, std::move(headers), false};
}

} // namespace

class TestLinkDialog : public QObject {
    Q_OBJECT

    HttpTestServer server;

private Q_SLOTS:
    void initTestCase()
    {
        // A port of 0 would mean the server is not listening.
        QVERIFY(server.port() != 0);
        server.route("/", answer(200, "OK"));
        server.route("/ok", answer(200, "OK"));
        // The Location is the absolute address of /ok, which is why the 301 row expects two HEAD
        // requests.
        server.route("/moved", answer(301, "Moved Permanently", {{"Location", server.url("/ok").toUtf8()}}));
        server.route("/forbidden", answer(403, "Forbidden"));
        server.route("/empty", answer(204, "No Content"));
        server.route("/silent", {200, "OK", {}, true});
    }

    void the_dialogs_as_shown()
    {
        Dialog image;
        QCOMPARE(image.dialog->windowTitle(), QStringLiteral("Insert Image"));
        QVERIFY(image.dialog->isModal());
        QCOMPARE(image.dialog->minimumWidth(), 500);
        QStringList labels;
        for (const QLabel* label : image.dialog->findChildren<QLabel*>())
            labels << label->text();
        // The first label is the status label, empty until a check runs.
        QCOMPARE(labels, QStringList({"", "Image URL:", "Image description (alt text):"}));
        QCOMPARE(image.url()->placeholderText(), QStringLiteral("https://example.com/image.png"));
        QCOMPARE(image.text()->placeholderText(), QStringLiteral("Image description"));
        // Red before any check, so a "Please enter a URL" message shows in the same colour.
        QCOMPARE(image.status()->styleSheet(), QStringLiteral("color: red;"));
        QCOMPARE(image.validate()->text(), QStringLiteral("Validate URL"));
        QCOMPARE(image.insert()->text(), QStringLiteral("Insert"));
        QCOMPARE(child<QPushButton>(*image.dialog, "cancel_button")->text(), QStringLiteral("Cancel"));
        // Top to bottom: the fields, the status, the buttons with Validate URL on the left.
        auto* layout = qobject_cast<QVBoxLayout*>(image.dialog->layout());
        // Items 0 to 5 are: URL label, URL field, text label, text field, status, button row. The
        // hyperlink dialog below swaps the two pairs, with its text label first and its URL field
        // at 3.
        QCOMPARE(layout->itemAt(1)->widget(), image.url());
        QCOMPARE(layout->itemAt(3)->widget(), image.text());
        QCOMPARE(layout->itemAt(4)->widget(), image.status());
        QCOMPARE(layout->itemAt(5)->layout()->itemAt(0)->widget(), image.validate());

        Dialog link(LinkDialog::Kind::Hyperlink, QStringLiteral("சொல்"));
        QCOMPARE(link.dialog->windowTitle(), QStringLiteral("Insert Hyperlink"));
        QCOMPARE(link.text()->text(), QStringLiteral("சொல்"));
        QCOMPARE(link.text()->placeholderText(), QStringLiteral("Click here"));
        QCOMPARE(link.url()->placeholderText(), QStringLiteral("https://example.com"));
        layout = qobject_cast<QVBoxLayout*>(link.dialog->layout());
        QCOMPARE(qobject_cast<QLabel*>(layout->itemAt(0)->widget())->text(), QStringLiteral("Link text:"));
        QCOMPARE(qobject_cast<QLabel*>(layout->itemAt(2)->widget())->text(), QStringLiteral("URL:"));
        QCOMPARE(layout->itemAt(3)->widget(), link.url());
    }

    void validate_reports_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("insertable");
        QTest::addColumn<QList<QByteArray>>("requests");
        // The ftp row needs the live port so that only the scheme, not a closed port, keeps the
        // request from being made.
        const QString port = QString::number(server.port());
        QTest::newRow("200") << server.url("/ok") << "✓ URL is valid" << "color: green;" << true
                             << QList<QByteArray>{"HEAD /ok"};
        QTest::newRow("301 then 200") << server.url("/moved") << "✓ URL is valid" << "color: green;" << true
                                      << QList<QByteArray>{"HEAD /moved", "HEAD /ok"};
        // A 403 still proves the address exists, so it counts as valid and Insert is enabled.
        QTest::newRow("403 counts") << server.url("/forbidden") << "✓ URL is valid" << "color: green;" << true
                                    << QList<QByteArray>{"HEAD /forbidden"};
        // /missing has no route, so the server gives 404.
        QTest::newRow("404") << server.url("/missing") << "✗ HTTP Error: 404 - Not Found" << "color: red;" << false
                             << QList<QByteArray>{"HEAD /missing"};
        // Any status outside the accepted ones, 204 here, is a failure that names the code.
        QTest::newRow("204") << server.url("/empty") << "✗ Server returned status code: 204" << "color: red;" << false
                             << QList<QByteArray>{"HEAD /empty"};
        QTest::newRow("no answer in time") << server.url("/silent") << "✗ Connection error: Read timed out"
                                           << "color: red;" << false << QList<QByteArray>{"HEAD /silent"};
        // Only the scheme is given, so the address is refused before any request.
        QTest::newRow("no host") << "https://" << "✗ Invalid URL format" << "color: red;" << false
                                 << QList<QByteArray>{};
        QTest::newRow("ftp is never asked") << "ftp://127.0.0.1:" + port + "/file.png"
                                            << "✗ Connection failed: FTP addresses cannot be checked"
                                            << "color: red;" << false << QList<QByteArray>{};
        // Whitespace only: no request is made, yet Insert stays enabled.
        QTest::newRow("empty") << "   " << "Please enter a URL" << "color: red;" << true << QList<QByteArray>{};
    }
    void validate_reports()
    {
        QFETCH(QString, address);
        QFETCH(QString, status);
        QFETCH(QList<QByteArray>, requests);
        // The server is shared by all tests, so only requests after this count are compared.
        const qsizetype before = server.requests().size();
        Dialog d; // long enough for a loaded machine to connect before the time-out
        QVERIFY(d.validate_and_wait(address));
        // startsWith, because some verdicts carry a tail, such as the time-out detail in
        // a_head_without_end_stops_the_check.
        QVERIFY2(d.status()->text().startsWith(status), qPrintable(d.status()->text()));
        QTEST(d.status()->styleSheet(), "style");
        QTEST(d.insert()->isEnabled(), "insertable");
        QCOMPARE(server.request_lines().mid(before), requests);
        // One HEAD request, as a browser names itself.
        for (const QByteArray& head : server.requests().mid(before))
            QVERIFY2(head.contains("\r\nUser-Agent: Mozilla/5.0\r\n"), head.constData());
    }

    void validating_shows_progress_and_holds_the_buttons()
    {
        // A 400 ms time-out lets the /silent check fail quickly.
        Dialog d(LinkDialog::Kind::Image, QString(), 400ms);
        d.url()->setText(server.url("/silent"));
        d.validate()->click();
        // The progress text and the disabled buttons are already set when click() returns, before
        // any answer.
        QCOMPARE(d.status()->text(), QStringLiteral("Validating…"));
        QCOMPARE(d.status()->styleSheet(), QStringLiteral("color: blue;"));
        QVERIFY(!d.insert()->isEnabled());
        QVERIFY(!d.validate()->isEnabled());
        QTRY_VERIFY(d.validate()->isEnabled());
        QVERIFY(!d.insert()->isEnabled()); // failed: Insert waits for a check that succeeds
    }

    void a_closed_port_fails_to_connect()
    {
        // Listening on port 0 gets a free port, and closing it at once leaves nothing there, so
        // the connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        Dialog d;
        QVERIFY(d.validate_and_wait(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
        QVERIFY2(d.status()->text().startsWith(QStringLiteral("✗ Connection failed: ")), qPrintable(d.status()->text()));
    }

    // However the server stalls, the check ends within its time-out and reads only a bounded
    // head: header lines without end are cut off at once, header lines trickling in one by one
    // run into the time-out.
    void a_head_without_end_stops_the_check_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("interval_ms");
        QTest::addColumn<int>("timeout_ms");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("at_most_ms");
        // Lines come as fast as they are read, under a 60 s time-out, so ending within 30 s shows
        // the size limit stopped the check, not the clock.
        QTest::newRow("as fast as read") << QByteArray("/endless") << 0 << 60000
                                         << "✗ Connection error: The server's answer is too long" << 30000;
        // One line each 100 ms never trips the size limit, so the 1 s time-out ends it. The
        // message states the time-out in whole seconds, and the test allows 4 s.
        QTest::newRow("a line each 100 ms") << QByteArray("/trickle") << 100 << 1000
                                            << "✗ Connection error: Read timed out (no answer within 1 seconds)"
                                            << 4000;
    }
    void a_head_without_end_stops_the_check()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, interval_ms);
        QFETCH(int, timeout_ms);
        QFETCH(QString, status);
        QFETCH(int, at_most_ms);
        HttpTestServer::Route route;
        route.endless_headers = true;
        route.header_interval_ms = interval_ms;
        server.route(path, route);
        // Both counters are server-wide, so differences from these snapshots belong to this check
        // alone.
        const qint64 written_before = server.endless_bytes_written();
        const int open_before = server.open_connections();
        QElapsedTimer clock;
        clock.start();
        Dialog d(LinkDialog::Kind::Image, QString(), std::chrono::milliseconds(timeout_ms));
        QVERIFY(d.validate_and_wait(server.url(QString::fromLatin1(path))));
        QVERIFY2(clock.elapsed() < at_most_ms, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(d.status()->text().startsWith(status), qPrintable(d.status()->text()));
        QTRY_COMPARE(server.open_connections(), open_before); // the check hung up
        // What left the server: the check's bounded read and the sockets' buffers, nowhere near
        // the megabytes an unbounded reader takes.
        const qint64 written = server.endless_bytes_written() - written_before;
        // A 2 MiB cap on what the server sent to this check.
        QVERIFY2(written < 2 * 1024 * 1024, qPrintable(QString::number(written)));
    }

    // Redirects are followed to the final answer; a loop ends as an error, not a hang.
    void redirects_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("status");
        // "ok" is resolved against /relative, which gives /ok and a 200.
        QTest::newRow("relative Location") << server.url("/relative") << "✓ URL is valid";
        // /loop points at itself, so the verdict is the last 301, not a hang.
        QTest::newRow("loop") << server.url("/loop") << "✗ HTTP Error: 301 - Moved Permanently";
        // A redirect to ftp is not followed; the 302 itself becomes the verdict.
        QTest::newRow("down to another scheme") << server.url("/to-ftp") << "✗ HTTP Error: 302 - Found";
    }
    void redirects()
    {
        server.route("/relative", answer(302, "Found", {{"Location", "ok"}}));
        server.route("/loop", answer(301, "Moved Permanently", {{"Location", "/loop"}}));
        server.route("/to-ftp", answer(302, "Found", {{"Location", "ftp://127.0.0.1/file"}}));
        QFETCH(QString, address);
        QFETCH(QString, status);
        Dialog d;
        QVERIFY(d.validate_and_wait(address));
        QCOMPARE(d.status()->text(), status);
    }

    void insert_uses_the_checked_address_without_asking_again()
    {
        Dialog d(LinkDialog::Kind::Hyperlink, QStringLiteral("word"));
        // The leading spaces are trimmed: the markdown below holds the bare address, and Insert
        // treats it as the one already checked.
        QVERIFY(d.validate_and_wait(QStringLiteral("  ") + server.url("/ok")));
        const qsizetype before = server.requests().size();
        // No wait is needed, since accepting a checked address is synchronous; the unchanged
        // request count shows no second HEAD was sent.
        d.insert()->click();
        QCOMPARE(d.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(d.dialog->markdown(), QStringLiteral("[word](%1)").arg(server.url("/ok")));
        QCOMPARE(server.requests().size(), before);
    }

    void insert_after_a_stale_check_checks_the_new_address()
    {
        Dialog d;
        QVERIFY(d.validate_and_wait(server.url("/ok")));
        d.url()->setText(server.url("/missing"));
        d.text()->setText(QStringLiteral("  a picture "));
        // The answer is queued for the prompt that Insert's failed check of /missing will raise.
        d.prompts.answer_button(StandardButton::No);
        QVERIFY(d.insert_and_wait());
        QCOMPARE(d.prompts.last().title, QStringLiteral("URL Validation Failed"));
        QCOMPARE(d.prompts.last().text,
                 QStringLiteral("HTTP Error: 404 - Not Found\n\nDo you want to insert anyway?"));
        QCOMPARE(d.prompts.last().buttons, QStringList({"Yes", "No"}));
        QCOMPARE(d.prompts.last().default_button, QStringLiteral("No"));
        QVERIFY(d.dialog->markdown().isEmpty()); // No: the dialog stays open
        QCOMPARE(server.request_lines().last(), QByteArray("HEAD /missing"));

        // Yes now accepts. The alt text is trimmed to "a picture", and the address is kept even
        // though its check failed.
        d.prompts.answer_button(StandardButton::Yes);
        QVERIFY(d.insert_and_wait());
        QCOMPARE(d.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(d.dialog->markdown(), QStringLiteral("![a picture](%1)").arg(server.url("/missing")));
        QVERIFY(d.prompts.verdict().isEmpty());
    }

    void insert_anyway_keeps_the_normalised_address_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("message");
        const QString host = QStringLiteral("127.0.0.1:%1/page").arg(server.port());
        // Without a scheme the check speaks HTTPS to a plain HTTP server and fails; the link
        // text is the address as typed.
        QTest::newRow("no scheme") << host << QStringLiteral("[%1](https://%1)").arg(host) << "Connection";
        // The text field is cleared in the test, so the address as typed becomes the link text.
        QTest::newRow("ftp") << "ftp://host/file.png" << "[ftp://host/file.png](ftp://host/file.png)"
                             << "Connection failed: FTP addresses cannot be checked, only HTTP and HTTPS";
    }
    void insert_anyway_keeps_the_normalised_address()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Dialog d(LinkDialog::Kind::Hyperlink, QStringLiteral("prefilled"));
        // The prefilled text is removed so that the link text falls back to the address.
        d.text()->clear();
        d.url()->setText(typed);
        d.prompts.answer_button(StandardButton::Yes);
        QVERIFY(d.insert_and_wait());
        QVERIFY2(d.prompts.last().text.startsWith(message), qPrintable(d.prompts.last().text));
        QTEST(d.dialog->markdown(), "inserted");
    }

    void no_scheme_is_checked_over_https()
    {
        const qsizetype before = server.requests().size();
        Dialog d;
        QVERIFY(d.validate_and_wait(QStringLiteral("127.0.0.1:%1/page").arg(server.port())));
        QVERIFY2(d.status()->text().startsWith(QStringLiteral("✗ Connection")), qPrintable(d.status()->text()));
        // What reached the server was a TLS handshake, never a plain request.
        QCOMPARE(server.requests().mid(before), QList<QByteArray>({QByteArray("\x16\x03\x01", 3)}));
    }

    void closing_while_validating_leaves_nothing_behind()
    {
        const int open_before = server.open_connections();
        const qsizetype before = server.requests().size();
        // The 60 s time-out keeps the check running until the dialog is destroyed.
        auto d = std::make_unique<Dialog>(LinkDialog::Kind::Image, QString(), 60s);
        d->url()->setText(server.url("/silent"));
        d->validate()->click();
        // Waits until the HEAD has reached the server, so the check is really in flight when the
        // dialog goes.
        QTRY_COMPARE(server.requests().size(), before + 1);
        QCOMPARE(BackgroundUrlCheck::live_count(), 1);
        d.reset();
        // The count drops during reset() itself, so destroying the dialog ends its check
        // synchronously.
        QCOMPARE(BackgroundUrlCheck::live_count(), 0);
        QTRY_COMPARE(server.open_connections(), open_before); // the request was dropped
    }

    // Insert on an address not yet checked checks it without holding the dialog: it shows
    // "Validating…", and closing it then, however it is closed, drops the check and inserts
    // nothing, even when the answer would have been good.
    void closing_during_the_insert_check_inserts_nothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("the window manager's close") << "close";
        QTest::newRow("Escape") << "escape";
    }
    void closing_during_the_insert_check_inserts_nothing()
    {
        QFETCH(QString, how);
        // Like /silent, /held never answers, so the check is still open when the dialog is closed.
        server.route("/held", {200, "OK", {}, true});
        const int open_before = server.open_connections();
        const qsizetype before = server.requests().size();
        Dialog d(LinkDialog::Kind::Hyperlink, QStringLiteral("word"), 60s);
        QSignalSpy finished(d.dialog.get(), &QDialog::finished);
        // Shown and exposed so that close() and Escape go through a real top-level window.
        d.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.dialog.get()));
        d.url()->setText(server.url("/held"));
        d.insert()->click();
        // Insert on an address not yet checked starts a check instead of accepting.
        QCOMPARE(d.status()->text(), QStringLiteral("Validating…"));
        QVERIFY(!d.insert()->isEnabled());
        QVERIFY(!d.validate()->isEnabled());
        QTRY_COMPARE(server.requests().size(), before + 1);
        QCOMPARE(BackgroundUrlCheck::live_count(), 1);
        if (how == u"cancel")
            child<QPushButton>(*d.dialog, "cancel_button")->click();
        else if (how == u"close")
            QVERIFY(d.dialog->close());
        else
            QTest::keyClick(d.dialog.get(), Qt::Key_Escape);
        // Exactly one finished signal with Rejected, whichever of the three ways closed it.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(d.dialog->result(), int(QDialog::Rejected));
        QCOMPARE(BackgroundUrlCheck::live_count(), 0);
        QTRY_COMPARE(server.open_connections(), open_before);
        QVERIFY(d.dialog->markdown().isEmpty());
        // No "URL Validation Failed" question was asked, since the dropped check gave no verdict.
        QVERIFY(d.prompts.records().isEmpty());
    }

    void the_editor_gets_the_link_in_one_step()
    {
        QWidget window;
        // The editor is owned by window, which deletes it.
        auto* editor = new CodeEditor(&window);
        ScriptedPrompts prompts;
        MarkdownEditing area(editor, prompts, &window);
        area.set_url_check_timeout(1500ms);
        // The dialog's style sheet comes from this function; the test then checks the opened
        // dialog carries it.
        area.set_dialog_style_sheet([] { return QStringLiteral("QDialog { color: black; }"); });
        editor->setPlainText(QStringLiteral("ஒரு தமிழ் சொல்"));
        QTextCursor cursor = editor->textCursor();
        // "ஒரு " is 4 UTF-16 units and "தமிழ்" is 5, so positions 4 to 9 select exactly the second
        // word, which the dialog then prefills.
        cursor.setPosition(4);
        cursor.setPosition(9, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);

        QString prefilled;
        QString style;
        // A zero-delay timer runs inside the modal loop that _insert_hyperlink opens, so the
        // lambda finds the open dialog and fills it.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<LinkDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            style = dialog->styleSheet();
            prefilled = child<QLineEdit>(*dialog, "text_edit")->text();
            child<QLineEdit>(*dialog, "url_edit")->setText(server.url("/"));
            child<QPushButton>(*dialog, "insert_button")->click();
        });
        // Returns only after the dialog closes, so the checks below see the finished edit.
        area._insert_hyperlink();
        QCOMPARE(prefilled, QStringLiteral("தமிழ்"));
        QCOMPARE(style, QStringLiteral("QDialog { color: black; }"));
        const QString link = QStringLiteral("[தமிழ்](%1)").arg(server.url("/"));
        QCOMPARE(editor->documentText(), QStringLiteral("ஒரு ") + link + QStringLiteral(" சொல்"));
        // One undo restores the original text, so the link replaced the selection in a single edit
        // step.
        editor->undo();
        QCOMPARE(editor->documentText(), QStringLiteral("ஒரு தமிழ் சொல்"));

        // Cancel, even while a check runs, inserts nothing and asks nothing.
        QTimer::singleShot(0, this, [&] {
            // The previous dialog was accepted and closed, so the active modal widget here is the
            // image dialog.
            auto* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            child<QLineEdit>(*dialog, "url_edit")->setText(server.url("/silent"));
            child<QPushButton>(*dialog, "validate_button")->click();
            // Cancel follows Validate URL at once, while the /silent check is still running.
            child<QPushButton>(*dialog, "cancel_button")->click();
        });
        area._insert_image();
        QCOMPARE(editor->documentText(), QStringLiteral("ஒரு தமிழ் சொல்"));
        // The running check ended with the dialog, and no prompt was raised.
        QCOMPARE(BackgroundUrlCheck::live_count(), 0);
        QVERIFY(prompts.records().isEmpty());
    }
};

// Widgets are created, so this needs the full QApplication.
QTEST_MAIN(TestLinkDialog)
#include "test_link_dialog.moc"
