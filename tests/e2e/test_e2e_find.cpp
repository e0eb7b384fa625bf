// SPDX-License-Identifier: GPL-3.0-or-later
// Find, replace and web search in the real program: a Tamil word found from the Find dialog,
// the same word found in both of its stored forms (typed and pasted) and a Replace All of a vowel
// sign that leaves every letter whole in the saved bytes, a replacement that splits a paragraph
// and one undo that joins it again, and Ctrl+E handing
// the browser a percent-encoded Tamil search. The browser is a recording script that the
// program finds first on PATH under the name the desktop uses to open addresses (xdg-open).
#include "e2e_test.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTest>

class FindEndToEndTest : public E2eTest {
    Q_OBJECT

private Q_SLOTS:
    void find_dialog_selects_a_tamil_word();
    void both_forms_are_found_and_stay_whole();
    void replace_with_a_line_break_and_undo_it();
    void search_with_google_opens_the_browser();

private:
    // Opens Edit › Replace… from the keyboard (the platform may give Replace no shortcut):
    // the menu opens with Undo current, and Redo, Cut, Copy, Paste, Find…, Find Next come
    // before Replace….
    bool open_replace_dialog(const QProcess* app, const XWindow& main) const
    {
        const int base = int(windows_of(app).size());
        if (!keys(main, {QStringLiteral("alt+e")})
            || !wait_until([&] { return windows_of(app).size() >= base + 1; }, kStepTimeoutMs))
            return false;
        bool ok = false;
        xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")}
                    + QStringList(7, QStringLiteral("Down")) + QStringList{QStringLiteral("Return")},
                &ok);
        return ok;
    }

    // Saves with Ctrl+S and waits until the file holds `expected`.
    bool saved_as(const XWindow& main, const QString& path, const QByteArray& expected) const
    {
        return keys(main, {QStringLiteral("ctrl+s")})
               && wait_until([&] { return file_bytes(path) == expected; }, kStepTimeoutMs);
    }
};

void FindEndToEndTest::find_dialog_selects_a_tamil_word()
{
    const QString path = home_file(QStringLiteral("tamil.txt"));
    QVERIFY(write_bytes(path, QStringLiteral("ஒன்று தமிழ் இரண்டு தமிழ்\n").toUtf8()));
    QProcess* app = launch({path});
    const std::optional<XWindow> main = wait_window(app, named(QStringLiteral("tamil.txt - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);

    QVERIFY(keys(*main, {QStringLiteral("ctrl+f")}));
    const std::optional<XWindow> find = wait_window(app, named(QStringLiteral("Find")), kStepTimeoutMs);
    QVERIFY(find);
    QVERIFY(type(*find, QStringLiteral("தமிழ்")));
    QVERIFY(keys(*find, {QStringLiteral("Return")}));
    // The dialog closes with Escape; typing over the selection shows what was found.
    QVERIFY(keys(*find, {QStringLiteral("Escape")}));
    QVERIFY(wait_gone(app, named(QStringLiteral("Find"))));
    QVERIFY(type(*main, QStringLiteral("X")));
    QVERIFY(saved_as(*main, path, QStringLiteral("ஒன்று X இரண்டு தமிழ்\n").toUtf8()));

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

void FindEndToEndTest::both_forms_are_found_and_stay_whole()
{
    // «கொடு» with its vowel sign as one code point (U+0BCA), and as two (U+0BC6 U+0BBE), the
    // way another keyboard types it.
    const QString composed = QStringLiteral("\u0B95\u0BCA\u0B9F\u0BC1");
    const QString decomposed = QStringLiteral("\u0B95\u0BC6\u0BBE\u0B9F\u0BC1");
    const QString path = home_file(QStringLiteral("forms.txt"));
    QVERIFY(write_bytes(path, (QStringLiteral("பாடு ") + composed + u'\n').toUtf8()));
    QProcess* app = launch({path});
    const std::optional<XWindow> main = wait_window(app, named(QStringLiteral("forms.txt - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);

    // The decomposed form typed key by key at the end of the first line.
    QVERIFY(keys(*main, {QStringLiteral("ctrl+Home"), QStringLiteral("End")}));
    QVERIFY(type(*main, u' ' + decomposed));

    // Find, typed in the composed form: the first Return selects the composed word, the second
    // the decomposed one, which is then copied and pasted at the end of the line.
    QVERIFY(keys(*main, {QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+f")}));
    const std::optional<XWindow> find = wait_window(app, named(QStringLiteral("Find")), kStepTimeoutMs);
    QVERIFY(find);
    QVERIFY(type(*find, composed));
    QVERIFY(keys(*find, {QStringLiteral("Return"), QStringLiteral("Return"), QStringLiteral("Escape")}));
    QVERIFY(wait_gone(app, named(QStringLiteral("Find"))));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+c"), QStringLiteral("End")}));
    QVERIFY(type(*main, QStringLiteral(" ")));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+v")}));
    const QString line = QStringLiteral("பாடு ") + composed + u' ' + decomposed + u' ' + decomposed;
    QVERIFY(saved_as(*main, path, (line + u'\n').toUtf8()));

    // Replace All «ா» → «ே»: «பாடு» becomes «பேடு»; the ா inside either form of ொ is no letter
    // of its own and stays, so no «கெே» appears in the file.
    QVERIFY(open_replace_dialog(app, *main));
    const std::optional<XWindow> replace = wait_window(app, named(QStringLiteral("Replace")), kStepTimeoutMs);
    QVERIFY(replace);
    QVERIFY(type(*replace, QStringLiteral("ா")));
    QVERIFY(keys(*replace, {QStringLiteral("Tab")}));
    QVERIFY(type(*replace, QStringLiteral("ே")));
    // Tab goes on past the escape-sequence link, Find Next and Replace to Replace All.
    QVERIFY(keys(*replace, {QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                            QStringLiteral("space"), QStringLiteral("Escape")}));
    QVERIFY(wait_gone(app, named(QStringLiteral("Replace"))));
    QString expected = line;
    expected.replace(0, 2, QStringLiteral("பே"));
    QVERIFY(saved_as(*main, path, (expected + u'\n').toUtf8()));

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

void FindEndToEndTest::replace_with_a_line_break_and_undo_it()
{
    const QString path = home_file(QStringLiteral("split.txt"));
    QVERIFY(write_bytes(path, "One. Two.\n"));
    QProcess* app = launch({path});
    const std::optional<XWindow> main = wait_window(app, named(QStringLiteral("split.txt - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);

    QVERIFY(open_replace_dialog(app, *main));
    const std::optional<XWindow> replace = wait_window(app, named(QStringLiteral("Replace")), kStepTimeoutMs);
    QVERIFY(replace);
    // The find field has the focus; Tab goes on to the replace field, where Return replaces.
    QVERIFY(type(*replace, QStringLiteral(". ")));
    QVERIFY(keys(*replace, {QStringLiteral("Tab")}));
    QVERIFY(type(*replace, QStringLiteral(".\\n")));
    QVERIFY(keys(*replace, {QStringLiteral("Return"), QStringLiteral("Escape")}));
    QVERIFY(wait_gone(app, named(QStringLiteral("Replace"))));
    QVERIFY(saved_as(*main, path, "One.\nTwo.\n"));

    QVERIFY(keys(*main, {QStringLiteral("ctrl+z")}));
    QVERIFY(saved_as(*main, path, "One. Two.\n"));

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

void FindEndToEndTest::search_with_google_opens_the_browser()
{
    // The recording browser: writes each address it is given, one a line.
    const QString bin = home_file(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString log = home_file(QStringLiteral("browser.log"));
    const QString stub = bin + QStringLiteral("/xdg-open");
    QVERIFY(write_bytes(stub, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n").arg(log).toUtf8()));
    QVERIFY(QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const QString path = home_file(QStringLiteral("word.txt"));
    QVERIFY(write_bytes(path, QStringLiteral("தமிழ் மொழி\n").toUtf8()));
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    QProcess* app = launch({path}, extra);
    const std::optional<XWindow> main = wait_window(app, named(QStringLiteral("word.txt - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);

    // The caret starts in the first word: Ctrl+E searches for it.
    QVERIFY(keys(*main, {QStringLiteral("ctrl+e")}));
    QVERIFY(wait_until([&] { return !file_bytes(log).isEmpty(); }, kStepTimeoutMs));
    QCOMPARE(file_bytes(log), QByteArray("https://www.google.com/search?q=%E0%AE%A4%E0%AE%AE%E0%AE%BF%E0%AE%B4%E0%AF%8D\n"));

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

QTEST_GUILESS_MAIN(FindEndToEndTest)
#include "test_e2e_find.moc"
