// SPDX-License-Identifier: GPL-3.0-or-later
// Open-document requests from the operating system, before and after the window exists.
#include "app/kavrel_application.h"
#include "app/notepad.h"
#include "editor/code_editor.h"
#include "support/window_fixture.h"

#include <QFileOpenEvent>
#include <QtTest>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// Prefixes the name with the compile-time fixtures directory.
QString fixture(const QString& name)
{
    return QStringLiteral(KAVREL_FIXTURES_DIR "/") + name;
}

KavrelApplication& app()
{
    // The cast relies on main having constructed a KavrelApplication as the single application
    // instance.
    return *static_cast<KavrelApplication*>(QCoreApplication::instance());
}

bool send_open_request(const QString& path)
{
    QFileOpenEvent event(path);
    // sendEvent delivers the event synchronously and returns the application's handler result.
    return QCoreApplication::sendEvent(&app(), &event);
}

} // namespace

class TestApplicationEvents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Runs before each test function, so no pending path or window pointer carries over from
        // an earlier test.
        app()._pending_file_open.reset();
        app()._main_window = nullptr;
    }

    void requests_wait_for_the_window()
    {
        QVERIFY(send_open_request(QStringLiteral("/tmp/first.txt")));
        QVERIFY(send_open_request(QStringLiteral("/tmp/second.txt")));
        // With no window, only the latest request is kept, and it replaces the first.
        QCOMPARE(app()._pending_file_open, QStringLiteral("/tmp/second.txt"));

        QVERIFY(send_open_request(QString())); // empty: nothing happens, still handled
        QCOMPARE(app()._pending_file_open, QStringLiteral("/tmp/second.txt"));
    }

    void request_opens_in_the_window()
    {
        WindowFixture f;
        // Once a window is set, the request opens there directly and nothing is left pending.
        app()._main_window = f.window.get();
        QVERIFY(send_open_request(fixture(QStringLiteral("utf8-crlf.txt"))));
        QCOMPARE(NotepadProbe(*f.window).document().current_path, fixture(QStringLiteral("utf8-crlf.txt")));
        QVERIFY(!app()._pending_file_open);
    }

    void cancelled_request_is_dropped()
    {
        WindowFixture f;
        app()._main_window = f.window.get();
        f.window->editor->insertPlainText(QStringLiteral("unsaved"));
        // Cancel is the answer given while the editor has unsaved text. The path stays unset, the
        // text is kept, and the request is not stored as pending.
        f.prompts->answer_button(StandardButton::Cancel);
        QVERIFY(send_open_request(fixture(QStringLiteral("utf8-crlf.txt"))));
        QVERIFY(!NotepadProbe(*f.window).document().current_path);
        QCOMPARE(f.window->editor->documentText(), QStringLiteral("unsaved"));
        QVERIFY(!app()._pending_file_open);
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void palette_snapshot_is_taken_once()
    {
        // Resetting makes the first store_os_palette call record the snapshot. The second call,
        // made after the palette changes, must not overwrite it.
        app()._kavrel_os_palette.reset();
        const QPalette original = app().palette();
        app().store_os_palette();
        QPalette changed = original;
        changed.setColor(QPalette::Window, Qt::magenta);
        QApplication::setPalette(changed);
        app().store_os_palette();
        QCOMPARE(app()._kavrel_os_palette->color(QPalette::Window), original.color(QPalette::Window));
        // Restores the application palette so later tests see the original.
        QApplication::setPalette(original);
    }
};

int main(int argc, char** argv)
{
    // A KavrelApplication must exist before qExec, both for the event delivery and for the cast in
    // app().
    KavrelApplication application(argc, argv);
    TestApplicationEvents test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_application_events.moc"
