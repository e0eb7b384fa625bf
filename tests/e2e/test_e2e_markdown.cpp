// SPDX-License-Identifier: GPL-3.0-or-later
// The Markdown editing commands as a user meets them in the real binary: Ctrl+B on a selected
// word and its undo, and Ctrl+K on a selected Tamil word with the address of a local server.
#include "e2e_test.h"
#include "support/http_test_server.h"

#include <QTest>
#include <QThread>

using kavrel::test::HttpTestServer;

namespace {

// An HTTP server on 127.0.0.1 with a thread of its own, so it answers while the test waits
// for xdotool.
class ServerThread {
public:
    // `setup` gives the server its routes, on the server's thread.
    explicit ServerThread(const std::function<void(HttpTestServer&)>& setup)
    {
        _thread.start();
        _context.moveToThread(&_thread);
        QMetaObject::invokeMethod(
            &_context,
            [&] {
                _server = new HttpTestServer;
                setup(*_server);
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(&_context, [this] { delete _server; }, Qt::BlockingQueuedConnection);
        _thread.quit();
        _thread.wait();
    }
    QString url() const { return _server->url(); }
    // What the server saw, read on its own thread.
    QList<QByteArray> request_lines()
    {
        QList<QByteArray> lines;
        QMetaObject::invokeMethod(
            &_context, [&] { lines = _server->request_lines(); }, Qt::BlockingQueuedConnection);
        return lines;
    }

private:
    QThread _thread;
    QObject _context;
    HttpTestServer* _server = nullptr;
};

} // namespace

class MarkdownEndToEndTest : public E2eTest {
    Q_OBJECT

private Q_SLOTS:
    void ctrl_b_makes_a_word_strong_and_one_undo_restores_it();
    void ctrl_k_links_a_selected_tamil_word_after_checking_the_address();
};

void MarkdownEndToEndTest::ctrl_b_makes_a_word_strong_and_one_undo_restores_it()
{
    const QString path = home_file(QStringLiteral("notes.md"));
    QVERIFY(write_bytes(path, "one word two"));
    QProcess* app = launch({path});
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("notes.md - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(focus(*main));

    QVERIFY(keys(*main, {QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+Right"), QStringLiteral("shift+Right"),
                         QStringLiteral("shift+Right"), QStringLiteral("shift+Right"), QStringLiteral("shift+Right"),
                         QStringLiteral("ctrl+b"), QStringLiteral("ctrl+s")}));
    QTRY_COMPARE_WITH_TIMEOUT(file_bytes(path), QByteArray("one **word** two"), kStepTimeoutMs);

    QVERIFY(keys(*main, {QStringLiteral("ctrl+z"), QStringLiteral("ctrl+s")}));
    QTRY_COMPARE_WITH_TIMEOUT(file_bytes(path), QByteArray("one word two"), kStepTimeoutMs);

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

void MarkdownEndToEndTest::ctrl_k_links_a_selected_tamil_word_after_checking_the_address()
{
    ServerThread server([](HttpTestServer& s) { s.route("/", {200, "OK", {}, false}); });
    const QString address = server.url();

    const QString path = home_file(QStringLiteral("links.md"));
    QVERIFY(write_bytes(path, QStringLiteral("ஒரு தமிழ்").toUtf8()));
    QProcess* app = launch({path});
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("links.md - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(focus(*main));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+End"), QStringLiteral("ctrl+shift+Left"), QStringLiteral("ctrl+k")}));

    std::optional<XWindow> dialog = wait_window(app, named(QStringLiteral("Insert Hyperlink")), kStepTimeoutMs);
    QVERIFY(dialog);
    QVERIFY(focus(*dialog));
    QVERIFY(type(*dialog, address));
    // Insert (the default button) checks the address on the spot, then inserts.
    QVERIFY(keys(*dialog, {QStringLiteral("Return")}));
    QVERIFY(wait_gone(app, named(QStringLiteral("Insert Hyperlink"))));
    QCOMPARE(server.request_lines(), QList<QByteArray>{"HEAD /"});

    QVERIFY(focus(*main));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(file_bytes(path)),
                              QStringLiteral("ஒரு [தமிழ்](%1)").arg(address), kStepTimeoutMs);

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

QTEST_GUILESS_MAIN(MarkdownEndToEndTest)
#include "test_e2e_markdown.moc"
