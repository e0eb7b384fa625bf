// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/kavrel_application.h"

#include "app/notepad.h"

#include <QFileOpenEvent>

namespace kavrel {

// An empty path is swallowed. With no window yet, or once it is destroyed (the QPointer turns
// null), the path is parked in _pending_file_open.
KavrelApplication::KavrelApplication(int& argc, char** argv) : QApplication(argc, argv)
{
}

void KavrelApplication::store_os_palette()
{
    // Only the first snapshot counts; once a theme has changed the palette, a later call would
    // otherwise store the themed one.
    if (!_kavrel_os_palette)
        _kavrel_os_palette = palette();
}

bool KavrelApplication::event(QEvent* event)
{
    if (event->type() != QEvent::FileOpen)
        return QApplication::event(event);
    const QString path = static_cast<QFileOpenEvent*>(event)->file();
    if (path.isEmpty())
        return true;
    if (_main_window) {
        _main_window->open_requested_file(path);
    } else {
        _pending_file_open = path;
    }
    return true;
}

} // namespace kavrel
