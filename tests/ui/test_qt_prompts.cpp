// SPDX-License-Identifier: GPL-3.0-or-later
// The real Qt dialogs behind Prompts, answered by clicks and keys on the offscreen platform.
#include "ui/qt_prompts.h"

#include <QApplication>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace kavrel;

namespace {

// Once the modal box is up: record what it shows, then press the button labelled `label`,
// or Escape when `label` is empty.
struct BoxAnswer {
    explicit BoxAnswer(QString l = {}) : label(std::move(l)) {}

    QString label;
    QString seen_title;
    QString seen_text;
    QStringList seen_buttons;
    QString seen_default;

    // The zero timeout fires only once an event loop runs, which happens inside the modal box's
    // own loop. For that reason arm() must be called before the prompt call that opens the box.
    void arm()
    {
        QTimer::singleShot(0, [this] { answer(); });
    }

    void answer()
    {
        // The timer can fire before the box is shown. In that case this retries every 10 ms until
        // the active modal widget is a QMessageBox.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, [this] { answer(); });
            return;
        }
        seen_title = box->windowTitle();
        seen_text = box->text();
        // Mnemonic ampersands are removed so labels compare as the user reads them, for example
        // "&No" becomes "No".
        for (QAbstractButton* b : box->buttons())
            seen_buttons << b->text().remove(QLatin1Char('&'));
        seen_default = box->defaultButton() ? box->defaultButton()->text().remove(QLatin1Char('&')) : QString();
        if (label.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* b : box->buttons()) {
            if (b->text().remove(QLatin1Char('&')) == label) {
                b->click();
                return;
            }
        }
        // When no button carries the label, rejecting the box ends its modal loop instead of
        // leaving the test waiting.
        box->reject();
    }
};

} // namespace

class TestQtPrompts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A real QMessageBox is shown. Clicking "No" returns StandardButton::No, and the default
    // button seen is the Yes that was passed in.
    void question_returns_the_button_clicked()
    {
        QtPrompts prompts;
        BoxAnswer answer(QStringLiteral("No"));
        answer.arm();
        const StandardButton result =
            prompts.question(nullptr, QStringLiteral("Unsaved Changes"), QStringLiteral("Save them?"),
                             StandardButton::Yes | StandardButton::No | StandardButton::Cancel, StandardButton::Yes);
        QCOMPARE(result, StandardButton::No);
        QCOMPARE(answer.seen_title, QStringLiteral("Unsaved Changes"));
        QCOMPARE(answer.seen_text, QStringLiteral("Save them?"));
        QCOMPARE(answer.seen_buttons.size(), 3);
        QCOMPARE(answer.seen_default, QStringLiteral("Yes"));
    }

    // With Yes, No and Cancel offered, Escape yields Cancel.
    void escape_chooses_the_escape_button()
    {
        QtPrompts prompts;
        BoxAnswer answer; // Escape
        answer.arm();
        QCOMPARE(prompts.question(nullptr, QStringLiteral("t"), QStringLiteral("x"),
                                  StandardButton::Yes | StandardButton::No | StandardButton::Cancel, StandardButton::Yes),
                 StandardButton::Cancel);
    }

    // choose() returns the index of the clicked choice: "Copy Path" is index 2, and default_index
    // 0 makes "Reset to Defaults" the default button. In the second round, Escape gives 1, the
    // index of the Reject choice "Exit".
    void choose_with_labelled_buttons()
    {
        QtPrompts prompts;
        prompts.set_style_sheet_provider([] { return QStringLiteral("QMessageBox { background: #202124; }"); });
        const QList<Choice> choices{{QStringLiteral("Reset to Defaults"), ChoiceRole::Accept, {}},
                                    {QStringLiteral("Exit"), ChoiceRole::Reject, {}},
                                    {QStringLiteral("Copy Path"), ChoiceRole::Action, QStringLiteral("edit-copy")}};
        BoxAnswer copy(QStringLiteral("Copy Path"));
        copy.arm();
        QCOMPARE(prompts.choose(nullptr, PromptIcon::Warning, QStringLiteral("Corrupted Settings"), QStringLiteral("text"),
                                choices, 0),
                 2);
        QCOMPARE(copy.seen_default, QStringLiteral("Reset to Defaults"));

        BoxAnswer escape;
        escape.arm();
        QCOMPARE(prompts.choose(nullptr, PromptIcon::Warning, QStringLiteral("Corrupted Settings"), QStringLiteral("text"),
                                choices, 0),
                 1);
    }

    // The Font dialog: titled as asked, styled like every other box, the chosen font back on
    // OK and nothing on Escape.
    void the_font_dialog_answers_with_its_font()
    {
        QtPrompts prompts;
        prompts.set_style_sheet_provider([] { return QStringLiteral("QDialog { background: #102030; }"); });
        QFont initial(QStringLiteral("DejaVu Sans"));
        initial.setPointSize(17);
        // The same check runs twice, first accepting the dialog and then pressing Escape.
        for (const bool accept : {true, false}) {
            QString title, sheet;
            // The lambda captures itself by reference so it can re-arm its timer until the font
            // dialog is up. It lives until the end of the iteration, after font() has returned.
            std::function<void()> answer = [&] {
                auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
                if (!dialog) {
                    QTimer::singleShot(10, answer);
                    return;
                }
                title = dialog->windowTitle();
                sheet = dialog->styleSheet();
                if (accept)
                    dialog->accept();
                else
                    QTest::keyClick(dialog, Qt::Key_Escape);
            };
            QTimer::singleShot(0, answer);
            const std::optional<QFont> chosen = prompts.font(nullptr, initial, QStringLiteral("Choose Font"));
            QCOMPARE(title, QStringLiteral("Choose Font"));
            QCOMPARE(sheet, QStringLiteral("QDialog { background: #102030; }"));
            // Escape must give nullopt. Accepting must return a font whose point size is still the
            // initial 17.
            QCOMPARE(chosen.has_value(), accept);
            if (accept)
                QCOMPARE(chosen->pointSize(), 17);
        }
    }
};

// QTEST_MAIN creates the QApplication that these widgets need and runs each private slot as a
// test.
QTEST_MAIN(TestQtPrompts)
#include "test_qt_prompts.moc"
