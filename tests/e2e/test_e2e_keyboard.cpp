// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard switching as a user meets it: two real Control taps toggle the layout and the
// status bar's label, a shortcut such as Ctrl+S between taps is no tap, and the Language Switch
// dialog turns the taps off. The program runs
// on a stand-in backend (see kavrel_fake_keyboard_main.cpp) that records each switch and the
// label shown after it.
#include "e2e_test.h"

#include <QFile>
#include <QJsonObject>
#include <QJsonValue>
#include <QTest>

class KeyboardEndToEndTest : public E2eTest {
    Q_OBJECT

protected Q_SLOTS:
    void init()
    {
        E2eTest::init();
        // The same program, on the stand-in keyboard backend.
        const QString program = program_dir() + QStringLiteral("/kavrel");
        QVERIFY(QFile::remove(program));
        QVERIFY(QFile::copy(QStringLiteral(KAVREL_FAKE_KEYBOARD_BINARY), program));
    }

private Q_SLOTS:
    void double_control_toggles_the_layout_and_chords_do_not();
    void language_switch_dialog_turns_the_double_tap_off();

private:
    // Starts the program on `note` (holding "draft") with the stand-in backend recording into
    // switches.log, and waits for its window.
    bool launch_on_note(const QString& note, QProcess** app, std::optional<XWindow>* main)
    {
        if (!write_bytes(note, "draft"))
            return false;
        QProcessEnvironment env;
        env.insert(QStringLiteral("KAVREL_FAKE_KEYBOARD"), home_file(QStringLiteral("switches.log")));
        *app = launch({note}, env);
        *main = wait_window(*app, named(QStringLiteral("note.txt - Kavrel")), kWindowTimeoutMs);
        return main->has_value();
    }

    QStringList record_lines() const
    {
        return QString::fromUtf8(file_bytes(home_file(QStringLiteral("switches.log"))))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

void KeyboardEndToEndTest::double_control_toggles_the_layout_and_chords_do_not()
{
    const QString note = home_file(QStringLiteral("note.txt"));
    QProcess* app = nullptr;
    std::optional<XWindow> main;
    QVERIFY(launch_on_note(note, &app, &main));

    // Two taps: Tamil.
    QVERIFY(keys(*main, {QStringLiteral("Control_L"), QStringLiteral("Control_L")}));
    const QStringList to_tamil{QStringLiteral("activate 00000449"), QStringLiteral("label Keyboard: Tamil")};
    QVERIFY2(wait_until([&] { return record_lines() == to_tamil; }, kStepTimeoutMs), qPrintable(record_lines().join('|')));

    // A tap, Ctrl+S (which saves), a tap: no switch. The saved file shows Ctrl+S was handled.
    QVERIFY(type(*main, QStringLiteral(" more")));
    QVERIFY(wait_window(app, named(QStringLiteral("note.txt* - Kavrel")), kStepTimeoutMs));
    QVERIFY(keys(*main, {QStringLiteral("Control_L"), QStringLiteral("ctrl+s"), QStringLiteral("Control_L")}));
    QVERIFY(wait_until([&] { return file_bytes(note).contains(" more"); }, kStepTimeoutMs));
    QVERIFY(wait_window(app, named(QStringLiteral("note.txt - Kavrel")), kStepTimeoutMs));

    // Ctrl+S disarms any first tap; then two taps: back to English. Only these two switches
    // were ever made.
    QVERIFY(keys(*main, {QStringLiteral("ctrl+s"), QStringLiteral("Control_L"), QStringLiteral("Control_L")}));
    const QStringList back{QStringLiteral("activate 00000449"), QStringLiteral("label Keyboard: Tamil"),
                           QStringLiteral("activate 00000409"), QStringLiteral("label Keyboard: English")};
    QVERIFY2(wait_until([&] { return record_lines().size() >= 4; }, kStepTimeoutMs), qPrintable(record_lines().join('|')));
    QCOMPARE(record_lines(), back);

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

void KeyboardEndToEndTest::language_switch_dialog_turns_the_double_tap_off()
{
    const QString note = home_file(QStringLiteral("note.txt"));
    QProcess* app = nullptr;
    std::optional<XWindow> main;
    QVERIFY(launch_on_note(note, &app, &main));
    QVERIFY(focus(*main));

    // Settings: Continue where you left off, Appearance..., Save Current Settings to,
    // Language Switch…
    QVERIFY(choose_in_menu(app, *main, QStringLiteral("alt+s"), QStringList(3, QStringLiteral("Down"))));
    std::optional<XWindow> dialog = wait_window(app, named(QStringLiteral("Language Switch")), kStepTimeoutMs);
    QVERIFY(dialog);
    QVERIFY(focus(*dialog));
    // The switch's check box has the focus: Space clears it, Return is OK.
    QVERIFY(keys(*dialog, {QStringLiteral("space"), QStringLiteral("Return")}));
    QVERIFY(wait_gone(app, named(QStringLiteral("Language Switch"))));
    QVERIFY(wait_until(
        [&] {
            const QJsonValue value = json_object(settings_path()).value(QStringLiteral("quick_switch_enabled"));
            return value.isBool() && !value.toBool();
        },
        kStepTimeoutMs));

    // Two taps switch nothing now; the typed Tamil and the save come after them.
    QVERIFY(focus(*main));
    QVERIFY(keys(*main, {QStringLiteral("Control_L"), QStringLiteral("Control_L"), QStringLiteral("ctrl+End")}));
    QVERIFY(type(*main, QStringLiteral(" தமிழ்")));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
    QVERIFY2(wait_until([&] { return file_bytes(note) == QStringLiteral("draft தமிழ்").toUtf8(); }, kStepTimeoutMs),
             file_bytes(note).constData());
    QCOMPARE(record_lines(), QStringList());

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

QTEST_GUILESS_MAIN(KeyboardEndToEndTest)
#include "test_e2e_keyboard.moc"
