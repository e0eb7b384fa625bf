// SPDX-License-Identifier: GPL-3.0-or-later
// Unsaved work after a crash, as a user meets it in the real binary: a window killed after an
// autosave leaves its text behind, and the next start offers it back.
#include "e2e_test.h"

#include <QDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

class RecoveryEndToEndTest : public E2eTest {
    Q_OBJECT

private Q_SLOTS:
    void killed_window_text_is_offered_at_the_next_start();
};

// The shortest autosave interval is two minutes, so this scenario waits for one real tick.
void RecoveryEndToEndTest::killed_window_text_is_offered_at_the_next_start()
{
    QVERIFY(write_bytes(settings_path(), R"({"autosave_interval": 2})"));
    const QString text = QStringLiteral("அத்தியாயம் ஒன்று: the draft that must not be lost");
    const QDir folder(home_file(QStringLiteral("Documents/Kavrel")));

    QProcess* crashed = launch({});
    std::optional<XWindow> main = wait_window(crashed, named(QStringLiteral("Untitled - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(type(*main, text));
    QVERIFY(wait_window(crashed, named(QStringLiteral("Untitled* - Kavrel")), kStepTimeoutMs));

    const auto recovery_copies = [&folder] {
        return folder.entryList({QStringLiteral("recovery-*.txt")}, QDir::Files);
    };
    QVERIFY2(wait_until(
                 [&] {
                     const QStringList copies = recovery_copies();
                     return copies.size() == 1 && file_bytes(folder.filePath(copies[0])) == text.toUtf8();
                 },
                 150000),
             qPrintable(recovery_copies().join(u' ')));
    ::kill(static_cast<pid_t>(crashed->processId()), SIGKILL);
    QVERIFY(crashed->waitForFinished(kToolTimeoutMs));

    // The next start shows the window, then offers the copy; Return takes the default, Open.
    QProcess* app = launch({});
    std::optional<XWindow> offer = wait_window(app, named(QStringLiteral("Recover Unsaved Work")), kWindowTimeoutMs);
    QVERIFY(offer);
    QVERIFY(keys(*offer, {QStringLiteral("Return")}));
    main = wait_window(app, named(QStringLiteral("Untitled* - Kavrel")), kStepTimeoutMs);
    QVERIFY(main);

    // The recovered text is the document: saving asks where and writes it.
    const QString saved = home_file(QStringLiteral("recovered.txt"));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
    QVERIFY(save_as_through_dialog(app, saved));
    QVERIFY(wait_window(app, named(QStringLiteral("recovered.txt - Kavrel")), kStepTimeoutMs));
    QCOMPARE(file_bytes(saved), text.toUtf8());
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
    QCOMPARE(recovery_copies(), QStringList());
}

QTEST_MAIN(RecoveryEndToEndTest)
#include "test_e2e_recovery.moc"
