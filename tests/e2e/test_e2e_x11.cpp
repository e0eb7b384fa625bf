// SPDX-License-Identifier: GPL-3.0-or-later
// The window's first-half features as a user meets them in the real binary: saving, decoding,
// closing, spacing and margins, the document lock, corrupt settings, the word index overlay
// and damaged text.
#include "e2e_test.h"

#include <QDir>
#include <QJsonObject>
#include <QStringEncoder>
#include <QTest>

class EndToEndTest : public E2eTest {
    Q_OBJECT

private Q_SLOTS:
    void untitled_document_is_saved_through_save_as();
    void utf16_file_from_command_line_is_saved_as_utf8();
    void closing_with_unsaved_changes_asks_first();
    void line_spacing_and_margins_survive_restart();
    void second_window_marks_the_shared_document();
    void corrupt_settings_exit_leaves_the_file_alone();
    void word_index_shortcut_toggles_and_is_remembered();
    void cut_tamil_file_opens_with_a_warning_and_keeps_its_original();
};

// Checks the titles a user sees: "Untitled" at start, an asterisk once typing makes the document
// dirty, then the saved file's name. The file must hold exactly the typed text, with Return
// written as one "\n", the Tamil text as UTF-8 and no newline added at the end.
void EndToEndTest::untitled_document_is_saved_through_save_as()
{
    QProcess* app = launch({});
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("Untitled - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);

    QVERIFY(type(*main, QStringLiteral("Hello, Kavrel!")));
    QVERIFY(keys(*main, {QStringLiteral("Return")}));
    QVERIFY(type(*main, QStringLiteral("தமிழ் நாடு, typed text, saved as UTF-8")));
    // Waiting for the dirty title also makes sure the typed keys have reached the editor before
    // the save shortcut is sent.
    QVERIFY(wait_window(app, named(QStringLiteral("Untitled* - Kavrel")), kStepTimeoutMs));

    const QString path = home_file(QStringLiteral("note.txt"));
    // Plain Save on an untitled document is expected to open the Save As dialog, which
    // save_as_through_dialog then fills with path.
    QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
    QVERIFY(save_as_through_dialog(app, path));
    QVERIFY(wait_window(app, named(QStringLiteral("note.txt - Kavrel")), kStepTimeoutMs));
    QCOMPARE(file_bytes(path), QStringLiteral("Hello, Kavrel!\nதமிழ் நாடு, typed text, saved as UTF-8").toUtf8());

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    // With nothing unsaved, quitting must end the process without any prompt.
    QVERIFY(finished_cleanly(app));
}

// The file is UTF-16LE with CRLF line ends and no byte-order mark, so the program has to find the
// encoding from the bytes alone. Saving without any edit must rewrite it as UTF-8 with LF ends.
void EndToEndTest::utf16_file_from_command_line_is_saved_as_utf8()
{
    const QString text = QStringLiteral("First line of plain text.\r\nஇரண்டாம் வரி in Tamil.\r\nThird line.\r\n");
    QStringEncoder to_utf16le(QStringEncoder::Utf16LE);
    const QByteArray utf16 = to_utf16le.encode(text);
    // Guards the premise: if the encoder had put a byte-order mark in front, the scenario would no
    // longer test detection without one.
    QVERIFY(!utf16.startsWith("\xff\xfe"));
    const QString path = home_file(QStringLiteral("wide.txt"));
    QVERIFY(write_bytes(path, utf16));

    QProcess* app = launch({path});
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("wide.txt - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);

    // Nothing was typed, so there is no asterisk to wait for; the rewrite is seen by polling the
    // file's bytes instead.
    QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
    QString expected = text;
    // For example "Third line.\r\n" is expected back as "Third line.\n".
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTRY_COMPARE_WITH_TIMEOUT(file_bytes(path), expected.toUtf8(), kStepTimeoutMs);
    QVERIFY(wait_window(app, named(QStringLiteral("wide.txt - Kavrel")), kStepTimeoutMs));

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

// Goes through the quit prompt both ways. Escape cancels and the program keeps running with its
// text. "n" quits without saving and still writes the settings file.
void EndToEndTest::closing_with_unsaved_changes_asks_first()
{
    const NameMatch question = named(QStringLiteral("Unsaved Changes"));
    QProcess* app = launch({});
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("Untitled - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(type(*main, QStringLiteral("Draft text")));
    QVERIFY(wait_window(app, named(QStringLiteral("Untitled* - Kavrel")), kStepTimeoutMs));

    // Cancel (Escape) keeps the window and its text.
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    std::optional<XWindow> box = wait_window(app, question, kStepTimeoutMs);
    QVERIFY(box);
    QVERIFY(keys(*box, {QStringLiteral("Escape")}));
    QVERIFY(wait_gone(app, question));
    // Checked after the box is gone, so Escape has had its effect and did not end the process.
    QCOMPARE(app->state(), QProcess::Running);
    QVERIFY(wait_window(app, named(QStringLiteral("Untitled* - Kavrel")), kStepTimeoutMs));

    // The text is still there: Save As writes it.
    const QString kept = home_file(QStringLiteral("kept.txt"));
    // ctrl+shift+s asks for a path even though the document has none yet, the same as the untitled
    // case above.
    QVERIFY(keys(*main, {QStringLiteral("ctrl+shift+s")}));
    QVERIFY(save_as_through_dialog(app, kept));
    QVERIFY(wait_window(app, named(QStringLiteral("kept.txt - Kavrel")), kStepTimeoutMs));
    QCOMPARE(file_bytes(kept), QByteArray("Draft text"));

    QVERIFY(type(*main, QStringLiteral(" and more")));
    QVERIFY(wait_window(app, named(QStringLiteral("kept.txt* - Kavrel")), kStepTimeoutMs));
    // Baseline revision: the close below must write a larger one, which shows the settings are
    // saved on the No path too.
    const int revision_before_close = json_object(settings_path()).value(u"settings_revision").toInt();

    // No discards the edit, ends the process normally and writes the settings.
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    box = wait_window(app, question, kStepTimeoutMs);
    QVERIFY(box);
    // "n" answers No, so the " and more" edit is dropped and kept.txt must still hold only "Draft
    // text".
    QVERIFY(keys(*box, {QStringLiteral("n")}));
    QVERIFY(finished_cleanly(app));
    QCOMPARE(file_bytes(kept), QByteArray("Draft text"));
    const QJsonObject settings = json_object(settings_path());
    QVERIFY2(settings.value(u"settings_revision").toInt() > revision_before_close, file_bytes(settings_path()));
    // The remembered file is expected to be the full path exactly as home_file built it.
    QCOMPARE(settings.value(u"last_opened_file").toString(), kept);
}

// Sets two view options through the menus and checks that each one reaches the settings file while
// the program runs. It then restarts to check that the values are applied at start and written
// back on the next close.
void EndToEndTest::line_spacing_and_margins_survive_restart()
{
    QProcess* app = launch({});
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("Untitled - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);

    // View › Line Spacing › Double (fourth item), View › Margins › 15% (third item).
    QVERIFY(choose_in_submenu(app, *main, QStringLiteral("alt+v"), 0, 3));
    // The value must reach the file while the program still runs, so it is polled for up to
    // kStepTimeoutMs rather than read once.
    QTRY_COMPARE_WITH_TIMEOUT(json_object(settings_path()).value(u"line_spacing_preset").toString(),
                              QStringLiteral("double"), kStepTimeoutMs);
    QVERIFY(choose_in_submenu(app, *main, QStringLiteral("alt+v"), 1, 2));
    QTRY_COMPARE_WITH_TIMEOUT(json_object(settings_path()).value(u"text_margin_percent").toInt(), 15, kStepTimeoutMs);
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));

    QJsonObject settings = json_object(settings_path());
    QCOMPARE(settings.value(u"line_spacing_preset").toString(), QStringLiteral("double"));
    QCOMPARE(settings.value(u"text_margin_percent").toInt(), 15);
    const int revision_after_first_run = settings.value(u"settings_revision").toInt();

    // Closing writes the live window's own values, so the second run only hands them back
    // when it applied them at start.
    app = launch({});
    main = wait_window(app, named(QStringLiteral("Untitled - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
    settings = json_object(settings_path());
    // A larger revision proves the second run rewrote the file. The unchanged values therefore
    // come from its own window and not from a file left untouched.
    QVERIFY2(settings.value(u"settings_revision").toInt() > revision_after_first_run, file_bytes(settings_path()));
    QCOMPARE(settings.value(u"line_spacing_preset").toString(), QStringLiteral("double"));
    QCOMPARE(settings.value(u"text_margin_percent").toInt(), 15);
}

// Two processes open the same file. The first keeps the plain title, the second adds "(open in
// another window)", and the first's title must not change.
void EndToEndTest::second_window_marks_the_shared_document()
{
    const QString path = home_file(QStringLiteral("shared.txt"));
    QVERIFY(write_bytes(path, "Shared text\n"));
    const QString owned_title = QStringLiteral("shared.txt - Kavrel");
    const QString shared_title = QStringLiteral("shared.txt (open in another window) - Kavrel");

    QProcess* first = launch({path});
    std::optional<XWindow> first_main = wait_window(first, named(owned_title), kWindowTimeoutMs);
    QVERIFY(first_main);

    // The second window tells the user once ("Already Open") before it shows itself.
    QProcess* second = launch({path});
    const NameMatch notice = named(QStringLiteral("Already Open"));
    // The predicate accepts either the notice or a main window, so the wait succeeds whichever of
    // the two appears.
    std::optional<XWindow> shown = wait_window(
        second, [&](const QString& name) { return notice(name) || name.endsWith(u" - Kavrel"); }, kWindowTimeoutMs);
    QVERIFY(shown);
    if (notice(shown->name)) {
        QVERIFY(keys(*shown, {QStringLiteral("Return")}));
        // Return dismisses the notice; only after that does the main window of the second process
        // show.
        shown = wait_window(second, [](const QString& name) { return name.endsWith(u" - Kavrel"); }, kStepTimeoutMs);
        QVERIFY(shown);
    }
    QCOMPARE(shown->name, shared_title);
    // Reads the first window's current title from the X server by its id, showing that the second
    // launch left it unmarked.
    QCOMPARE(xdotool({QStringLiteral("getwindowname"), first_main->id}), owned_title);

    QVERIFY(keys(*shown, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(second));
    QVERIFY(keys(*first_main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(first));
}

// The settings file stops in the middle of an object, so it cannot be parsed. Escape on the
// "Corrupted Settings" prompt must end the program and leave those bytes as they were.
void EndToEndTest::corrupt_settings_exit_leaves_the_file_alone()
{
    const QByteArray corrupt = "{\n  \"line_spacing_preset\": \"double\",\n  \"text_margin_percent\": ";
    QVERIFY(write_bytes(settings_path(), corrupt));

    QProcess* app = launch({});
    std::optional<XWindow> prompt = wait_window(app, named(QStringLiteral("Corrupted Settings")), kWindowTimeoutMs);
    QVERIFY(prompt);
    QVERIFY(keys(*prompt, {QStringLiteral("Escape")}));
    QVERIFY(finished_cleanly(app));
    // A byte-for-byte comparison: neither a rewrite nor a reset of the file passes.
    QCOMPARE(file_bytes(settings_path()), corrupt);
}

// ctrl+shift+w turns the word index on, and the setting reaches the file before quitting. The
// second run shows it was restored, because the same single press then turns it off.
void EndToEndTest::word_index_shortcut_toggles_and_is_remembered()
{
    QProcess* app = launch({});
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("Untitled - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(keys(*main, {QStringLiteral("ctrl+shift+w")}));
    QTRY_VERIFY_WITH_TIMEOUT(json_object(settings_path()).value(u"word_index_enabled").toBool(), kStepTimeoutMs);
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
    QVERIFY(json_object(settings_path()).value(u"word_index_enabled").toBool());

    // The second run starts with the overlay shown; the same key hides it again.
    app = launch({});
    main = wait_window(app, named(QStringLiteral("Untitled - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(keys(*main, {QStringLiteral("ctrl+shift+w")}));
    // toBool(true) makes a missing key count as on, so only an explicit false passes.
    QTRY_VERIFY_WITH_TIMEOUT(!json_object(settings_path()).value(u"word_index_enabled").toBool(true), kStepTimeoutMs);
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

void EndToEndTest::cut_tamil_file_opens_with_a_warning_and_keeps_its_original()
{
    // A Tamil file cut after 20 bytes: the first 19 are whole characters, the 20th starts one.
    const QByteArray cut = QStringLiteral("தமிழ் நாடு hello").toUtf8().left(20);
    const QString path = home_file(QStringLiteral("cut.txt"));
    QVERIFY(write_bytes(path, cut));

    QProcess* app = launch({path});
    const std::optional<XWindow> warning = wait_window(app, named(QStringLiteral("Damaged Text")), kWindowTimeoutMs);
    QVERIFY(warning);
    QVERIFY(keys(*warning, {QStringLiteral("Return")}));
    // The title suffix warns that saving writes U+FFFD in place of the bytes that could not be
    // decoded.
    const QString damaged_title = QStringLiteral("cut.txt (saving replaces unreadable bytes) - Kavrel");
    std::optional<XWindow> main = wait_window(app, named(damaged_title), kStepTimeoutMs);
    QVERIFY(main);

    // Moves the caret past the replacement character, so the typed text is appended after it.
    QVERIFY(keys(*main, {QStringLiteral("ctrl+End")}));
    QVERIFY(type(*main, QStringLiteral(" and more")));
    QVERIFY(wait_window(app, named(QStringLiteral("cut.txt* (saving replaces unreadable bytes) - Kavrel")),
                        kStepTimeoutMs));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
    // After the save, both the asterisk and the warning suffix are gone.
    QVERIFY(wait_window(app, named(QStringLiteral("cut.txt - Kavrel")), kStepTimeoutMs));

    // The editor showed «தமிழ் ந» and one U+FFFD, which the save wrote with the typed text.
    QCOMPARE(file_bytes(path), (QStringLiteral("தமிழ் ந") + QChar(0xFFFD) + QStringLiteral(" and more")).toUtf8());
    const QDir kept(home_file(QStringLiteral("Documents/Kavrel")));
    // Exactly one copy of the original must exist, holding the 20 cut bytes unchanged.
    const QStringList originals = kept.entryList({QStringLiteral("damaged-cut-*.txt")}, QDir::Files);
    QCOMPARE(originals.size(), 1);
    QCOMPARE(file_bytes(kept.filePath(originals.first())), cut);

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

// The test process itself shows no widgets; the windows belong to the launched program.
QTEST_GUILESS_MAIN(EndToEndTest)

#include "test_e2e_x11.moc"
