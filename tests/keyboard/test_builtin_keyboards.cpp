// SPDX-License-Identifier: GPL-3.0-or-later
// Kavrel's own Tamil keyboards against the installed m17n database: what each method commits
// for a key sequence, typing through them into real text fields (the pre-edit, what finishes
// it, shortcuts and navigation left alone, undo), and the keyboards beside the system's
// layouts in the switch and the Language Switch dialog.
#include "keyboard/builtin_keyboard_backend.h"
#include "keyboard/builtin_keyboard_input.h"
#include "keyboard/keyboard_switcher.h"
#include "keyboard/language_switch_dialog.h"
#include "keyboard/m17n_input_method.h"
#include "settings/preferences.h"
#include "support/fake_keyboard_backend.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// The language code under which the m17n database files the Tamil methods.
const QString TAMIL_LANGUAGE = QStringLiteral("ta");

// The text a method gives for `keys`, one character per key, finished at the end.
QString typed(const QString& method, const QString& keys)
{
    std::unique_ptr<M17nInputContext> context = M17nInputContext::open(TAMIL_LANGUAGE, method);
    // When the method cannot be opened, a marker text is returned, so the QCOMPARE shows which
    // method was missing rather than dereferencing null.
    if (!context)
        return QStringLiteral("<cannot open %1>").arg(method);
    QString text;
    for (const QChar key : keys) {
        const M17nKeyResult result = context->filter(QString(key));
        text += result.committed;
        // A key the method does not consume is added after whatever it committed, so a key with no
        // rule first ends the pending composition and then types itself: "2026" gives "2026".
        if (!result.consumed)
            text += key;
    }
    // commit() flushes the pre-edit still pending, so the final "m" of "vanakkam" becomes ம் only
    // here.
    return text + context->commit();
}

// The pre-edit a text field shows at its cursor's paragraph.
QString preedit_of(QPlainTextEdit& editor)
{
    // The pre-edit lives in the paragraph's QTextLayout and not in the document, so toPlainText()
    // never includes it.
    return editor.textCursor().block().layout()->preeditAreaText();
}

// A text field on a shown window, with a built-in keyboard typing into it.
struct Typing {
    // The window is shown and activated, the editor is focused and pending events are handled
    // before input.start(), so the keyboard starts with the editor as the focused field.
    explicit Typing(const QString& method)
        : input(M17nInputContext::open(TAMIL_LANGUAGE, method))
    {
        editor = new QPlainTextEdit(&window);
        line = new QLineEdit(&window);
        editor->setGeometry(0, 0, 300, 200);
        line->setGeometry(0, 210, 300, 30);
        window.resize(320, 260);
        window.show();
        window.activateWindow();
        editor->setFocus();
        QCoreApplication::processEvents();
        input.start();
    }

    // The window parents both fields, which are deleted with it. Members are destroyed in reverse
    // order, so `input` goes first while the window and fields still exist.
    QWidget window;
    QPlainTextEdit* editor = nullptr;
    QLineEdit* line = nullptr;
    // Built in the initializer list from the opened context, before the constructor body creates
    // the fields.
    BuiltinKeyboardInput input;
};

} // namespace

// QTEST_MAIN runs each private slot as a test; each slot ending in _data supplies the rows of the
// slot with the same name.
class TestBuiltinKeyboards : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Needs the m17n database installed; the five methods listed are the ones the other tests rely
    // on.
    void the_database_offers_the_tamil_methods()
    {
        const QStringList methods = m17n_input_methods(TAMIL_LANGUAGE);
        for (const char* method : {"tamil99", "phonetic", "inscript", "typewriter", "itrans"})
            QVERIFY2(methods.contains(QLatin1String(method)), qPrintable(methods.join(u' ')));
        // An unknown language code gives an empty list rather than an error.
        QVERIFY(m17n_input_methods(QStringLiteral("zz")).isEmpty());

        // There is one keyboard per method, with id "builtin:ta-<method>"; Tamil99 and Phonetic
        // come first whatever order the database gives.
        const InstalledLayouts keyboards = builtin_tamil_keyboards(methods);
        QCOMPARE(keyboards.size(), methods.size());
        QCOMPARE(keyboards.at(0), (InstalledLayout{QStringLiteral("builtin:ta-tamil99"), QStringLiteral("Tamil99 (built in)")}));
        QCOMPARE(keyboards.at(1), (InstalledLayout{QStringLiteral("builtin:ta-phonetic"), QStringLiteral("Phonetic (built in)")}));
        QStringList names;
        for (const InstalledLayout& keyboard : keyboards)
            names.append(keyboard.name);
        QVERIFY(names.contains(QStringLiteral("InScript (built in)")));
        QVERIFY(names.contains(QStringLiteral("Typewriter (built in)")));
        QVERIFY(names.contains(QStringLiteral("ITRANS (built in)")));
        // A method without a known name gets its own name with the first letter raised and the
        // hyphen turned into a space, with " (built in)" added.
        QCOMPARE(builtin_tamil_keyboard_name(QStringLiteral("new-method")), QStringLiteral("New method (built in)"));
        QCOMPARE(builtin_tamil_keyboard_method(QStringLiteral("builtin:ta-phonetic")), QStringLiteral("phonetic"));
        // Only "builtin:ta-" ids map back to a method; an id in m17n form gives an empty string.
        QCOMPARE(builtin_tamil_keyboard_method(QStringLiteral("m17n:ta:phonetic")), QString());
        // A method missing from the database cannot be opened, and open returns null.
        QVERIFY(!M17nInputContext::open(TAMIL_LANGUAGE, QStringLiteral("no-such-method")));
    }

    // Expected texts read off the rules of /usr/share/m17n/ta-*.mim.
    void methods_commit_what_their_rules_say_data()
    {
        // Each row gives a method, the keys typed one by one, and the text committed once the
        // method is finished at the end.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        // ("va" ?வ) ("na" ?ன) ("k" "க்") ("ka" ?க) ("m" "ம்")
        QTest::newRow("phonetic vanakkam") << "phonetic" << "vanakkam" << QStringLiteral("வனக்கம்");
        // ("N" "ண்") ... ("Na" ?ண)
        QTest::newRow("phonetic vaNakkam") << "phonetic" << "vaNakkam" << QStringLiteral("வணக்கம்");
        // ("tha" ?த) ("ma" ?ம) ("z" "ழ்"); a blank is no rule: it finishes and is typed
        QTest::newRow("phonetic thamiz and a blank") << "phonetic" << "thamiz " << QStringLiteral("தமிழ் ");
        // ("kaa" "கா") ("ai" ?ஐ) ("kai" "கை")
        QTest::newRow("phonetic long vowels") << "phonetic" << "kaakai" << QStringLiteral("காகை");
        // ("va" "வ") ("na" "ல") ("kk" "ம்ம") ("a" ?அ) ("m" ?ர)
        QTest::newRow("tamil99 vanakkam") << "tamil99" << "vanakkam" << QStringLiteral("வலம்மஅர");
        // ("v" ?வ) ("p" ?ண) ("hh" "க்க") ("kf" "ம்"): the Tamil99 typist's வணக்கம்
        QTest::newRow("tamil99 vphhkf") << "tamil99" << "vphhkf" << QStringLiteral("வணக்கம்");
        // ("l" ?த) ("ks" "மி") ("/f" "ழ்")
        QTest::newRow("tamil99 lks/f") << "tamil99" << "lks/f" << QStringLiteral("தமிழ்");
        // ("hh" "க்க") then ("h" ?க): a third க takes no pulli
        QTest::newRow("tamil99 hhh") << "tamil99" << "hhh" << QStringLiteral("க்கக");
        // ("bh" "ங்க"): a soft consonant before its hard one
        QTest::newRow("tamil99 bh") << "tamil99" << "bh" << QStringLiteral("ங்க");
        // ("k" ?க) ("d" ?்)
        QTest::newRow("inscript kdk") << "inscript" << "kdk" << QStringLiteral("க்க");
        // Keys a method has no rule for type themselves.
        QTest::newRow("tamil99 digits") << "tamil99" << "2026" << QStringLiteral("2026");
    }

    // typed() opens a fresh context for every row, so no composition carries over between rows.
    void methods_commit_what_their_rules_say()
    {
        QFETCH(QString, method);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QCOMPARE(typed(method, keys), text);
    }

    void the_preedit_shows_underlined_and_typing_commits_it()
    {
        Typing t(QStringLiteral("phonetic"));
        // The K key alone only starts a composition, and the document stays empty.
        QTest::keyClick(t.editor, Qt::Key_K);
        QCOMPARE(t.editor->toPlainText(), QString());
        QCOMPARE(preedit_of(*t.editor), QStringLiteral("க்"));
        const QList<QTextLayout::FormatRange> formats = t.editor->textCursor().block().layout()->formats();
        QVERIFY(!formats.isEmpty());
        // The pre-edit is drawn with a single underline, as the format range at the layout's start
        // shows.
        QCOMPARE(formats.front().format.underlineStyle(), QTextCharFormat::SingleUnderline);

        // The A key turns the pending க் into க, still uncommitted.
        QTest::keyClick(t.editor, Qt::Key_A);
        QCOMPARE(preedit_of(*t.editor), QStringLiteral("க"));
        // The M key starts a new syllable, so க is committed and ம் becomes the pre-edit.
        QTest::keyClick(t.editor, Qt::Key_M);
        QCOMPARE(t.editor->toPlainText(), QStringLiteral("க"));
        QCOMPARE(preedit_of(*t.editor), QStringLiteral("ம்"));
        // The space has no rule, so it commits ம் and then types itself.
        QTest::keyClick(t.editor, Qt::Key_Space);
        QCOMPARE(t.editor->toPlainText(), QStringLiteral("கம் "));
        QCOMPARE(preedit_of(*t.editor), QString());

        // Shift only changes the next letter; it does not finish the composition.
        QTest::keyClick(t.editor, Qt::Key_K);
        QTest::keyClick(t.editor, Qt::Key_Shift);
        QTest::keyClicks(t.editor, QStringLiteral("A"));
        // The keys k and A give கா, and the pre-edit is left empty after it.
        QCOMPARE(t.editor->toPlainText(), QStringLiteral("கம் கா"));
        QCOMPARE(preedit_of(*t.editor), QString());
    }

    // Each ends the composition of «க்» and then acts as it always does.
    void what_finishes_the_composition_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        // Escape commits க், which is two UTF-16 units, at position 2, so the cursor ends at 4.
        QTest::newRow("escape") << "escape" << QStringLiteral("ab\u0b95\u0bcdc") << 4;
        // Return commits க் and then inserts the newline, so the cursor moves one further, to 5.
        QTest::newRow("return") << "return" << QStringLiteral("ab\u0b95\u0bcd\nc") << 5;
        // Backspace commits க் and then deletes its last unit, the pulli, leaving க and the cursor
        // at 3.
        QTest::newRow("backspace") << "backspace" << QStringLiteral("ab\u0b95c") << 3;
        // க் is one letter to the arrow keys.
        QTest::newRow("left arrow") << "left" << QStringLiteral("ab\u0b95\u0bcdc") << 2;
        // Moving the focus, clicking and a shortcut each commit க் and leave the cursor right
        // after it.
        QTest::newRow("focus loss") << "focus" << QStringLiteral("ab\u0b95\u0bcdc") << 4;
        QTest::newRow("click") << "click" << QStringLiteral("ab\u0b95\u0bcdc") << 4;
        QTest::newRow("shortcut") << "ctrl+s" << QStringLiteral("ab\u0b95\u0bcdc") << 4;
    }

    void what_finishes_the_composition()
    {
        QFETCH(QString, action);
        QFETCH(QString, text);
        QFETCH(int, cursor);
        Typing t(QStringLiteral("phonetic"));
        // The cursor is placed between "b" and "c", so the commit lands mid-text and the cursor
        // position shows where it went.
        t.editor->setPlainText(QStringLiteral("abc"));
        QTextCursor at = t.editor->textCursor();
        at.setPosition(2);
        t.editor->setTextCursor(at);
        int saves = 0;
        // The shortcut is on the window, so Ctrl+S must reach it even while a composition is
        // pending in the editor.
        auto* save = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), &t.window);
        connect(save, &QShortcut::activated, [&] {
            saves++;
            // The shortcut sees the text as the user sees it.
            QCOMPARE(t.editor->toPlainText(), QStringLiteral("ab\u0b95\u0bcdc"));
        });

        // Every row starts from the same pending க்.
        QTest::keyClick(t.editor, Qt::Key_K);
        QCOMPARE(preedit_of(*t.editor), QStringLiteral("க்"));
        if (action == u"escape") {
            QTest::keyClick(t.editor, Qt::Key_Escape);
        } else if (action == u"return") {
            QTest::keyClick(t.editor, Qt::Key_Return);
        } else if (action == u"backspace") {
            QTest::keyClick(t.editor, Qt::Key_Backspace);
        } else if (action == u"left") {
            QTest::keyClick(t.editor, Qt::Key_Left);
        } else if (action == u"focus") {
            t.line->setFocus();
            QTRY_VERIFY(t.line->hasFocus());
        } else if (action == u"click") {
            QTest::mouseClick(t.editor->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
        } else if (action == u"ctrl+s") {
            // The key goes to the window; the handler's own QCOMPARE checks that க் was committed
            // before the shortcut ran.
            QTest::keyClick(&t.window, Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(saves, 1);
        }
        QCOMPARE(t.editor->toPlainText(), text);
        QCOMPARE(preedit_of(*t.editor), QString());
        // A click moves the cursor to the clicked point, so the position is compared for the other
        // actions only.
        if (action != u"click")
            QCOMPARE(t.editor->textCursor().position(), cursor);
        // The input context's own pre-edit must be cleared too, not just the editor's display.
        QVERIFY(t.input.context().preedit().isEmpty());
    }

    void shortcuts_and_navigation_keys_are_never_taken()
    {
        // Tamil99 maps plain letters, so a letter typed here without a modifier would compose.
        Typing t(QStringLiteral("tamil99"));
        t.editor->setPlainText(QStringLiteral("abc"));
        // Ctrl+A selects all; Home, End and Ctrl+Left move; none types Tamil.
        QTest::keyClick(t.editor, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(t.editor->textCursor().selectedText(), QStringLiteral("abc"));
        QTest::keyClick(t.editor, Qt::Key_Home);
        QCOMPARE(t.editor->textCursor().position(), 0);
        QTest::keyClick(t.editor, Qt::Key_End);
        QCOMPARE(t.editor->textCursor().position(), 3);
        QTest::keyClick(t.editor, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(t.editor->textCursor().position(), 0);
        QCOMPARE(t.editor->toPlainText(), QStringLiteral("abc"));
        QVERIFY(t.input.context().preedit().isEmpty());

        // A read-only field takes no input-method text, so its keys are its own.
        t.editor->setReadOnly(true);
        // In an editable field, V would start a Tamil99 composition; here none appears.
        QTest::keyClick(t.editor, Qt::Key_V);
        QVERIFY(t.input.context().preedit().isEmpty());
    }

    void undo_takes_typed_tamil_back_as_typing()
    {
        Typing t(QStringLiteral("tamil99"));
        // The trailing space commits the last pending letter, so the whole word is in the
        // document.
        QTest::keyClicks(t.editor, QStringLiteral("vphhkf "));
        QCOMPARE(t.editor->toPlainText(), QStringLiteral("வணக்கம் "));
        // Like English typing, the run of typed text is one step.
        t.editor->undo();
        QCOMPARE(t.editor->toPlainText(), QString());
        t.editor->redo();
        QCOMPARE(t.editor->toPlainText(), QStringLiteral("வணக்கம் "));
        // Ctrl+Z still reaches the editor as undo and is not taken by the keyboard.
        QTest::keyClick(t.editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(t.editor->toPlainText(), QString());
    }

    void a_line_field_types_tamil_the_same_way()
    {
        Typing t(QStringLiteral("phonetic"));
        t.line->setFocus();
        QTRY_VERIFY(t.line->hasFocus());
        // The final ம் of "vaNakkam" is still in the pre-edit, so the field shows வணக்க.
        QTest::keyClicks(t.line, QStringLiteral("vaNakkam"));
        QCOMPARE(t.line->text(), QStringLiteral("வணக்க"));
        // Return commits the pending ம்.
        QTest::keyClick(t.line, Qt::Key_Return);
        QCOMPARE(t.line->text(), QStringLiteral("வணக்கம்"));
        // Undo removes the whole typed run in one step, as in the plain text editor.
        t.line->undo();
        QCOMPARE(t.line->text(), QString());
        // After stop(), keys reach the field unchanged.
        t.input.stop();
        QTest::keyClicks(t.line, QStringLiteral("vaNakkam"));
        QCOMPARE(t.line->text(), QStringLiteral("vaNakkam"));
    }

    void builtin_keyboards_sit_beside_the_system_layouts_data()
    {
        QTest::addColumn<InstalledLayouts>("system");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("tamil");
        QTest::addColumn<QString>("english");
        const QString tamil99 = QStringLiteral("builtin:ta-tamil99");
        const QString phonetic = QStringLiteral("builtin:ta-phonetic");
        // With no system layouts, an English entry "builtin:en" is listed first so the switch has
        // an English side.
        QTest::newRow("nothing from the system")
            << InstalledLayouts{} << QStringList{QStringLiteral("builtin:en"), tamil99, phonetic}
            << QStringLiteral("Tamil99 (built in)") << QStringLiteral("English (built in)");
        // An English system layout takes the place of "builtin:en".
        QTest::newRow("an English layout") << InstalledLayouts{US_ENGLISH}
                                           << QStringList{US_ENGLISH.id, tamil99, phonetic}
                                           << QStringLiteral("Tamil99 (built in)") << US_ENGLISH.name;
        // System layouts come first; French is not English, so "builtin:en" follows it.
        QTest::newRow("no English layout") << InstalledLayouts{FRENCH}
                                           << QStringList{FRENCH.id, QStringLiteral("builtin:en"), tamil99, phonetic}
                                           << QStringLiteral("Tamil99 (built in)")
                                           << QStringLiteral("English (built in)");
        // When the system has its own Tamil and English layouts, detection picks that pair over
        // the built-in keyboards.
        QTest::newRow("the system's own pair") << InstalledLayouts{TAMIL, US_ENGLISH}
                                               << QStringList{TAMIL.id, US_ENGLISH.id, tamil99, phonetic}
                                               << TAMIL.name << US_ENGLISH.name;
    }

    void builtin_keyboards_sit_beside_the_system_layouts()
    {
        QFETCH(InstalledLayouts, system);
        QFETCH(QStringList, ids);
        QFETCH(QString, tamil);
        QFETCH(QString, english);
        auto fake = std::make_unique<FakeKeyboardBackend>();
        fake->layouts = system;
        // The methods are given as phonetic then tamil99, yet the list puts tamil99 first, so the
        // order does not follow the argument.
        BuiltinKeyboardBackend backend(std::move(fake), {QStringLiteral("phonetic"), QStringLiteral("tamil99")});
        const InstalledLayouts layouts = backend.get_installed_ime_list().value();
        QStringList listed;
        for (const InstalledLayout& layout : layouts)
            listed.append(layout.id);
        QCOMPARE(listed, ids);
        const LayoutChoices choices = detect_layout_choices(backend, layouts, {});
        QCOMPARE(choices.tamil_name, tamil);
        QCOMPARE(choices.english_name, english);
    }

    void activating_a_builtin_keyboard_starts_its_typing()
    {
        auto fake = std::make_unique<FakeKeyboardBackend>();
        FakeKeyboardBackend& system = *fake;
        system.layouts = {US_ENGLISH};
        system.active = US_ENGLISH.id;
        BuiltinKeyboardBackend backend(std::move(fake), {QStringLiteral("phonetic"), QStringLiteral("tamil99")});
        // While no built-in keyboard is active, the current id comes from the system backend.
        QCOMPARE(backend._get_current_klid(), US_ENGLISH.id);
        QVERIFY(!backend.active_input());

        // Activating a built-in keyboard starts its typing without activating anything in the
        // system backend; the empty activations list shows this.
        backend._activate_klid(QStringLiteral("builtin:ta-tamil99"));
        QCOMPARE(backend._get_current_klid(), QStringLiteral("builtin:ta-tamil99"));
        QVERIFY(backend.active_input() && backend.active_input()->started());
        BuiltinKeyboardInput* tamil99 = backend.active_input();
        // Switching between built-in keyboards stops the previous input before the next one
        // starts.
        backend._activate_klid(QStringLiteral("builtin:ta-phonetic"));
        QVERIFY(!tamil99->started());
        QVERIFY(backend.active_input()->started());
        QVERIFY(system.activations.isEmpty());

        // A system id stops the built-in input and is passed on to the system backend.
        backend._activate_klid(US_ENGLISH.id);
        QVERIFY(!backend.active_input());
        QCOMPARE(system.activations, QStringList{US_ENGLISH.id});
        QCOMPARE(backend._get_current_klid(), US_ENGLISH.id);

        // An unknown built-in id throws and leaves no built-in input active.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, backend._activate_klid(QStringLiteral("builtin:ta-nothing")));
        QVERIFY(!backend.active_input());
    }

    void the_switch_toggles_english_and_the_picked_builtin_keyboard()
    {
        QMainWindow window;
        auto fake = std::make_unique<FakeKeyboardBackend>();
        fake->layouts = {US_ENGLISH};
        fake->active = US_ENGLISH.id;
        auto backend = std::make_shared<BuiltinKeyboardBackend>(
            std::move(fake), QStringList{QStringLiteral("phonetic"), QStringLiteral("tamil99")});
        KeyboardSwitcher switcher(backend, &window, window.statusBar());
        Preferences p;
        // With default preferences, the label shows the system's English layout.
        switcher.apply_preferences(p);
        QCOMPARE(switcher.layout_label->text(), QStringLiteral("Keyboard: US"));
        QVERIFY(switcher.quick_switch_enabled());

        // The quick switch goes to the first built-in Tamil keyboard, Tamil99.
        switcher._quick_switch();
        QCOMPARE(switcher.layout_label->text(), QStringLiteral("Keyboard: Tamil99 (built in)"));
        QCOMPARE(backend->_get_current_klid(), QStringLiteral("builtin:ta-tamil99"));
        // Toggling back to English also stops the built-in input.
        switcher._toggle_keyboard_layout(0);
        QCOMPARE(switcher.layout_label->text(), QStringLiteral("Keyboard: US"));
        QVERIFY(!backend->active_input());

        // The stored pick wins, in force mode and as the second layout of dynamic mode.
        p.tamil_keyboard = QStringLiteral("builtin:ta-phonetic");
        p.force_anjal_english = false;
        switcher.apply_preferences(p);
        // In dynamic mode, the stored pick is the second installed layout.
        QCOMPARE(switcher.installed_imes().at(1).id, QStringLiteral("builtin:ta-phonetic"));
        switcher._quick_switch();
        QCOMPARE(switcher.layout_label->text(), QStringLiteral("Keyboard: Phonetic (built in)"));
        QVERIFY(switcher._switch_to_tamil_choice());
        QCOMPARE(backend->_get_current_klid(), QStringLiteral("builtin:ta-phonetic"));
        Preferences stored;
        // The pick is written back into the stored preferences unchanged.
        switcher.store_preferences(stored);
        QCOMPARE(stored.tamil_keyboard, QStringLiteral("builtin:ta-phonetic"));
    }

    void the_dialog_offers_the_builtin_keyboards_beside_the_system_one()
    {
        QMainWindow window;
        auto fake = std::make_unique<FakeKeyboardBackend>();
        fake->layouts = {TAMIL, US_ENGLISH};
        fake->active = TAMIL.id;
        auto backend = std::make_shared<BuiltinKeyboardBackend>(
            std::move(fake), QStringList{QStringLiteral("phonetic"), QStringLiteral("tamil99")});
        KeyboardSwitcher switcher(backend, &window, window.statusBar());
        // With default preferences, the system's Tamil layout is chosen and active.
        switcher.apply_preferences(Preferences{});
        // The system's pair stays the default.
        QCOMPARE(switcher.choices().tamil.value_or(QString()), TAMIL.id);
        QCOMPARE(switcher.layout_label->text(), QStringLiteral("Keyboard: Tamil"));

        QStringList offered;
        // The dialog is modal, so _show_keyboards_dialog blocks; the zero-delay timer runs inside
        // the dialog's event loop, reads the combo, picks Phonetic and presses OK.
        QTimer::singleShot(0, &switcher, [&] {
            auto* dialog = qobject_cast<LanguageSwitchDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("tamil_keyboard_combo"));
            QVERIFY(combo);
            for (int i = 0; i < combo->count(); ++i)
                offered.append(combo->itemText(i));
            QCOMPARE(combo->currentText(), QStringLiteral("Tamil"));
            combo->setCurrentIndex(combo->findText(QStringLiteral("Phonetic (built in)")));
            dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttons"))->button(QDialogButtonBox::Ok)->click();
        });
        // The spy is set up before the dialog opens, so it catches the signal sent when OK is
        // pressed.
        QSignalSpy saved(&switcher, &KeyboardSwitcher::preferences_changed);
        switcher._show_keyboards_dialog();
        // The combo offers the system's Tamil layout first, then the built-in keyboards; the
        // English layout is not offered.
        QCOMPARE(offered, (QStringList{QStringLiteral("Tamil"), QStringLiteral("Tamil99 (built in)"),
                                       QStringLiteral("Phonetic (built in)")}));
        // Confirming the dialog emits preferences_changed exactly once.
        QCOMPARE(saved.size(), 1);
        QCOMPARE(switcher.tamil_keyboard(), QStringLiteral("builtin:ta-phonetic"));
        // The Tamil keyboard was active, so the new one is.
        QCOMPARE(switcher.layout_label->text(), QStringLiteral("Keyboard: Phonetic (built in)"));
        QCOMPARE(backend->_get_current_klid(), QStringLiteral("builtin:ta-phonetic"));
        // The toggle still leads back to the system's English layout.
        switcher._toggle_keyboard_layout(0);
        QCOMPARE(switcher.layout_label->text(), QStringLiteral("Keyboard: US"));
    }
};

// QTEST_MAIN creates the application and runs the slots; the .moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestBuiltinKeyboards)
#include "test_builtin_keyboards.moc"
