// SPDX-License-Identifier: GPL-3.0-or-later
// The command table as a user meets it: menus in order, labels, shortcuts, check marks,
// the one-of-five groups and the extra shortcuts.
#include "app/export_visibility.h"
#include "app/notepad.h"
#include "editor/code_editor.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolTip>
#include <QtTest>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// The entries of a menu as "label|shortcut", separators as "—".
QStringList entries(const QMenu* menu)
{
    // Each entry becomes the label with its mnemonic '&' kept, a '|', then the shortcut in
    // portable text, so "&Save" bound to Ctrl+S reads "&Save|Ctrl+S" and an entry with no key ends
    // in a bare '|', as in "Checkbox|".
    QStringList out;
    for (const QAction* a : menu->actions()) {
        // Separators are tested first and submenus second, so a submenu entry reads "Heading ▸"
        // and its shortcut, if any, is never shown.
        if (a->isSeparator())
            out << QStringLiteral("—");
        else if (a->menu())
            out << a->text() + QStringLiteral(" ▸");
        else
            out << a->text() + QLatin1Char('|') + a->shortcut().toString(QKeySequence::PortableText);
    }
    return out;
}

// Collects the checked entries of one menu, in menu order, without descending into submenus; an
// empty list means nothing in the menu carries a mark.
QList<QAction*> checked_entries(const QMenu* menu)
{
    QList<QAction*> out;
    for (QAction* a : menu->actions()) {
        if (a->isCheckable() && a->isChecked())
            out << a;
    }
    return out;
}

} // namespace

// Each slot builds its own WindowFixture and reaches the window through f.window, so checks, marks
// and status messages set in one slot are not seen by another.
class TestCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Checks relative order only, so a menu missing from the bar does not fail the test, but a
    // title that is not in the list does.
    void menus_come_in_order()
    {
        WindowFixture f;
        QStringList titles;
        for (QAction* a : f.window->menuBar()->actions())
            titles << a->text();
        // Menus without a built command yet stay off the bar; the rest keep their order.
        const QStringList order{"&File", "&Edit", "&Markdown", "F&ormat", "&View", "&Settings", "&Help"};
        // last starts at -1, so the first title only has to be found; indexOf gives -1 for an
        // unknown title, and -1 > -1 fails. A bar of "&File,&View,&Help" gives 0, 4, 6 and passes,
        // while "&View,&File" fails at "&File" because 0 is not above 4.
        qsizetype last = -1;
        for (const QString& t : titles) {
            const qsizetype at = order.indexOf(t);
            // On failure, the message lists the titles actually on the bar.
            QVERIFY2(at > last, qPrintable(titles.join(QLatin1Char(','))));
            last = at;
        }
        // Unlike the others, File and View must be on the bar.
        QVERIFY(titles.contains(QStringLiteral("&File")));
        QVERIFY(titles.contains(QStringLiteral("&View")));
    }

    void file_menu_entries_and_shortcuts()
    {
        WindowFixture f;
        const QStringList file = entries(f.window->file_menu);
        // Only the first three File entries are fixed in place; Save and Save As only have to
        // appear somewhere in the menu.
        QCOMPARE(file.first(3), (QStringList{"New|Ctrl+N", "New Window|Ctrl+Shift+N", "Open…|Ctrl+O"}));
        QVERIFY(file.contains(QStringLiteral("&Save|Ctrl+S")));
        QVERIFY(file.contains(QStringLiteral("Save &As…|Ctrl+Shift+S")));
        // The standard Quit key where the platform defines one (Linux without a desktop has none).
        QCOMPARE(file.last(), QStringLiteral("E&xit|") + QKeySequence(QKeySequence::Quit).toString(QKeySequence::PortableText));
    }

    void markdown_and_editing_commands()
    {
        WindowFixture f;
        QMenu* markdown = nullptr;
        QMenu* edit = nullptr;
        // The Markdown and Edit menus are found by their bar text, mnemonic included.
        for (QAction* a : f.window->menuBar()->actions()) {
            if (a->text() == QLatin1String("&Markdown"))
                markdown = a->menu();
            else if (a->text() == QLatin1String("&Edit"))
                edit = a->menu();
        }
        // Both menus must be found before they are read below, or the calls would go through a
        // null pointer.
        QVERIFY(markdown && edit);
        QCOMPARE(entries(markdown),
                 QStringList({"Preview|Ctrl+Shift+M", "Refresh Preview|Ctrl+Shift+R", "—", "Heading ▸", "—",
                              "Unordered List|", "Ordered List|", "Checkbox|", "—",
                              "Emphasis (Italic)|Ctrl+I", "Strong (Bold)|Ctrl+B",
                              "Strong Emphasis (Bold Italic)|Ctrl+Shift+B", "Highlight|", "Strikethrough|", "—",
                              "Quote|", "Code Block|Ctrl+Shift+K", "—", "Image...|", "Hyperlink...|Ctrl+K", "—",
                              "Horizontal Rule|", "Table Template|"}));
        // Index 3 is the "Heading ▸" entry: Preview is 0, Refresh Preview is 1 and the separator
        // is 2.
        QCOMPARE(entries(markdown->actions().at(3)->menu()),
                 QStringList({"Heading 1|Ctrl+1", "Heading 2|Ctrl+2", "Heading 3|Ctrl+3", "Heading 4|Ctrl+4",
                              "Heading 5|Ctrl+5", "Heading 6|Ctrl+6"}));
        const QStringList edits = entries(edit);
        for (const char* entry : {"Go To…|Ctrl+G", "Time/Date|F5", "Collapse Blank Lines|", "Insert Blank Lines|",
                                  "Normalize Unicode (NFC)|"})
            QVERIFY2(edits.contains(QString::fromUtf8(entry)), entry);
        // Compares the Edit menu from "Select All" to its end, so nothing may be added or moved
        // after Select All without this list changing too.
        QCOMPARE(edits.mid(edits.indexOf(QStringLiteral("Select All|Ctrl+A"))),
                 QStringList({"Select All|Ctrl+A", "Time/Date|F5", "—", "Collapse Blank Lines|", "Insert Blank Lines|",
                              "—", "Normalize Unicode (NFC)|"}));

        // The commands reach their area, and its messages the status bar.
        f.window->editor->setPlainText(QStringLiteral("a\n\n\n\nb"));
        // The text has a single run of three empty lines between "a" and "b", so the status
        // message counts 1 block; the command is found by its object name, as the field-naming
        // test requires.
        f.window->findChild<QAction*>(QStringLiteral("collapse_blank_lines_act"))->trigger();
        QCOMPARE(f.window->status->currentMessage(), QStringLiteral("Collapsed 1 blank block(s)"));
        // The expected text shows the run reduced to one empty line and "## " added to the first
        // line, "a".
        f.window->findChild<QAction*>(QStringLiteral("insert_h2_act"))->trigger();
        QCOMPARE(f.window->editor->documentText(), QStringLiteral("## a\n\nb"));
    }

    void view_menu_entries_in_order()
    {
        WindowFixture f;
        // The View menu is taken as the first object the line-numbers command was added to;
        // qobject_cast gives null if that object is not a menu, and QVERIFY catches it.
        const QMenu* view = qobject_cast<QMenu*>(f.window->line_numbers_act->associatedObjects().first());
        QVERIFY(view);
        // Submenus show only as "label ▸", so the contents of Line Spacing, Margins and Status Bar
        // are not checked here.
        QCOMPARE(entries(view), (QStringList{"Line Spacing ▸", "Margins ▸", "—", "Gutter Line Numbers|Ctrl+Shift+L",
                                             "Word Index Overlay|Ctrl+Shift+W", "Auto-Hide Scrollbar|", "—",
                                             "Partial Word Highlighting|", "—", "Status Bar ▸"}));
        // Both overlay commands start unchecked.
        QVERIFY(!f.window->word_index_act->isChecked());
        QVERIFY(!f.window->unicode_substring_highlight_act->isChecked());
    }

    // Each listed field's objectName must equal the field's name, and a lookup by that name must
    // return the same action, so name-based lookups elsewhere reach the field.
    void every_command_is_named_after_its_field()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const QList<QPair<QAction*, const char*>> fields{
            {w.new_act, "new_act"}, {w.save_as_act, "save_as_act"}, {w.wrap_act, "wrap_act"},
            {w.line_spacing_one_half_act, "line_spacing_one_half_act"}, {w.margin_reset_act, "margin_reset_act"},
            {w.line_numbers_act, "line_numbers_act"}, {w.reopen_last_act, "reopen_last_act"},
            {w.word_index_act, "word_index_act"}, {w.unicode_substring_highlight_act, "unicode_substring_highlight_act"},
        };
        for (const auto& [action, name] : fields) {
            QVERIFY(action);
            QCOMPARE(action->objectName(), QLatin1String(name));
            QCOMPARE(w.findChild<QAction*>(QLatin1String(name)), action);
        }
        // Default states: wrap and reopen-last start checked, auto-hide scrollbar starts
        // unchecked.
        QCOMPARE(w.line_numbers_act->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+L")));
        QVERIFY(w.wrap_act->isChecked());
        QVERIFY(w.reopen_last_act->isChecked());
        QVERIFY(!w.auto_hide_scrollbar_act->isChecked());
        QCOMPARE(w.reopen_last_act->toolTip(),
                 QStringLiteral("Reopens the last file you had open when Kavrel starts.\n"
                                "Uncheck to always start with a new empty file."));
    }

    void one_of_five_groups_keep_exactly_one_mark()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        // The isEmpty test leaves spacing null for QVERIFY to report, instead of calling first()
        // on an empty list.
        QMenu* spacing = w.line_spacing_double_act->associatedObjects().isEmpty()
            ? nullptr
            : qobject_cast<QMenu*>(w.line_spacing_double_act->associatedObjects().first());
        QVERIFY(spacing);
        // Single spacing starts as the group's only mark.
        QCOMPARE(checked_entries(spacing), QList<QAction*>{w.line_spacing_single_act});

        // Triggering another entry moves the single mark and reports the choice in the status bar.
        w.line_spacing_double_act->trigger();
        QCOMPARE(checked_entries(spacing), QList<QAction*>{w.line_spacing_double_act});
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Line spacing: Double"));
        // Choosing the checked entry again keeps it checked.
        w.line_spacing_double_act->trigger();
        QCOMPARE(checked_entries(spacing), QList<QAction*>{w.line_spacing_double_act});
        // Besides the menu mark, the view stores "double" as its preset name.
        QCOMPARE(NotepadProbe(w).view().line_spacing_preset(), QStringLiteral("double"));

        // Unlike spacing, the margins group starts with no mark at all.
        QMenu* margins = qobject_cast<QMenu*>(w.margin_15_act->associatedObjects().first());
        QVERIFY(checked_entries(margins).isEmpty());
        // Two triggers in a row leave 15 checked rather than toggling it off, and the editor
        // margin becomes 15 percent.
        w.margin_15_act->trigger();
        w.margin_15_act->trigger();
        QCOMPARE(checked_entries(margins), QList<QAction*>{w.margin_15_act});
        QCOMPARE(w.editor->textMarginPercent(), 15);
        // Reset clears every mark in the group and reports "Margins reset".
        w.margin_reset_act->trigger();
        QVERIFY(checked_entries(margins).isEmpty());
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Margins reset"));
    }

    // key and modifiers are stored as ints and cast back in the test; step is the point change
    // expected from one press.
    void zoom_keys_step_once_per_press_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("step");
        // Ctrl+= and Ctrl++ both enlarge, and Ctrl+- and Ctrl+_ both shrink.
        QTest::newRow("Ctrl+=") << int(Qt::Key_Equal) << int(Qt::ControlModifier) << 1;
        QTest::newRow("Ctrl++") << int(Qt::Key_Plus) << int(Qt::ControlModifier) << 1;
        QTest::newRow("Ctrl+-") << int(Qt::Key_Minus) << int(Qt::ControlModifier) << -1;
        QTest::newRow("Ctrl+_") << int(Qt::Key_Underscore) << int(Qt::ControlModifier) << -1;
        // With Shift held no shortcut matches: these reach the window through the editor.
        QTest::newRow("Ctrl+Shift+Plus") << int(Qt::Key_Plus) << int(Qt::ControlModifier | Qt::ShiftModifier) << 1;
        QTest::newRow("Ctrl+Shift+Underscore")
            << int(Qt::Key_Underscore) << int(Qt::ControlModifier | Qt::ShiftModifier) << -1;
    }

    // Two presses from 20pt must land exactly one step each, so with step -1 the size goes 20, 19,
    // 18 and the status reads "Font size: 18pt"; a press handled twice would show 2 steps per
    // press.
    void zoom_keys_step_once_per_press()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, step);
        WindowFixture f;
        Notepad& w = *f.window;
        // The window is shown and activated so the editor can take focus; QTRY_VERIFY polls
        // because focus may arrive after activation.
        w.show();
        w.activateWindow();
        w.editor->setFocus();
        QTRY_VERIFY(w.editor->hasFocus());
        QFont font = w.editor->font();
        font.setPointSize(20);
        w.editor->setFont(font);

        QTest::keyClick(w.editor, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w.editor->font().pointSize(), 20 + step);
        QTest::keyClick(w.editor, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w.editor->font().pointSize(), 20 + 2 * step);
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Font size: %1pt").arg(20 + 2 * step));
        QVERIFY(w.editor->documentText().isEmpty()); // no key reached the text
    }

    // Growing at MAX_FONT_POINT_SIZE leaves the size unchanged and reports the limit, while a
    // delta of -500 is clamped to MIN_FONT_POINT_SIZE.
    void font_size_stops_at_its_limits()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        EditorView& view = NotepadProbe(w).view();
        QFont font = w.editor->font();
        font.setPointSize(EditorView::MAX_FONT_POINT_SIZE);
        w.editor->setFont(font);
        view._change_font_size(1);
        QCOMPARE(w.editor->font().pointSize(), EditorView::MAX_FONT_POINT_SIZE);
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Font size limit reached"));
        view._apply_font_size_delta(-500);
        QCOMPARE(w.editor->font().pointSize(), EditorView::MIN_FONT_POINT_SIZE);
    }

    // Replace has a key on every platform: the platform's own where it binds one, else Ctrl+H,
    // which no other command takes.
    void replace_has_a_key_everywhere()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        // keyBindings lists the platform's bindings with the primary one first; an empty list
        // means the platform binds none, so Ctrl+H is expected.
        const QList<QKeySequence> platform_keys = QKeySequence::keyBindings(QKeySequence::Replace);
        const QKeySequence expected =
            platform_keys.isEmpty() ? QKeySequence(QStringLiteral("Ctrl+H")) : platform_keys.first();
        QCOMPARE(w.replace_act->shortcut(), expected);
        // No other action in the window may carry the same key among any of its shortcuts; the
        // failure message names the action that does.
        for (const QAction* other : w.findChildren<QAction*>()) {
            if (other != w.replace_act)
                QVERIFY2(!other->shortcuts().contains(expected), qPrintable(other->objectName()));
        }

        // The key opens the Replace dialog from the editor.
        w.show();
        // The window is made active before the key is sent, so the window's shortcut can take the
        // key.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.editor->setFocus();
        QTest::keySequence(w.editor, expected);
        // The dialog is found by its object name; QTRY_VERIFY polls for it to become visible, and
        // it is hidden again at the end.
        auto* replace = w.findChild<QDialog*>(QStringLiteral("replace_dialog"));
        QVERIFY(replace);
        QTRY_VERIFY(replace->isVisible());
        replace->hide();
    }

    // Every command that carries a tooltip of its own shows it when the pointer rests on its
    // menu entry: the recovery-folder commands, Preview, Refresh Preview, "Continue where you
    // left off", the presets and the Help menu.
    void menu_entries_show_their_tooltips()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QStringList shown;
        // findChildren searches recursively, so every menu under the menu bar is visited; submenu
        // entries themselves are skipped in the inner loop.
        for (QMenu* menu : w.menuBar()->findChildren<QMenu*>()) {
            for (QAction* action : menu->actions()) {
                if (action->isSeparator() || action->menu())
                    continue;
                // A command without a tooltip of its own reports one made from its label.
                const QAction plain(action->text());
                // Only entries whose tooltip differs from the one made from the label are checked.
                if (action->toolTip() == plain.toolTip())
                    continue;
                // Such a menu must have tooltips turned on; the message names the action.
                QVERIFY2(menu->toolTipsVisible(), qPrintable(action->objectName()));
                // The menu is popped up and exposed first, so actionGeometry gives the entry's
                // real place.
                menu->popup(QPoint(0, 0));
                QVERIFY(QTest::qWaitForWindowExposed(menu));
                const QRect entry = menu->actionGeometry(action);
                // A tooltip help event at the entry's centre, carrying local and global positions,
                // stands for the pointer resting there.
                QHelpEvent help(QEvent::ToolTip, entry.center(), menu->mapToGlobal(entry.center()));
                QCoreApplication::sendEvent(menu, &help);
                // QTRY_COMPARE polls because the tooltip may appear after the event is handled;
                // both the tooltip and the menu are hidden before the next entry.
                QTRY_COMPARE(QToolTip::text(), action->toolTip());
                QToolTip::hideText();
                menu->hide();
                shown << action->objectName();
            }
        }
        // These actions must be among those shown; others with tooltips may be shown too.
        for (const char* name : {"view_recovery_folder_act", "empty_recovery_act", "markdown_preview_act",
                                 "markdown_refresh_preview_act", "reopen_last_act", "save_as_solveli_preset_act",
                                 "solveli_act", "releases_act"})
            QVERIFY2(shown.contains(QLatin1String(name)), name);
    }

    // The extension is matched without regard to case (".MD"), a file with no extension counts as
    // text, ".log" gets neither export, and the dot in "v1.2" is in a folder name, so "notes"
    // still counts as having no extension.
    void export_visibility_data()
    {
        QTest::addColumn<QString>("path"); // "" for untitled
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("markdown");
        QTest::newRow("untitled") << "" << false << false;
        QTest::newRow("notes.txt") << "/d/notes.txt" << true << false;
        QTest::newRow("no extension") << "/d/README" << true << false;
        QTest::newRow("notes.MD") << "/d/notes.MD" << false << true;
        QTest::newRow("notes.markdown") << "/d/notes.markdown" << false << true;
        QTest::newRow("notes.log") << "/d/notes.log" << false << false;
        QTest::newRow("dotted folder") << "/d/v1.2/notes" << true << false;
    }

    void export_visibility()
    {
        QFETCH(QString, path);
        QFETCH(bool, text);
        QFETCH(bool, markdown);
        // An empty path becomes nullopt, which stands for an untitled document.
        const auto p = path.isEmpty() ? std::nullopt : std::optional<QString>(path);
        QCOMPARE(kavrel::export_visibility(p), (ExportVisibility{text, markdown}));
    }
};

// QTEST_MAIN creates the application and runs every private slot, feeding each one from its
// same-named _data slot.
QTEST_MAIN(TestCommands)
#include "test_commands.moc"
