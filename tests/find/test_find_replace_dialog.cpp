// SPDX-License-Identifier: GPL-3.0-or-later
// The Find and Replace dialogs on their own: what each variant holds, what its buttons and
// Return emit, the default button, and the escape-sequence help that inserts into a field.
#include "find/find_replace_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

using namespace kavrel;

namespace {

// The dialog shown and active, with the keyboard focus on `field`.
bool focus_field(FindReplaceDialog& dialog, QLineEdit* field)
{
    // Focus only lands on a field once its window is shown and active, so the order of these calls
    // matters; qWaitFor keeps processing events until the field reports focus or its default
    // timeout runs out, and callers wrap the result in QVERIFY.
    dialog.show();
    dialog.activateWindow();
    field->setFocus();
    return QTest::qWaitFor([&] { return field->hasFocus(); });
}

// The help labels each button with the sequence itself, so the label text is the only handle; the
// first exact match is returned, or nullptr when no label matches.
QPushButton* sequence_button(QDialog* help, const QString& sequence)
{
    for (QPushButton* button : help->findChildren<QPushButton*>()) {
        if (button->text() == sequence)
            return button;
    }
    return nullptr;
}

} // namespace

// QTEST_MAIN runs each private slot as a test, and the `_data` slots feed rows to the slot of the
// same name without the suffix.
class TestFindReplaceDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void variants_hold_their_fields_and_buttons()
    {
        QWidget parent;
        // The second argument picks the variant: false builds the Find dialog, true the Replace
        // dialog.
        FindReplaceDialog find(&parent, false);
        QCOMPARE(find.windowTitle(), QStringLiteral("Find"));
        // The Find variant leaves its replace members null instead of hiding them, so code using
        // them must test for null.
        QVERIFY(!find.replace_edit && !find.replace_btn && !find.replace_all_btn);
        QVERIFY(!find.isModal());
        QVERIFY(find.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(find.minimumWidth() >= 420);
        QVERIFY(find.find_next_btn->isDefault());
        QCOMPARE(find.cancel_btn->text(), QStringLiteral("Close"));
        // The tip carries a link to "#"; the later test emits that same link to open the help.
        QVERIFY(find.tip_label->text().contains(QStringLiteral("\u2139\uFE0F <a href=\"#\">Escape sequences…</a>")));

        FindReplaceDialog replace(&parent, true);
        QCOMPARE(replace.windowTitle(), QStringLiteral("Replace"));
        QCOMPARE(replace.replace_btn->text(), QStringLiteral("Replace"));
        QCOMPARE(replace.replace_all_btn->text(), QStringLiteral("Replace All"));
    }

    // Buttons and Return emit the raw texts, each request once; Close only hides.
    void buttons_and_return_emit_raw_texts()
    {
        QWidget parent;
        FindReplaceDialog dialog(&parent, true);
        QSignalSpy find_next(&dialog, &FindReplaceDialog::find_next);
        QSignalSpy replace(&dialog, &FindReplaceDialog::replace);
        QSignalSpy replace_all(&dialog, &FindReplaceDialog::replace_all);
        // The texts are stored raw, with backslash sequences left as typed, and set_find_text also
        // selects its text.
        dialog.set_find_text(QStringLiteral(R"(a\tb)"));
        dialog.set_replace_text(QStringLiteral(R"(\n)"));
        QCOMPARE(dialog.find_edit->selectedText(), QStringLiteral(R"(a\tb)"));

        dialog.find_next_btn->click();
        dialog.replace_btn->click();
        dialog.replace_all_btn->click();
        QCOMPARE(find_next.size(), 1);
        QCOMPARE(find_next.takeFirst().at(0).toString(), QStringLiteral(R"(a\tb)"));
        // Both replace requests carry two arguments, the find text first and then the replace
        // text, neither one expanded.
        QCOMPARE(replace.takeFirst(), (QVariantList{QStringLiteral(R"(a\tb)"), QStringLiteral(R"(\n)")}));
        QCOMPARE(replace_all.takeFirst(), (QVariantList{QStringLiteral(R"(a\tb)"), QStringLiteral(R"(\n)")}));

        // Even with Replace All as the default, Return in the find field emits find_next and Enter
        // in the replace field emits replace. Each spy was emptied by takeFirst, so each count
        // goes from 0 to 1 while replace_all stays empty.
        dialog.set_default_action(QStringLiteral("replace_all"));
        QVERIFY(focus_field(dialog, dialog.find_edit));
        QTest::keyClick(dialog.find_edit, Qt::Key_Return);
        QCOMPARE(find_next.size(), 1);
        QVERIFY(replace_all.isEmpty());
        QVERIFY(focus_field(dialog, dialog.replace_edit));
        QTest::keyClick(dialog.replace_edit, Qt::Key_Enter);
        QCOMPARE(replace.size(), 1);
        QVERIFY(replace_all.isEmpty());

        // Close only hides the dialog, and none of the three spies records another signal.
        dialog.cancel_btn->click();
        QVERIFY(!dialog.isVisible());
    }

    void default_action_picks_an_existing_button_data()
    {
        QTest::addColumn<bool>("replace_variant");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");
        QTest::newRow("replace") << true << "replace" << "replace_btn";
        QTest::newRow("replace all") << true << "replace_all" << "replace_all_btn";
        QTest::newRow("find") << true << "find" << "find_next_btn";
        // The Find variant has no replace button, so asking for "replace" falls back to the Find
        // Next button.
        QTest::newRow("replace in the Find variant") << false << "replace" << "find_next_btn";
    }
    void default_action_picks_an_existing_button()
    {
        QFETCH(bool, replace_variant);
        QFETCH(QString, action);
        QFETCH(QString, expected);
        QWidget parent;
        FindReplaceDialog dialog(&parent, replace_variant);
        // The window must be active before the default changes, or the focus move checked below
        // has nowhere to land.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.set_default_action(action);
        // Exactly one button may be default: each button is compared against the expected object
        // name.
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            QCOMPARE(button->isDefault(), button->objectName() == expected);
        // Focus changes arrive through the event loop, so this check polls instead of testing
        // once.
        QTRY_VERIFY(dialog.focusWidget() && dialog.focusWidget()->objectName() == expected);
    }

    // The help opened from the replace field preselects "Replace", replaces that field's
    // selection by the sequence clicked, and gives it the focus back when it closes.
    void escape_help_inserts_into_the_chosen_field()
    {
        QWidget parent;
        FindReplaceDialog dialog(&parent, true);
        dialog.set_replace_text(QStringLiteral("xSELy"));
        QVERIFY(focus_field(dialog, dialog.replace_edit));
        // Selecting from 1 with length 3 in "xSELy" marks "SEL". After the two-character \t
        // replaces it, the text is x\ty and the caret sits at 1 + 2 = 3.
        dialog.replace_edit->setSelection(1, 3);
        // A click on the tip leaves the field its focus and selection.
        QTest::mouseClick(dialog.tip_label, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(dialog.replace_edit->hasFocus());
        QCOMPARE(dialog.replace_edit->selectedText(), QStringLiteral("SEL"));
        // Emitting linkActivated directly avoids hit-testing the link's position inside the label.
        Q_EMIT dialog.tip_label->linkActivated(QStringLiteral("#"));

        QDialog* help = dialog.escape_help();
        QVERIFY(help);
        QCOMPARE(help->windowTitle(), QStringLiteral("Escape Sequences"));
        // The help is modal and deletes itself on close, which is what lets the QPointer below
        // become null.
        QVERIFY(help->isModal() && help->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(help->findChild<QRadioButton*>(QStringLiteral("insert_into_replace"))->isChecked());
        QStringList listed;
        for (QPushButton* button : help->findChildren<QPushButton*>())
            listed << button->text();
        // findChildren returns the buttons in creation order, so this also fixes their order, with
        // Close last.
        QCOMPARE(listed, (QStringList{R"(\n)", R"(\r)", R"(\t)", R"(\f)", R"(\v)", R"(\0)", R"(\\)", R"(\xHH)",
                                      R"(\u0000)", "Close"}));

        sequence_button(help, QStringLiteral(R"(\t)"))->click();
        QCOMPARE(dialog.replace_edit->text(), QStringLiteral(R"(x\ty)"));
        QCOMPARE(dialog.replace_edit->cursorPosition(), 3);
        QVERIFY(dialog.find_edit->text().isEmpty());

        // Checking the other radio button sends the next insertion to the find field; that field
        // is empty, so its text becomes just the sequence.
        help->findChild<QRadioButton*>(QStringLiteral("insert_into_find"))->setChecked(true);
        sequence_button(help, QStringLiteral(R"(\u0000)"))->click();
        QCOMPARE(dialog.find_edit->text(), QStringLiteral(R"(\u0000)"));

        // The help is destroyed after close returns, so a QPointer with QTRY waits for its
        // deletion.
        QPointer<QDialog> closing = help;
        help->findChild<QPushButton*>(QStringLiteral("escape_help_close"))->click();
        QTRY_VERIFY(!closing);
        // The dialog's focus goes back to the field last inserted into.
        QTRY_COMPARE(dialog.focusWidget(), dialog.find_edit);
    }

    void find_variant_help_offers_only_find()
    {
        QWidget parent;
        FindReplaceDialog dialog(&parent, false);
        dialog.find_edit->setText(QStringLiteral("ab"));
        dialog.find_edit->setCursorPosition(1);
        // With the caret at 1 in "ab", inserting the two characters of \n gives a\nb with the
        // caret at 3.
        dialog._show_escape_help();
        QDialog* help = dialog.escape_help();
        QVERIFY(!help->findChild<QRadioButton*>(QStringLiteral("insert_into_replace")));
        QVERIFY(help->findChild<QRadioButton*>(QStringLiteral("insert_into_find"))->isChecked());
        sequence_button(help, QStringLiteral(R"(\n)"))->click();
        QCOMPARE(dialog.find_edit->text(), QStringLiteral(R"(a\nb)"));
        QCOMPARE(dialog.find_edit->cursorPosition(), 3);
        help->reject();
    }
};

// The moc include is required because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFindReplaceDialog)
#include "test_find_replace_dialog.moc"
