// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace kavrel {

// What the program asks of the desktop around it: opening addresses and files in other
// applications and starting detached processes. Tests install a recording implementation.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Hands the address to the user's browser (or the URL's handler). False when refused.
    virtual bool open_url(const QUrl& url) = 0;

    // Starts `program` with `arguments` as a fully detached process: its own session, the
    // standard streams on the null device, no other inherited descriptors, never waited for.
    // Returns the error text when it could not be started, none on success.
    virtual std::optional<QString> start_detached(const QString& program, const QStringList& arguments) = 0;

    // Shows `folder` in the platform's file manager where the program knows one: Finder on
    // macOS (through the folder's file URL), Explorer on Windows (run and waited for; its exit
    // status means nothing). Returns whether the folder was shown; false on other platforms.
    // Throws FileError when the file manager could not be started at all.
    virtual bool open_folder(const QString& folder) = 0;
};

class SystemDesktop final : public Desktop {
public:
    bool open_url(const QUrl& url) override;
    std::optional<QString> start_detached(const QString& program, const QStringList& arguments) override;
    bool open_folder(const QString& folder) override;
};

} // namespace kavrel
