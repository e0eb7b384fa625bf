// SPDX-License-Identifier: GPL-3.0-or-later
// Find, replace and web search as the window runs them: the dialogs and their prefill, forward
// search with wrap-around, Replace and Replace All with their messages and undo step, the busy
// indicator, and the exact addresses the browser is handed. Tamil typed in either stored form is
// found alike, and Replace All never leaves a letter cluster broken.
#include "analysis/letter_clusters.h"
#include "app/notepad.h"
#include "editor/code_editor.h"
#include "find/find_replace.h"
#include "find/find_replace_dialog.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStatusBar>
#include <QtTest>

using namespace kavrel;
using namespace kavrel::test;

namespace {

void select(Notepad& w, int from, int to)
{
    QTextCursor cursor = w.editor->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    w.editor->setTextCursor(cursor);
}

void place_caret(Notepad& w, int at)
{
    select(w, at, at);
}

std::pair<int, int> selection(const Notepad& w)
{
    const QTextCursor cursor = w.editor->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd()};
}

QString message(const Notepad& w)
{
    return w.status->currentMessage();
}

void trigger(Notepad& w, const char* command)
{
    QAction* action = w.findChild<QAction*>(QLatin1String(command));
    QVERIFY2(action, command);
    action->trigger();
}

// The fully encoded address of the one search the desktop was asked to open.
QString opened_url(const WindowFixture& f)
{
    return f.desktop->urls.isEmpty() ? QString() : f.desktop->urls.last().toString(QUrl::FullyEncoded);
}

// «கொடு» stored composed (U+0BCA) and decomposed (U+0BC6 U+0BBE).
const QString KODU = QStringLiteral("\u0B95\u0BCA\u0B9F\u0BC1");
const QString KODU_DECOMPOSED = QStringLiteral("\u0B95\u0BC6\u0BBE\u0B9F\u0BC1");

// The letter clusters of `text` that are no well-formed Tamil letter: each cluster, once in NFC,
// must be a vowel, a consonant (or one of the conjuncts க்ஷ, ஸ்ரீ) with at most one vowel sign or
// the virama, or something without Tamil in it.
QStringList broken_clusters(const QString& text)
{
    static const QRegularExpression letter(QStringLiteral(
        "^(?:[\u0B85-\u0B94]|(?:[\u0B95-\u0BB9]|\u0B95\u0BCD\u0BB7)[\u0BBE-\u0BC2\u0BC6-\u0BC8\u0BCA-\u0BCD]?"
        "|[\u0BB8\u0BB6]\u0BCD\u0BB0\u0BC0|[^\u0B80-\u0BFF]+)$"));
    QStringList broken;
    for (const QString& paragraph : text.split(u'\n')) {
        LetterClusters clusters(paragraph);
        qsizetype start = 0;
        for (qsizetype i = 1; i <= paragraph.size(); ++i) {
            if (!clusters.boundary(i))
                continue;
            const QString cluster = paragraph.mid(start, i - start).normalized(QString::NormalizationForm_C);
            if (!letter.match(cluster).hasMatch())
                broken << cluster;
            start = i;
        }
    }
    return broken;
}

} // namespace

class TestFindReplace : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void edit_menu_offers_the_commands()
    {
        WindowFixture f;
        QMenu* edit = nullptr;
        for (QAction* menu : f.window->menuBar()->actions()) {
            if (menu->text() == QLatin1String("&Edit"))
                edit = menu->menu();
        }
        QVERIFY(edit);
        QStringList labels;
        for (QAction* a : edit->actions()) {
            if (!a->isSeparator())
                labels << a->text();
        }
        for (const char* label : {"Find…", "Find Next", "Replace…", "Replace All…", "Search with Google"})
            QVERIFY2(labels.contains(QString::fromUtf8(label)), label);
        QCOMPARE(f.window->findChild<QAction*>("find_next_act")->shortcut(), QKeySequence(QStringLiteral("F3")));
        QCOMPARE(f.window->findChild<QAction*>("search_web_act")->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
        QCOMPARE(f.window->findChild<QAction*>("find_act")->shortcut(), QKeySequence(QKeySequence::Find));
    }

    void find_ignores_case_and_wraps_around()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        FindReplace& find = NotepadProbe(w).find();
        w.editor->setPlainText(QStringLiteral("The Cat sat. A cat ran."));
        place_caret(w, 0);
        find._on_find_request(QStringLiteral("cat"));
        QCOMPARE(selection(w), std::make_pair(4, 7));
        QCOMPARE(message(w), QStringLiteral("Match found"));
        QVERIFY(!find.progress_bar());

        trigger(w, "find_next_act");
        QCOMPARE(selection(w), std::make_pair(15, 18));
        QVERIFY(message(w).isEmpty());
        // From after the last match, the search starts over at the top without a word about it.
        trigger(w, "find_next_act");
        QCOMPARE(selection(w), std::make_pair(4, 7));
        QVERIFY(message(w).isEmpty());
    }

    void unmatched_or_empty_searches_say_so_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("line break never matches") << R"(a\nb)" << "Text not found";
        QTest::newRow("absent") << "dog" << "Text not found";
        QTest::newRow("empty") << "" << "Enter text to find";
    }
    void unmatched_or_empty_searches_say_so()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        WindowFixture f;
        Notepad& w = *f.window;
        w.editor->setPlainText(QStringLiteral("a\nb"));
        place_caret(w, 1);
        NotepadProbe(w).find()._on_find_request(typed);
        QCOMPARE(message(w), expected);
        QCOMPARE(selection(w), std::make_pair(1, 1));
        QVERIFY(!NotepadProbe(w).find().progress_bar());
    }

    void find_next_before_any_search()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        FindReplace& find = NotepadProbe(w).find();
        w.editor->setPlainText(QStringLiteral("word one word"));
        // Nothing selected: the Find dialog opens.
        place_caret(w, 5);
        trigger(w, "find_next_act");
        QVERIFY(find.find_dialog() && find.find_dialog()->isVisible());
        find.find_dialog()->hide();

        // A selected word is searched for.
        WindowFixture g;
        Notepad& v = *g.window;
        v.editor->setPlainText(QStringLiteral("word one word"));
        select(v, 0, 4);
        trigger(v, "find_next_act");
        QCOMPARE(selection(v), std::make_pair(9, 13));
        QCOMPARE(NotepadProbe(v).find().last_find(), QStringLiteral("word"));
        QVERIFY(!NotepadProbe(v).find().find_dialog());
    }

    // The dialogs are made once, one shown at a time, and prefilled from the selection (encoded)
    // or else the last search.
    void dialogs_are_kept_and_prefilled()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        FindReplace& find = NotepadProbe(w).find();
        w.editor->setPlainText(QStringLiteral("first\nsecond\\ third"));
        select(w, 0, 13);
        trigger(w, "replace_act");
        FindReplaceDialog* replace = find.replace_dialog();
        QVERIFY(replace && replace->isVisible());
        QCOMPARE(replace->find_edit->text(), QStringLiteral(R"(first\nsecond\\)"));
        QVERIFY(replace->replace_btn->isDefault());
        // A multi-line text finds nothing.
        replace->find_next_btn->click();
        QCOMPARE(message(w), QStringLiteral("Text not found"));

        place_caret(w, 0);
        trigger(w, "find_act");
        FindReplaceDialog* dialog = find.find_dialog();
        QVERIFY(dialog->isVisible() && !replace->isVisible());
        QCOMPARE(dialog->find_edit->text(), QStringLiteral(R"(first\nsecond\\)"));
        QVERIFY(dialog->find_next_btn->isDefault());

        dialog->find_edit->setText(QStringLiteral("third"));
        dialog->cancel_btn->click();
        trigger(w, "find_act");
        QCOMPARE(find.find_dialog(), dialog);
        QCOMPARE(dialog->find_edit->text(), QStringLiteral(R"(first\nsecond\\)"));

        // The Replace dialog brings back the last replace text, Replace All as its default.
        replace->replace_edit->setText(QStringLiteral("3rd"));
        replace->replace_btn->click();
        trigger(w, "replace_all_act");
        QCOMPARE(find.replace_dialog(), replace);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(replace->replace_edit->text(), QStringLiteral("3rd"));
        QVERIFY(replace->replace_all_btn->isDefault());
    }

    // The escape-sequence help is built when it opens, so it wears the theme of that moment,
    // not the one the Find dialog was built under.
    void escape_help_takes_the_current_dialog_style_sheet()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        probe.change_preferences([](Preferences& p) { p.appearance_theme_mode = QStringLiteral("light"); });
        trigger(w, "find_act");
        FindReplaceDialog* dialog = probe.find().find_dialog();
        QVERIFY(dialog);
        const QString light = dialog->styleSheet();
        QCOMPARE(light, probe.theme()._make_dialog_stylesheet());

        probe.change_preferences([](Preferences& p) { p.appearance_theme_mode = QStringLiteral("dark"); });
        const QString dark = probe.theme()._make_dialog_stylesheet();
        QVERIFY(dark != light);
        dialog->_show_escape_help();
        QPointer<QDialog> help = dialog->escape_help();
        QVERIFY(help);
        QCOMPARE(help->styleSheet(), dark);
        help->close();
        QTRY_VERIFY(!help);
    }

    void replace_all_is_one_undo_step()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        w.editor->setPlainText(QStringLiteral("aaa"));
        w.editor->document()->setModified(false);
        NotepadProbe(w).find()._on_replace_all_request(QStringLiteral("a"), QStringLiteral("aa"));
        QCOMPARE(w.editor->documentText(), QStringLiteral("aaaaaa"));
        QCOMPARE(message(w), QStringLiteral("Replaced 3 occurrence(s)"));
        QVERIFY(!NotepadProbe(w).find().progress_bar());
        trigger(w, "undo_act");
        QCOMPARE(w.editor->documentText(), QStringLiteral("aaa"));
        trigger(w, "redo_act");
        QCOMPARE(w.editor->documentText(), QStringLiteral("aaaaaa"));
    }

    void replace_all_handles_case_breaks_and_progress()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        QStringList words;
        for (int i = 0; i < 120; ++i)
            words << (i % 2 ? QStringLiteral("Cat") : QStringLiteral("cat"));
        w.editor->setPlainText(words.join(u' '));
        QStringList progress;
        connect(w.status, &QStatusBar::messageChanged, &w, [&](const QString& m) { progress << m; });
        NotepadProbe(w).find()._on_replace_all_request(QStringLiteral("cat"), QStringLiteral(R"(dog\n)"));
        QCOMPARE(w.editor->document()->blockCount(), 121);
        QCOMPARE(w.editor->documentText(), QStringList(120, QStringLiteral("dog\n")).join(u' '));
        QCOMPARE(progress, (QStringList{"Replacing…", "Replacing… 50", "Replacing… 100", "Replaced 120 occurrence(s)"}));
    }

    void replace_all_without_matches_changes_nothing()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        w.editor->setPlainText(QStringLiteral("nothing here"));
        w.editor->document()->setModified(false);
        NotepadProbe(w).find()._on_replace_all_request(QStringLiteral("absent"), QStringLiteral("x"));
        QCOMPARE(message(w), QStringLiteral("No matches found"));
        QVERIFY(!w.editor->document()->isModified());
        QVERIFY(!w.editor->document()->isUndoAvailable());
    }

    // Replace takes a selection that already is a match at once, then selects the next match;
    // a match differing only in case is replaced as well.
    void replace_one_then_select_the_next()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        FindReplace& find = NotepadProbe(w).find();
        w.editor->setPlainText(QStringLiteral("cat Cat cat"));
        select(w, 4, 7);
        find._on_replace_request(QStringLiteral("cat"), QStringLiteral("dog"));
        QCOMPARE(w.editor->documentText(), QStringLiteral("cat dog cat"));
        QCOMPARE(selection(w), std::make_pair(8, 11));
        QCOMPARE(message(w), QStringLiteral("Replaced 1 occurrence"));

        // Without a matching selection it searches first, then replaces what it found.
        place_caret(w, 0);
        find._on_replace_request(QStringLiteral("CAT"), QStringLiteral("dog"));
        QCOMPARE(w.editor->documentText(), QStringLiteral("dog dog cat"));
        QCOMPARE(selection(w), std::make_pair(8, 11));
        find._on_replace_request(QStringLiteral("CAT"), QStringLiteral("dog"));
        QCOMPARE(w.editor->documentText(), QStringLiteral("dog dog dog"));
        QCOMPARE(message(w), QStringLiteral("No further matches"));
        find._on_replace_request(QStringLiteral("CAT"), QStringLiteral("dog"));
        QCOMPARE(message(w), QStringLiteral("Text not found"));
        QCOMPARE(w.editor->documentText(), QStringLiteral("dog dog dog"));
        find._on_replace_request(QString(), QStringLiteral("dog"));
        QCOMPARE(message(w), QStringLiteral("Enter text to find"));
    }

    void replace_with_a_line_feed_splits_the_paragraph()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        w.editor->setPlainText(QStringLiteral("one. two."));
        place_caret(w, 0);
        NotepadProbe(w).find()._on_replace_request(QStringLiteral(". "), QStringLiteral(R"(.\n)"));
        QCOMPARE(w.editor->document()->blockCount(), 2);
        QCOMPARE(w.editor->documentText(), QStringLiteral("one.\ntwo."));
        trigger(w, "undo_act");
        QCOMPARE(w.editor->documentText(), QStringLiteral("one. two."));
    }

    // «கொடு» three times, the middle one decomposed: Find and Find Next visit all three,
    // whichever form was typed into the dialog.
    void find_visits_both_forms_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("typed composed") << KODU;
        QTest::newRow("typed decomposed") << KODU_DECOMPOSED;
    }

    void find_visits_both_forms()
    {
        QFETCH(QString, typed);
        WindowFixture f;
        Notepad& w = *f.window;
        FindReplace& find = NotepadProbe(w).find();
        w.editor->setPlainText(KODU + u' ' + KODU_DECOMPOSED + u' ' + KODU);
        place_caret(w, 0);
        find._on_find_request(typed);
        QCOMPARE(selection(w), std::make_pair(0, 4));
        trigger(w, "find_next_act");
        QCOMPARE(selection(w), std::make_pair(5, 10));
        trigger(w, "find_next_act");
        QCOMPARE(selection(w), std::make_pair(11, 15));
        trigger(w, "find_next_act");
        QCOMPARE(selection(w), std::make_pair(0, 4));
        // «பக» never stops inside «பக்கம்»: the caret could not stand there.
        w.editor->setPlainText(QStringLiteral("பக்கம்"));
        find._on_find_request(QStringLiteral("பக"));
        QCOMPARE(message(w), QStringLiteral("Text not found"));
    }

    // Replace takes a selection in the other form as its match.
    void replace_one_takes_the_other_form()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        w.editor->setPlainText(KODU_DECOMPOSED + QStringLiteral(" x ") + KODU);
        select(w, 0, 5);
        NotepadProbe(w).find()._on_replace_request(KODU, QStringLiteral("தா"));
        QCOMPARE(w.editor->documentText(), QStringLiteral("தா x ") + KODU);
        QCOMPARE(selection(w), std::make_pair(5, 9));
    }

    // Replace All «ா» → «ே»: «பாடு» becomes «பேடு», and neither form of «கொடு» is touched, so
    // no letter is cut into a broken ெ + ே.
    void replace_all_of_a_vowel_sign_keeps_letters_whole()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        w.editor->setPlainText(QStringLiteral("பாடு ") + KODU_DECOMPOSED + u' ' + KODU);
        NotepadProbe(w).find()._on_replace_all_request(QStringLiteral("ா"), QStringLiteral("ே"));
        QCOMPARE(message(w), QStringLiteral("Replaced 1 occurrence(s)"));
        QCOMPARE(w.editor->documentText(), QStringLiteral("பேடு ") + KODU_DECOMPOSED + u' ' + KODU);
    }

    // Replace All over generated text that mixes both forms: whatever is searched and whatever
    // letters replace it, every letter cluster of the result is a well-formed Tamil letter.
    void replace_all_never_breaks_a_cluster()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        FindReplace& find = NotepadProbe(w).find();
        const QStringList consonants{"க", "ப", "ட", "ம", "ர", "ஷ", "ஸ"};
        // Vowel signs in both forms, the virama, and none.
        const QStringList signs{"", "", "ா", "ி", "ு", "ை", "்", "\u0BCA", "\u0BC6\u0BBE", "\u0BCB",
                                "\u0BC7\u0BBE", "\u0BCC", "\u0BC6\u0BD7", "ெ", "ே"};
        const QStringList others{"அ", "ஒ", "\u0B94", "\u0B92\u0BD7", "க்ஷ", "ஸ்ரீ", " ", " ", "\n", "e", "é"};
        QRandomGenerator random(3710);
        const auto letter = [&] {
            if (random.bounded(5) == 0)
                return others[int(random.bounded(others.size()))];
            return consonants[int(random.bounded(consonants.size()))] + signs[int(random.bounded(signs.size()))];
        };
        for (int round = 0; round < 150; ++round) {
            QString text;
            for (int i = 0; i < 60; ++i)
                text += letter();
            QVERIFY2(broken_clusters(text).isEmpty(), qPrintable(text));
            // Searched: a letter, two letters, a bare consonant, or a sign alone (either form).
            QString needle;
            QString replacement;
            switch (random.bounded(4)) {
            case 0:
                needle = letter();
                break;
            case 1:
                needle = letter() + letter();
                break;
            case 2:
                needle = consonants[int(random.bounded(consonants.size()))];
                break;
            default:
                needle = signs[int(random.bounded(2, signs.size()))];
                break;
            }
            if (needle.trimmed().isEmpty() || needle.contains(u'\n'))
                continue;
            // A sign is replaced by a sign (or nothing), a letter by letters (or nothing).
            if (is_mark(needle.at(0).unicode()))
                replacement = signs[int(random.bounded(signs.size()))];
            else
                replacement = random.bounded(4) == 0 ? QString() : letter() + letter();
            w.editor->setPlainText(text);
            find._replace_all_occurrences(needle, replacement);
            const QString result = w.editor->documentText();
            QVERIFY2(broken_clusters(result).isEmpty(),
                     qPrintable(QStringLiteral("round %1: «%2» → «%3» in «%4» gave «%5», broken: %6")
                                    .arg(round).arg(needle, replacement, text, result,
                                                    broken_clusters(result).join(u'|'))));
        }
    }

    void busy_indicator_sits_in_the_status_bar()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        FindReplace& find = NotepadProbe(w).find();
        find._show_progress_indicator(QStringLiteral("Searching…"));
        find._show_progress_indicator(QStringLiteral("Searching…"));
        QCOMPARE(w.status->findChildren<QProgressBar*>().size(), 1);
        QProgressBar* bar = find.progress_bar();
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 0);
        QVERIFY(!bar->isTextVisible());
        QCOMPARE(bar->width(), 100);
        QCOMPARE(message(w), QStringLiteral("Searching…"));
        find._hide_progress_indicator(QStringLiteral("Done"), 0);
        QVERIFY(w.status->findChildren<QProgressBar*>().isEmpty());
        QCOMPARE(message(w), QStringLiteral("Done"));
        find._hide_progress_indicator();
        QVERIFY(message(w).isEmpty());
    }

    // Ctrl+E searches the selection, normalised, or the word under the caret.
    void search_with_google_sends_the_exact_address_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("query");
        QTest::newRow("across a paragraph break") << "Tamil\n  Nadu is" << 0 << 12 << "Tamil+Nadu";
        QTest::newRow("Tamil word under the caret") << "ஒரு தமிழ் சொல்" << 6 << 6
                                                    << "%E0%AE%A4%E0%AE%AE%E0%AE%BF%E0%AE%B4%E0%AF%8D";
        QTest::newRow("reserved characters") << "R&D + 50%" << 0 << 9 << "R%26D+%2B+50%25";
    }
    void search_with_google_sends_the_exact_address()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, query);
        WindowFixture f;
        Notepad& w = *f.window;
        w.editor->setPlainText(text);
        select(w, from, to);
        trigger(w, "search_web_act");
        QCOMPARE(opened_url(f), QStringLiteral("https://www.google.com/search?q=") + query);
        QVERIFY(message(w).startsWith(QStringLiteral("Google search: \"")));
        QCOMPARE(selection(w), std::make_pair(from, to));
    }

    void search_with_google_in_white_space_says_so()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        w.editor->setPlainText(QStringLiteral("one    two"));
        place_caret(w, 5);
        trigger(w, "search_web_act");
        QVERIFY(f.desktop->urls.isEmpty());
        QCOMPARE(message(w), QStringLiteral("No text selected for search"));
    }

    // The editor's context-menu entries and the stored prefixes reach the browser; a prefix
    // that is not an http(s) address gives way to the default.
    void context_menu_searches_use_the_stored_prefixes()
    {
        WindowFixture f(WindowFixture::Settings{"{\"google_search_url_prefix\": \"ftp://host/?q=\","
                                                " \"sorkuvai_search_url_prefix\": \"http://dict.example/?w=\"}"});
        Notepad& w = *f.window;
        w.editor->setPlainText(QStringLiteral("தமிழ் Nadu"));
        select(w, 0, 5);
        QMenu* menu = w.editor->_build_context_menu(QPoint(1, 1));
        const QList<QAction*> entries = menu->actions();
        entries.at(0)->trigger(); // Search Sorkuvai for "தமிழ்"
        QCOMPARE(opened_url(f), QStringLiteral("http://dict.example/?w=%E0%AE%A4%E0%AE%AE%E0%AE%BF%E0%AE%B4%E0%AF%8D"));
        QCOMPARE(message(w), QStringLiteral("Sorkuvai search: \"தமிழ்\""));
        entries.at(1)->trigger(); // Search Google for "தமிழ்"
        QVERIFY(opened_url(f).startsWith(QStringLiteral("https://www.google.com/search?q=%E0%AE%A4")));
        delete menu;

        // The stored values are written back as they were applied.
        const Preferences stored = NotepadProbe(w)._preference_values();
        QCOMPARE(stored.google_search_url_prefix, QStringLiteral("https://www.google.com/search?q="));
        QCOMPARE(stored.sorkuvai_search_url_prefix, QStringLiteral("http://dict.example/?w="));
    }

    void launch_failures_and_empty_texts()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        FindReplace& find = NotepadProbe(w).find();
        find.launch_sorkuvai_search(QStringLiteral(" \n "));
        QCOMPARE(message(w), QStringLiteral("No word selected for Sorkuvai search"));
        find.launch_web_search(QString());
        QCOMPARE(message(w), QStringLiteral("No text selected for search"));
        QVERIFY(f.desktop->urls.isEmpty());

        f.desktop->open_url_result = false;
        find.launch_web_search(QStringLiteral("word"));
        QCOMPARE(f.prompts->records().size(), 1);
        QCOMPARE(f.prompts->last().kind, QStringLiteral("warning"));
        QCOMPARE(f.prompts->last().title, QStringLiteral("Search Failed"));
        QVERIFY(f.prompts->last().text.startsWith(QStringLiteral("Could not launch browser:\n")));
        QVERIFY(f.prompts->problems().isEmpty());
    }
};

QTEST_MAIN(TestFindReplace)
#include "test_find_replace.moc"
