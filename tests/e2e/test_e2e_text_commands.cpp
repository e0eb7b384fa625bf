// SPDX-License-Identifier: GPL-3.0-or-later
// The Edit menu's text commands as a user meets them in the real binary: Go To and Time/Date
// by their shortcuts, Collapse Blank Lines and Normalize Unicode (NFC) from the menu.
#include "e2e_test.h"

#include <QRegularExpression>
#include <QTest>

class TextCommandsEndToEndTest : public E2eTest {
    Q_OBJECT

private Q_SLOTS:
    void go_to_a_line_and_stamp_it_with_the_time();
    void collapse_blank_lines_and_normalize_tamil_from_the_edit_menu();

private:
    bool saved(const XWindow& main, const QString& path, const std::function<bool(const QString&)>& holds) const
    {
        return keys(main, {QStringLiteral("ctrl+s")})
               && wait_until([&] { return holds(QString::fromUtf8(file_bytes(path))); }, kStepTimeoutMs);
    }
};

void TextCommandsEndToEndTest::go_to_a_line_and_stamp_it_with_the_time()
{
    const QString path = home_file(QStringLiteral("diary.txt"));
    QVERIFY(write_bytes(path, QStringLiteral("முதல்\nsecond\nமூன்றாம்\n").toUtf8()));
    QProcess* app = launch({path});
    const std::optional<XWindow> main = wait_window(app, named(QStringLiteral("diary.txt - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(focus(*main));

    QVERIFY(keys(*main, {QStringLiteral("ctrl+g")}));
    const std::optional<XWindow> go_to = wait_window(app, named(QStringLiteral("Go To")), kStepTimeoutMs);
    QVERIFY(go_to);
    QVERIFY(type(*go_to, QStringLiteral("3")));
    QVERIFY(keys(*go_to, {QStringLiteral("Return")}));
    QVERIFY(wait_gone(app, named(QStringLiteral("Go To"))));

    // The caret stands at the start of line 3: F5 stamps it, then a Tamil word follows.
    QVERIFY(focus(*main));
    QVERIFY(keys(*main, {QStringLiteral("F5")}));
    QVERIFY(type(*main, QStringLiteral(" நாள் ")));
    const QRegularExpression expected(
        QStringLiteral("^முதல்\nsecond\n\\d\\d:\\d\\d \\d\\d-\\d\\d-\\d{4} நாள் மூன்றாம்\n$"));
    QVERIFY(saved(*main, path, [&](const QString& text) { return expected.match(text).hasMatch(); }));

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

void TextCommandsEndToEndTest::collapse_blank_lines_and_normalize_tamil_from_the_edit_menu()
{
    // «கொடு» written decomposed: KA, VOWEL SIGN E, VOWEL SIGN AA, then DA, VOWEL SIGN U.
    const QString decomposed = QStringLiteral("\u0B95\u0BC6\u0BBE\u0B9F\u0BC1");
    const QString composed = QStringLiteral("\u0B95\u0BCA\u0B9F\u0BC1");
    QVERIFY(decomposed.normalized(QString::NormalizationForm_C) == composed);

    const QString path = home_file(QStringLiteral("draft.md"));
    QVERIFY(write_bytes(path, (QStringLiteral("one\n\n\n\n") + decomposed + QStringLiteral("\n")).toUtf8()));
    QProcess* app = launch({path});
    const std::optional<XWindow> main = wait_window(app, named(QStringLiteral("draft.md - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(focus(*main));

    // The menu opens on its first entry, and Up wraps round to the last: the Edit menu ends with
    // Collapse Blank Lines, Insert Blank Lines, Normalize Unicode (NFC).
    QVERIFY(choose_in_menu(app, *main, QStringLiteral("alt+e"), QStringList(3, QStringLiteral("Up"))));
    QVERIFY(saved(*main, path, [&](const QString& text) { return text == QStringLiteral("one\n\n") + decomposed + "\n"; }));

    QVERIFY(choose_in_menu(app, *main, QStringLiteral("alt+e"), {QStringLiteral("Up")}));
    QVERIFY(saved(*main, path, [&](const QString& text) { return text == QStringLiteral("one\n\n") + composed + "\n"; }));

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

QTEST_GUILESS_MAIN(TextCommandsEndToEndTest)
#include "test_e2e_text_commands.moc"
