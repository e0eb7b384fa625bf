// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard switching on a plain X11 desktop: the real program on an X server whose keymap has
// two groups, US English and Tamil (InScript), and no IBus. Two Control taps lock the Tamil
// group on the server, so the «a» key types the Tamil vowel sign ோ; two more go back to English.
// Keys are pressed through XTest, as a keyboard would press them: xdotool locks the group its
// key symbol is in for each key and restores the group it found afterwards, which would both
// pick the letter and undo a switch made in the meantime. What is checked is what the server and the saved file show.
#include "e2e_test.h"
#include "support/missing_tool.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// Xlib last: its macros would clash with Qt's names.
#include <X11/extensions/XTest.h>
#include "keyboard/private_x_server.h"

using kavrel::test::x_locked_group;

namespace {

// Presses and releases, one after the other, the keys that carry `keysym_names` in the first
// group, whatever group is locked: the server makes of them what the locked group says.
bool press_physical_keys(const QString& display_name, std::initializer_list<const char*> keysym_names)
{
    Display* display = XOpenDisplay(display_name.toLatin1().constData());
    if (!display)
        return false;
    bool pressed = true;
    for (const char* name : keysym_names) {
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name));
        pressed = pressed && code != 0 && XTestFakeKeyEvent(display, code, 1, 0) && XTestFakeKeyEvent(display, code, 0, 0);
    }
    XSync(display, 0);
    XCloseDisplay(display);
    return pressed;
}

} // namespace

class XkbEndToEndTest : public E2eTest {
    Q_OBJECT

private Q_SLOTS:
    void double_control_locks_the_tamil_group_and_back();
    void builtin_tamil_keyboard_types_on_a_us_only_keymap();

private:
    bool set_keymap(const QStringList& arguments) const
    {
        QProcess tool;
        tool.start(QStringLiteral("setxkbmap"), QStringList{QStringLiteral("-display"), display()} + arguments);
        return tool.waitForFinished(kToolTimeoutMs) && tool.exitStatus() == QProcess::NormalExit
            && tool.exitCode() == 0;
    }

    // Starts the program on a note.txt holding "draft ", with no IBus in its session, and puts
    // the caret at the end; the window once it shows.
    std::optional<XWindow> open_note_without_ibus(QProcess*& app)
    {
        if (!write_bytes(home_file(QStringLiteral("note.txt")), "draft "))
            return std::nullopt;
        QProcessEnvironment env;
        env.insert(QStringLiteral("IBUS_ADDRESS"), QString());
        app = launch({home_file(QStringLiteral("note.txt"))}, env);
        std::optional<XWindow> main = wait_window(app, named(QStringLiteral("note.txt - Kavrel")), kWindowTimeoutMs);
        if (!main || !keys(*main, {QStringLiteral("ctrl+End")}))
            return std::nullopt;
        return main;
    }
};

void XkbEndToEndTest::double_control_locks_the_tamil_group_and_back()
{
    if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
        KAVREL_MISSING_TOOL("setxkbmap is not installed");
    if (!qEnvironmentVariableIsEmpty("KAVREL_E2E_DISPLAY"))
        QSKIP("changes the display's keymap: runs on a private display only");
    QVERIFY(set_keymap({QStringLiteral("-layout"), QStringLiteral("us,in"), QStringLiteral("-variant"),
                        QStringLiteral(",tam")}));
    QCOMPARE(x_locked_group(display()), 0);

    const QString note = home_file(QStringLiteral("note.txt"));
    // No IBus in this session: the program takes the X server's groups.
    QProcess* app = nullptr;
    std::optional<XWindow> main = open_note_without_ibus(app);
    QVERIFY(main);

    // Two taps: the Tamil group is locked, and «a» types ோ.
    QVERIFY(focus(*main));
    QVERIFY(press_physical_keys(display(), {"Control_L", "Control_L"}));
    QVERIFY2(wait_until([&] { return x_locked_group(display()) == 1; }, kStepTimeoutMs),
             qPrintable(QString::number(x_locked_group(display()))));
    QVERIFY(press_physical_keys(display(), {"a"}));
    QVERIFY(wait_window(app, named(QStringLiteral("note.txt* - Kavrel")), kStepTimeoutMs));

    // Two taps again: English, and «a» is «a».
    QVERIFY(focus(*main));
    QVERIFY(press_physical_keys(display(), {"Control_L", "Control_L"}));
    QVERIFY(wait_until([&] { return x_locked_group(display()) == 0; }, kStepTimeoutMs));
    QVERIFY(press_physical_keys(display(), {"a"}));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
    QVERIFY(wait_window(app, named(QStringLiteral("note.txt - Kavrel")), kStepTimeoutMs));
    QCOMPARE(file_bytes(note), QStringLiteral("draft \u0BCBa").toUtf8());

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
    // The keymap goes back to one group for the scenarios after this one.
    QVERIFY(set_keymap({QStringLiteral("-layout"), QStringLiteral("us")}));
}

// The common Linux desktop: a keymap of US English only and no IBus, so nothing of the system's
// types Tamil. Two Control taps switch to Kavrel's own Tamil99 keyboard; the same US keys then
// type Tamil, and after two more taps English again.
void XkbEndToEndTest::builtin_tamil_keyboard_types_on_a_us_only_keymap()
{
#if !defined(KAVREL_HAVE_M17N)
    QSKIP("built without m17n: there are no built-in keyboards");
#endif
    if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
        KAVREL_MISSING_TOOL("setxkbmap is not installed");
    if (!qEnvironmentVariableIsEmpty("KAVREL_E2E_DISPLAY"))
        QSKIP("changes the display's keymap: runs on a private display only");
    QVERIFY(set_keymap({QStringLiteral("-layout"), QStringLiteral("us")}));

    const QString note = home_file(QStringLiteral("note.txt"));
    QProcess* app = nullptr;
    std::optional<XWindow> main = open_note_without_ibus(app);
    QVERIFY(main);

    // Tamil99: v p hh kf is வணக்கம்.
    const std::initializer_list<const char*> vanakkam = {"v", "p", "h", "h", "k", "f"};
    QVERIFY(focus(*main));
    QVERIFY(press_physical_keys(display(), {"Control_L", "Control_L"}));
    QVERIFY(press_physical_keys(display(), vanakkam));
    QVERIFY(wait_window(app, named(QStringLiteral("note.txt* - Kavrel")), kStepTimeoutMs));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
    const QByteArray tamil = QStringLiteral("draft வணக்கம்").toUtf8();
    QVERIFY2(wait_until([&] { return file_bytes(note) == tamil; }, kStepTimeoutMs), file_bytes(note).constData());

    // Two taps more: the same keys type English. The keymap never changed.
    QVERIFY(focus(*main));
    QVERIFY(press_physical_keys(display(), {"Control_L", "Control_L", "space"}));
    QVERIFY(press_physical_keys(display(), vanakkam));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
    const QByteArray both = tamil + " vphhkf";
    QVERIFY2(wait_until([&] { return file_bytes(note) == both; }, kStepTimeoutMs), file_bytes(note).constData());
    QCOMPARE(x_locked_group(display()), 0);

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

QTEST_GUILESS_MAIN(XkbEndToEndTest)
#include "test_e2e_xkb.moc"
