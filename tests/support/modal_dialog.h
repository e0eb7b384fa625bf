// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

namespace kavrel::test {

// Triggers `command`, which runs a modal dialog of type `Dialog`; `answer` gets the dialog once
// it is up and presses its buttons, and a dialog still open afterwards is rejected. False when
// the command opened no such dialog.
template <typename Dialog>
bool answer_modal(QAction* command, const std::function<void(Dialog&)>& answer)
{
    bool answered = false;
    QTimer::singleShot(0, command, [&] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answered = true;
        answer(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    command->trigger();
    return answered;
}

} // namespace kavrel::test
