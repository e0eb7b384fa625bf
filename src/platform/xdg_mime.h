// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace kavrel {

// The MIME type of Markdown files on freedesktop.org desktops.
inline constexpr char MARKDOWN_MIME_TYPE[] = "text/markdown";

// How long one xdg-mime run may take before it is stopped and counted as failed.
inline constexpr int XDG_MIME_TIMEOUT_MS = 10000;

// What one run of xdg-mime came to.
struct XdgMimeAnswer {
    enum class Outcome {
        Answered,   // exited with 0; `output` holds what it printed
        Failed,     // exited otherwise or crashed; `detail` says how
        NotStarted, // the program could not be started (xdg-utils missing); `detail` says why
        TimedOut,   // stopped after the time-out
    };
    Outcome outcome = Outcome::NotStarted;
    QString output; // standard output, trimmed
    QString detail; // the failure in words, empty when answered

    bool answered() const { return outcome == Outcome::Answered; }
};

// The freedesktop.org default applications through xdg-mime, run as a child process with a given
// environment (the desktop's own, or one that points XDG_CONFIG_HOME and XDG_DATA_HOME at
// temporary folders in tests). Runs never block the caller: each one reports once, on this
// object's thread, and is stopped (with everything it started) after the time-out.
// Destroying the object stops the runs still going, without reporting them.
class XdgMime final : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(const XdgMimeAnswer&)>;

    explicit XdgMime(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                     QString program = QStringLiteral("xdg-mime"), int timeout_ms = XDG_MIME_TIMEOUT_MS,
                     QObject* parent = nullptr);
    ~XdgMime() override;

    // `xdg-mime query default <mime_type>`: the answer's output is the desktop file of the
    // default application ("name.desktop"), empty when the desktop knows none.
    void query_default(const QString& mime_type, Done done);
    // `xdg-mime default <desktop_file> <mime_type>`: makes that application the default.
    void make_default(const QString& desktop_file, const QString& mime_type, Done done);

    const QProcessEnvironment& environment() const { return _environment; }

private:
    void _run(const QStringList& arguments, Done done);

    QProcessEnvironment _environment;
    QString _program;
    int _timeout_ms;
};

} // namespace kavrel
