// SPDX-License-Identifier: GPL-3.0-or-later
// The window's line-spacing and margin commands, and their re-application when the text is
// replaced wholesale.
#include "app/notepad.h"
#include "editor/code_editor.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QStatusBar>
#include <QtTest>

#include <limits>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// Object names of the five spacing and five margin entries; the tests create checkable actions
// under these names so that the view's menu update can find them with findChild.
const QStringList kSpacingActions{QStringLiteral("line_spacing_condensed_act"), QStringLiteral("line_spacing_single_act"),
                                  QStringLiteral("line_spacing_one_half_act"), QStringLiteral("line_spacing_double_act"),
                                  QStringLiteral("line_spacing_triple_act")};
const QStringList kMarginActions{QStringLiteral("margin_5_act"), QStringLiteral("margin_10_act"),
                                 QStringLiteral("margin_15_act"), QStringLiteral("margin_20_act"),
                                 QStringLiteral("margin_25_act")};

// Checkable entries named as the command table names them, all checked to begin with.
void add_checked_actions(QWidget& window, const QStringList& names)
{
    for (const QString& name : names) {
        // Each action is parented to the window, so findChild reaches it and the window deletes
        // it; starting every entry checked lets a test see that the update leaves only the chosen
        // one checked.
        auto* action = new QAction(name, &window);
        action->setObjectName(name);
        action->setCheckable(true);
        action->setChecked(true);
    }
}

QStringList checked_actions(const QWidget& window, const QStringList& names)
{
    QStringList checked;
    for (const QString& name : names) {
        // findChild returns null for a name with no action, so add_checked_actions must run on the
        // same names first.
        if (window.findChild<QAction*>(name)->isChecked())
            checked.append(name);
    }
    return checked;
}

// The viewport sits right of the gutter and the side margin that the editor's present state asks for.
bool margins_match_the_document(const CodeEditor& editor)
{
    // The left edge is rebuilt from the editor's current gutter width and margin, so it fails if
    // the viewport still sits where an older gutter width or margin put it.
    return editor.viewport()->geometry().left()
           == editor.contentsRect().left() + editor.lineNumberAreaWidth() + editor._effective_text_margin_px();
}

} // namespace

// Every test builds a fresh Notepad through WindowFixture and drives its EditorView through
// NotepadProbe, so spacing and margins start from the defaults each time.
class TestNotepadEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void line_spacing_preset_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        // Columns are the preset as stored, the key it becomes, the spacing percent, the one menu
        // entry expected to stay checked and the status message.
        QTest::newRow("condensed") << "condensed" << "condensed" << 75.0 << "line_spacing_condensed_act"
                                   << "Line spacing: Condensed";
        QTest::newRow("double") << "double" << "double" << 200.0 << "line_spacing_double_act"
                                << "Line spacing: Double";
        QTest::newRow("stored with capitals and spaces") << "One Half Lines" << "one_half_lines" << 150.0
                                                         << "line_spacing_one_half_act" << "Line spacing: 1.5 Lines";
        QTest::newRow("triple") << " Triple " << "triple" << 300.0 << "line_spacing_triple_act"
                                << "Line spacing: Triple";
        QTest::newRow("unknown") << "wide" << "single_line" << 100.0 << "line_spacing_single_act"
                                 << "Line spacing: Single Line";
    }
    void line_spacing_preset()
    {
        QFETCH(QString, preset);
        QFETCH(QString, key);
        QFETCH(double, percent);
        QFETCH(QString, action);
        QFETCH(QString, message);
        WindowFixture f;
        Notepad& w = *f.window;
        EditorView& view = NotepadProbe(w).view();
        // The fresh window starts at single_line; the "unknown" row checks that a bad name leaves
        // it there.
        QCOMPARE(view.line_spacing_preset(), QStringLiteral("single_line"));
        add_checked_actions(w, kSpacingActions);

        view._set_line_spacing_preset(preset);
        QCOMPARE(view.line_spacing_preset(), key);
        QCOMPARE(w.editor->lineSpacingPercent(), percent);
        // Every entry starts checked, so a list of exactly one name shows that the update
        // unchecked the other four.
        QCOMPARE(checked_actions(w, kSpacingActions), QStringList{action});
        QCOMPARE(w.status->currentMessage(), message);
        // The fixture's prompts must end with no verdict.
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void line_spacing_without_status_message()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        EditorView& view = NotepadProbe(w).view();
        w.status->clearMessage();
        // With both flags false the spacing is still applied, but the status bar is left empty.
        view._set_line_spacing_preset(QStringLiteral("double"), false, false);
        QCOMPARE(w.editor->lineSpacingPercent(), 200.0);
        QCOMPARE(w.status->currentMessage(), QString());
        // Without the menu entries (before the command table exists) nothing fails either.
        view._update_line_spacing_menu(QStringLiteral("triple"));
    }

    void line_spacing_percent_is_whole_and_clamped()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        EditorView& view = NotepadProbe(w).view();
        view._apply_line_spacing_to_document(150.9);
        QCOMPARE(w.editor->lineSpacingPercent(), 150.0);
        view._apply_line_spacing_to_document(1000);
        QCOMPARE(w.editor->lineSpacingPercent(), 300.0);
        view._apply_line_spacing_to_document(10);
        QCOMPARE(w.editor->lineSpacingPercent(), 50.0);
        view._apply_line_spacing_to_document(std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(w.editor->lineSpacingPercent(), 100.0);
    }

    void text_margin_data()
    {
        QTest::addColumn<double>("requested");
        QTest::addColumn<int>("applied");
        QTest::addColumn<QString>("message");
        QTest::newRow("10%") << 10.0 << 10 << "Margins set to 10%";
        QTest::newRow("25% with a fraction") << 25.9 << 25 << "Margins set to 25%";
        QTest::newRow("reset") << 0.0 << 0 << "Margins reset";
        // A value that is not a menu choice is applied as 0, and the message then reads as a
        // reset.
        QTest::newRow("7 is not a choice") << 7.0 << 0 << "Margins reset";
        QTest::newRow("negative") << -5.0 << 0 << "Margins reset";
        QTest::newRow("no number") << std::numeric_limits<double>::quiet_NaN() << 0 << "Margins reset";
    }
    void text_margin()
    {
        QFETCH(double, requested);
        QFETCH(int, applied);
        QFETCH(QString, message);
        WindowFixture f;
        Notepad& w = *f.window;
        EditorView& view = NotepadProbe(w).view();
        add_checked_actions(w, kMarginActions);

        view._set_text_margin_percent(requested);
        QCOMPARE(w.editor->textMarginPercent(), applied);
        // A margin of 0 has no entry of its own among the names, so then no entry may stay
        // checked.
        const QStringList expected =
            applied == 0 ? QStringList() : QStringList{QStringLiteral("margin_%1_act").arg(applied)};
        QCOMPARE(checked_actions(w, kMarginActions), expected);
        QCOMPARE(w.status->currentMessage(), message);

        w.status->clearMessage();
        // As with spacing, both flags false still apply the new margin but leave the status bar
        // empty.
        view._set_text_margin_percent(15, false, false);
        QCOMPARE(w.editor->textMarginPercent(), 15);
        QCOMPARE(w.status->currentMessage(), QString());
    }

    void opening_a_file_keeps_spacing_and_margins()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        EditorView& view = NotepadProbe(w).view();
        // The window is shown and exposed first so that the viewport has real geometry for
        // margins_match_the_document to check.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        view._set_line_spacing_preset(QStringLiteral("double"));
        view._set_text_margin_percent(15);

        // 150 paragraphs need a three-digit gutter; the load itself runs with the editor's
        // signals blocked, so only the re-applied preset brings the margins up to date.
        QStringList paragraphs;
        for (int i = 1; i <= 150; ++i)
            paragraphs.append(QStringLiteral("Paragraph %1").arg(i));
        const QString path = f.write_file(QStringLiteral("long.txt"), paragraphs.join(QLatin1Char('\n')).toUtf8());
        QVERIFY(NotepadProbe(w)._open_file_path(path));

        QCOMPARE(w.editor->blockCount(), 150);
        QCOMPARE(view.line_spacing_preset(), QStringLiteral("double"));
        QCOMPARE(w.editor->lineSpacingPercent(), 200.0);
        QCOMPARE(w.editor->textMarginPercent(), 15);
        QVERIFY(margins_match_the_document(*w.editor));
        QVERIFY(w.status->currentMessage().startsWith(QStringLiteral("Opened: ")));
        // Loading the file must not leave the document marked as modified.
        QVERIFY(!w.editor->document()->isModified());
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void new_document_keeps_spacing_and_margins()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        EditorView& view = NotepadProbe(w).view();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        view._set_line_spacing_preset(QStringLiteral("triple"));
        view._set_text_margin_percent(10);
        QStringList paragraphs;
        for (int i = 1; i <= 120; ++i)
            paragraphs.append(QString::number(i));
        const QString path = f.write_file(QStringLiteral("numbers.txt"), paragraphs.join(QLatin1Char('\n')).toUtf8());
        // Opening 120 paragraphs first widens the gutter to three digits; the new document below
        // has one block, so the gutter narrows again and the viewport must move back with it.
        QVERIFY(NotepadProbe(w)._open_file_path(path));

        w.new_file();
        QCOMPARE(w.editor->blockCount(), 1);
        QCOMPARE(w.editor->lineSpacingPercent(), 300.0);
        QCOMPARE(w.editor->textMarginPercent(), 10);
        QVERIFY(margins_match_the_document(*w.editor));
        // new_file must keep triple spacing and the 10 percent margin.
        QCOMPARE(w.status->currentMessage(), QStringLiteral("New document"));
        QCOMPARE(f.prompts->verdict(), QString());
    }
};

QTEST_MAIN(TestNotepadEditor)
#include "test_notepad_editor.moc"
