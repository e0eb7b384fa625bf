// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/builtin_keyboard_input.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTextCharFormat>

namespace kavrel {
namespace {

// Shift is left out, so shifted characters still reach the method.
constexpr Qt::KeyboardModifiers SHORTCUT_MODIFIERS = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// These keys pass through untouched and leave the composition as it is.
bool is_modifier_key(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

// The key as m17n names it, or empty text when the key is not the method's to see.
QString m17n_key(const QKeyEvent& event, bool composing)
{
    // An empty result makes _key_press finish the composition and let the shortcut act.
    if (event.modifiers() & SHORTCUT_MODIFIERS)
        return {};
    switch (event.key()) {
    case Qt::Key_Backspace:
        // These editing keys reach the method only while something is composed; otherwise the
        // field handles them itself.
        return composing ? QStringLiteral("BackSpace") : QString();
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return composing ? QStringLiteral("Return") : QString();
    case Qt::Key_Tab:
        return composing ? QStringLiteral("Tab") : QString();
    case Qt::Key_Escape:
        return composing ? QStringLiteral("Escape") : QString();
    case Qt::Key_Delete:
        return composing ? QStringLiteral("Delete") : QString();
    default:
        break;
    }
    // A printable character names its own key ("a", "A", ";", " ").
    const QString text = event.text();
    if (text.isEmpty())
        return {};
    // Counted in code points, so a character outside the BMP still counts as one. Text of two
    // characters, or a control character, is not the method's.
    const QList<uint> characters = text.toUcs4();
    if (characters.size() != 1 || !QChar::isPrint(char32_t(characters.front())))
        return {};
    return text;
}

bool takes_input_method_text(QObject* target)
{
    // A read-only text view may still say it takes input-method text.
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImReadOnly);
    // Both properties are asked in one query, sent straight to the target.
    QCoreApplication::sendEvent(target, &query);
    return query.value(Qt::ImEnabled).toBool() && !query.value(Qt::ImReadOnly).toBool();
}

} // namespace

BuiltinKeyboardInput::BuiltinKeyboardInput(std::unique_ptr<M17nInputContext> context, QObject* parent)
    : QObject(parent), _context(std::move(context))
{
}

BuiltinKeyboardInput::~BuiltinKeyboardInput()
{
    stop();
}

void BuiltinKeyboardInput::start()
{
    // Calling start again does nothing. Without an application instance nothing is installed and
    // _started stays false.
    if (_started)
        return;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        _started = true;
    }
}

void BuiltinKeyboardInput::stop()
{
    if (!_started)
        return;
    // The composition is finished while the filter is still installed, so the composed letter
    // lands in its field before keys stop being watched.
    _finish_composition();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    _started = false;
}

bool BuiltinKeyboardInput::eventFilter(QObject* watched, QEvent* event)
{
    // Events this object sends itself go through unfiltered; otherwise an inserted character would
    // be fed back into the method.
    if (_sending)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        // A key the field leaves travels on to its parents; only its first stop is the user's.
        if (watched == QGuiApplication::focusObject())
            return _key_press(watched, static_cast<QKeyEvent*>(event));
        break;
    case QEvent::ShortcutOverride:
        // A shortcut acts on the text as the user sees it, composed letter included.
        if (static_cast<QKeyEvent*>(event)->modifiers() & SHORTCUT_MODIFIERS)
            _finish_composition();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        _finish_composition();
        break;
    case QEvent::FocusOut:
        if (watched == _preedit_target)
            _finish_composition();
        break;
    default:
        break;
    }
    // Apart from the focused field's key presses, no event is taken: each goes on to its target.
    return false;
}

bool BuiltinKeyboardInput::_key_press(QObject* target, QKeyEvent* event)
{
    if (is_modifier_key(event->key()))
        return false;
    // A read-only field or one that takes no input-method text gets the key as it is, after any
    // composition has been finished into its own field.
    if (!takes_input_method_text(target)) {
        _finish_composition();
        return false;
    }
    // A key in another field first finishes the composition into the field that shows it.
    if (_preedit_target && _preedit_target != target)
        _finish_composition();
    // Whether something is being composed decides whether Backspace, Return, Tab, Escape and
    // Delete go to the method.
    const QString key = m17n_key(*event, !_context->preedit().isEmpty());
    if (key.isEmpty()) {
        _finish_composition();
        return false;
    }
    const M17nKeyResult result = _context->filter(key);
    if (!result.committed.isEmpty()) {
        // The shown preedit is removed before the commit goes in, so the field does not keep the
        // underlined letters beside the committed text.
        _clear_preedit();
        _insert(target, result.committed);
    }
    // After a commit the method may already hold a new composition; _show_preedit shows it, or
    // clears the field when there is none.
    _show_preedit(target);
    // When the key is not consumed, the field also gets the key itself, for example Return after
    // the composition is finished.
    return result.consumed;
}

void BuiltinKeyboardInput::_finish_composition()
{
    if (_context->preedit().isEmpty() && !_preedit_target)
        return;
    // Copied before _clear_preedit clears the member. The QPointer is null if the field has been
    // destroyed, and the text is then dropped.
    const QPointer<QObject> target = _preedit_target;
    const QString text = _context->commit();
    _clear_preedit();
    if (target && !text.isEmpty())
        _insert(target, text);
}

void BuiltinKeyboardInput::_show_preedit(QObject* target)
{
    const QString& preedit = _context->preedit();
    if (preedit.isEmpty()) {
        _clear_preedit();
        return;
    }
    QTextCharFormat underlined;
    underlined.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    // The whole preedit is underlined; the Cursor attribute places the caret at the method's
    // cursor position inside it.
    const QList<QInputMethodEvent::Attribute> attributes{
        {QInputMethodEvent::TextFormat, 0, int(preedit.size()), underlined},
        {QInputMethodEvent::Cursor, _context->preedit_cursor(), 1, QVariant()},
    };
    QInputMethodEvent event(preedit, attributes);
    const QScopedValueRollback sending(_sending, true);
    QCoreApplication::sendEvent(target, &event);
    // Recorded only after sending, so _clear_preedit and _finish_composition know which field
    // shows the composition.
    _preedit_target = target;
}

void BuiltinKeyboardInput::_clear_preedit()
{
    if (!_preedit_target)
        return;
    // An input-method event with no text removes the preedit the field shows.
    QInputMethodEvent event;
    const QScopedValueRollback sending(_sending, true);
    QCoreApplication::sendEvent(_preedit_target, &event);
    _preedit_target = nullptr;
}

void BuiltinKeyboardInput::_insert(QObject* target, const QString& text)
{
    const QScopedValueRollback sending(_sending, true);
    // As a typed key, so that the field's undo groups it with ordinary typing (an input-method
    // commit would make each letter an undo step of its own); a field that takes no typed text
    // of this kind gets it as an input-method commit.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    // A field that accepted the typed key also gets its release. Any other field gets the text as
    // an input-method commit.
    if (press.isAccepted()) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &release);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(target, &commit);
}

} // namespace kavrel
