// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/host_os.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace kavrel {

class DefaultHandlerPlatform;
class Desktop;
class PackageIdentityPlatform;
class Prompts;
class SandboxPlatform;

// What every platform's part of the section is built from: the "File Associations" header, and
// wrapped rich-text labels (named `object_name`, styled with `style` when given).
QLabel* file_associations_header(QWidget* parent);
QLabel* association_label(QWidget* parent, const QString& object_name, const QString& text,
                          const QString& style = {});
// The grey note's style.
inline constexpr char GREY_NOTE_STYLE[] = "color: palette(mid);";

// The File Associations part of the Debug Info dialog: its header, then on Windows whether this
// copy is a Store install and the way to Default apps (dangling "Open With" entries are
// repaired as the section is built), on macOS whether Kavrel is the default app for Markdown
// files with the button that makes it so. (Linux has its own: LinuxDesktopSection.)
class FileAssociationSection final : public QWidget {
    Q_OBJECT

public:
    // The section for `os`; null for HostOs::Other, which has nothing to show.
    static FileAssociationSection* create(HostOs os, PackageIdentityPlatform& package, DefaultHandlerPlatform& handler,
                                          SandboxPlatform& sandbox, Prompts& prompts, Desktop& desktop,
                                          QWidget* parent = nullptr);

    // macOS: the status line and whether the button can be used, read anew.
    void _refresh_md_status();
    // macOS: makes this bundle the default handler of Markdown files and tells the outcome.
    void _on_set_md_default();

Q_SIGNALS:
    void status_message(const QString& text, int timeout_ms);

private:
    FileAssociationSection(PackageIdentityPlatform& package, DefaultHandlerPlatform& handler, SandboxPlatform& sandbox,
                           Prompts& prompts, Desktop& desktop, QWidget* parent);
    void _build_windows();
    void _build_macos();
    QLabel* _add_label(const QString& object_name, const QString& text, const QString& style = {});

    PackageIdentityPlatform& _package;
    DefaultHandlerPlatform& _handler;
    Prompts& _prompts;
    Desktop& _desktop;
    bool _sandboxed = false;
    QString _bundle_id;
    QLabel* _md_status = nullptr;
    QPushButton* _md_default_button = nullptr;
};

} // namespace kavrel
