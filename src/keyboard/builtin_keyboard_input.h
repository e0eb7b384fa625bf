// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "keyboard/m17n_input_method.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QKeyEvent;

namespace kavrel {

// Typing through one built-in input method, for the whole application, the way a system input
// method types: while started, every key pressed in a text field that takes input-method text
// (the editor, the Find and Replace fields, Go To, the link dialog, ...) goes through the
// method before the field sees it.
//
// - Text the method finishes goes to the field as typed text, so undo groups it with the
//   typing around it.
// - The letter being composed is shown in the field, underlined, through input-method events.
// - Keys with Control, Alt or Meta held (shortcuts), keys that type nothing (arrows, Home, Page
//   Down, function keys) and a key pressed elsewhere never reach the method: what is being
//   composed is finished first, then the key does what it always does. So do a mouse press,
//   the field losing focus and `stop`. Shift and the other modifier keys on their own change
//   nothing. Escape, Backspace, Return, Tab and Delete go to the method only while something
//   is being composed (the Tamil methods finish it and let the key act, as with IBus).
class BuiltinKeyboardInput : public QObject {
    Q_OBJECT

public:
    explicit BuiltinKeyboardInput(std::unique_ptr<M17nInputContext> context, QObject* parent = nullptr);
    ~BuiltinKeyboardInput() override;

    // Starts or stops watching the application's keys; stopping finishes the composition.
    void start();
    void stop();
    bool started() const { return _started; }

    const M17nInputContext& context() const { return *_context; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the key was used up (the field must not see it).
    bool _key_press(QObject* target, QKeyEvent* event);
    // Inserts what is being composed into the field that shows it, and clears it.
    void _finish_composition();
    void _show_preedit(QObject* target);
    void _clear_preedit();
    void _insert(QObject* target, const QString& text);

    std::unique_ptr<M17nInputContext> _context;
    // The field that shows the composition; null while nothing is composed.
    QPointer<QObject> _preedit_target;
    bool _started = false;
    // Set while this object sends its own events, which it must not take for the user's.
    bool _sending = false;
};

} // namespace kavrel
