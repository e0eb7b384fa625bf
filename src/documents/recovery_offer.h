// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QLockFile;
class QWidget;

namespace kavrel {

class Desktop;
class Prompts;

// Offering back, at start-up, the work that windows which ended without saving left behind.
//
// Every window marks itself as running for its whole life (a lock in the app data folder), so
// that the copies of running windows are never offered. Once the window is shown, offer() lists
// the recovery and failure copies of windows that no longer run in the "Recover Unsaved Work"
// box: Open takes the ticked copies into this window and new windows, Keep for Later leaves
// them for the next start (and for the recovery-folder commands), Delete removes them after
// asking. A lock is held from the search to the last step, so two windows starting at once
// never offer the same copy.
class RecoveryOffer : public QObject {
    Q_OBJECT

Q_SIGNALS:
    // To the window: take the copy at `path` (already renamed to this process's recovery copy)
    // as an untitled, modified document.
    void open_here_requested(const QString& path);
    void status_message(const QString& text, int timeout_ms);

public:
    RecoveryOffer(Prompts& prompts, Desktop& desktop, QString app_data_dir, QString program_path,
                  QWidget* dialog_parent);
    ~RecoveryOffer() override;

    // Offers the copies left by windows that no longer run, if there are any and no other
    // window is offering at this moment. `window_is_empty`: this window holds an empty,
    // untitled, unmodified document, so the first copy opened may take its place. Runs once
    // per window; later calls do nothing.
    void offer(bool window_is_empty);

    // A window started to continue a copy: makes it this window's own and asks the window to
    // open it. A copy that has gone meanwhile is said so in the status bar.
    void open_handed_over(const QString& path);

    bool offered() const { return _offered; }

private:
    Prompts& _prompts;
    Desktop& _desktop;
    QString _app_data_dir;
    QString _program_path;
    QWidget* _dialog_parent;
    // Held while this window runs: the sign that its copies are not to be offered.
    std::unique_ptr<QLockFile> _window_lock;
    bool _offered = false;
};

} // namespace kavrel
