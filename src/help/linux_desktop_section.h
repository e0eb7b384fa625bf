// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/xdg_places.h"

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace kavrel {

class Prompts;
class XdgMime;
struct XdgMimeAnswer;

// The File Associations part of the Debug Info dialog on Linux and the other freedesktop.org
// desktops: whether Kavrel's desktop entry is installed, which application the desktop opens
// Markdown files (text/markdown) with, and the button that makes Kavrel that application after
// asking. The desktop is asked through xdg-mime without blocking: the section shows
// "checking…" until the answer arrives.
class LinuxDesktopSection final : public QWidget {
    Q_OBJECT

public:
    // `places` tell where desktop entries are installed; `mime` (taken over as a child) asks
    // and changes the default application; `desktop_file` is Kavrel's entry.
    LinuxDesktopSection(const XdgPlaces& places, std::unique_ptr<XdgMime> mime, Prompts& prompts,
                        const QString& desktop_file, QWidget* parent = nullptr);

    // Asks the desktop anew which application opens Markdown files; the status line and the
    // button follow its answer.
    void _refresh_md_status();
    // Asks the user, makes Kavrel the default application of text/markdown, asks the desktop
    // again and tells the outcome.
    void _on_set_md_default();

    // The installed desktop entry's path, empty when it is not installed.
    const QString& desktop_entry_path() const { return _entry_path; }

Q_SIGNALS:
    void status_message(const QString& text, int timeout_ms);
    // The status line shows a new answer of the desktop.
    void md_status_shown();

private:
    void _show_md_status(const XdgMimeAnswer& answer);
    void _update_button();
    void _tell_failure(const QString& detail);

    XdgMime* _mime;
    Prompts& _prompts;
    QString _desktop_file;
    QString _entry_path;
    QString _current;          // the default application's desktop file as last answered
    bool _is_default = false;  // the last answer named Kavrel
    bool _tool_missing = false; // xdg-mime could not be started
    bool _busy = false;        // a change is under way
    QLabel* _md_status = nullptr;
    QPushButton* _md_default_button = nullptr;
};

} // namespace kavrel
