// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <optional>

namespace kavrel {

class Notepad;

// The application object. Besides Qt's own work it receives the operating system's
// open-document requests (on macOS the Apple event Finder sends) and routes them to the
// window, or keeps the latest one until the window exists.
class KavrelApplication : public QApplication {
    Q_OBJECT

public:
    KavrelApplication(int& argc, char** argv);

    // An open-document request that came while no main window existed; a later one
    // replaces an earlier one.
    std::optional<QString> _pending_file_open;
    QPointer<Notepad> _main_window;
    // The system's own palette, taken once before any theme is applied.
    std::optional<QPalette> _kavrel_os_palette;

    // Takes the palette snapshot unless one is held already.
    void store_os_palette();

protected:
    bool event(QEvent* event) override;
};

} // namespace kavrel
