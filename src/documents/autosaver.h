// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/file_error.h"
#include "documents/worker_link.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QActionGroup;
class QTextDocument;
class QTimer;
class QWidget;

namespace kavrel {

class Desktop;
class DocumentState;
class Prompts;

// Autosave, recovery copies, failure copies, the watchdog and the autosave log of one window.
//
// Every autosave tick snapshots the editor's text and hands it to a background thread: an
// owned file is replaced atomically (only while its save generation is still current), an
// untitled document or one another window owns goes to a recovery copy in the app data folder.
// Inside the macOS sandbox the owned file is written in place through its grant instead, and
// every such write leaves a "SANDBOX SAVE" record in the autosave log.
// The reports come back through queued signals; a failure keeps a failure copy, stops
// autosave and tells the user once.
class Autosaver : public QObject {
    Q_OBJECT

Q_SIGNALS:
    // From the background writers; delivered to this object's thread by queued connections.
    void _autosave_succeeded();
    void _autosave_failed(const kavrel::FileError& error);
    void _autosave_superseded();
    void _recovery_succeeded(const QString& path);
    void _recovery_failed();
    // A background write found the file changed by another program at the moment of the switch
    // and left it alone.
    void _autosave_held();

    // To the window.
    void status_message(const QString& text, int timeout_ms);
    void preferences_changed();
    // The modified flag may have changed under the title.
    void title_changed();
    // The user chose "Save As…" in the failure box.
    void save_as_requested();
    // An autosave found the file changed by another program and wrote only the recovery copy.
    void external_change_found();
    // A background write of the document's file has reported: what is on disk may have moved.
    void background_write_ended();

public:
    // `text` is the editor's document; `log_path` gives the path of today's autosave log.
    Autosaver(QTextDocument* text, DocumentState& document, std::function<QString()> log_path, Prompts& prompts,
              Desktop& desktop, QString home_dir, QWidget* dialog_parent);
    ~Autosaver() override;

    // Writes a snapshot (path, text, veto) on the background thread and returns whether it
    // committed, throwing FileError on failure. Empty: the atomic writer (inside the macOS
    // sandbox the in-place write through the grant). Tests put a slow or
    // failing writer here.
    using Writer =
        std::function<bool(const QString& path, const QString& text, const std::function<bool()>& should_commit)>;
    void set_writer(Writer writer) { _autosave_writer = std::move(writer); }

    // The one-of-five Auto-Save Interval commands; each action's data is its minutes.
    void set_interval_commands(QActionGroup* group);

    // --- The interval
    std::optional<int> interval_minutes() const { return _autosave_interval_minutes; }
    // Stores the applied interval and sets the menu's mark, without starting anything.
    void apply_interval(int minutes);
    // Starts the repeating timer at the interval (5 minutes where none was ever set),
    // restarting it when it runs; with the interval 0 nothing changes.
    void _start_autosave();
    void _stop_autosave();
    bool is_enabled() const { return autosave_enabled; }
    // While held (the document is still loading) a tick writes nothing; the timer runs on.
    void hold_writes(bool held) { _writes_held = held; }
    QTimer* timer() const { return autosave_timer; }
    // Stores the interval in minutes (0, 2, 5, 15 or 30; 0 disables), asks for the preferences
    // to be saved, sets the menu's mark and starts or stops autosave, saying so.
    void _set_autosave_interval(int minutes);
    // Checks the one Auto-Save Interval entry of `minutes` and unchecks the others.
    void _update_autosave_menu(int minutes);

    // --- The tick
    // A recovery copy for an untitled document or one another window owns, else a background
    // write of the document's own file.
    void _autosave();
    // A manual save wrote the document: the next autosave failure is reported again.
    void manual_save_succeeded() { _autosave_failure_reported = false; }
    // The document matches its file again (saved, reloaded, opened): the next change made
    // outside is reported again.
    void forget_external_change() { _external_change_reported = false; }
    bool in_progress() const { return _autosave_in_progress; }
    double started_at() const { return _autosave_started_at; }
    bool failure_reported() const { return _autosave_failure_reported; }

    // --- Recovery copies
    // Forgets the recovery copy of the current stretch of work and deletes it.
    void _clear_recovery_file();
    const std::optional<QString>& recovery_path() const { return _recovery_path; }
    // Makes `path` (a recovery copy named for this process) the recovery copy of the current
    // stretch of work, so that autosave rewrites it and a save or close removes it.
    void adopt_recovery_copy(const QString& path);
    bool recovery_in_progress() const { return _recovery_in_progress; }
    void _view_recovery_folder();
    void _empty_recovery_folder();

    // --- Watchdog and log
    void _autosave_watchdog_check();
    const QTimer* watchdog() const { return _autosave_watchdog; }
    // Records a sandboxed write of the window's thread ("manual") in the autosave log: the
    // first of its `routes`, whether `io_path` is the granted spelling, the lock, the writes
    // since the grant.
    void _log_sandbox_save(const QString& kind, const QString& io_path, const QStringList& routes) const;
    // Appends one line to today's autosave log. Safe from any thread; never fails visibly.
    void _write_autosave_log(const QString& message) const;

private:
    void _on_autosave_success();
    void _on_autosave_superseded();
    void _on_autosave_failure(const FileError& exc);
    void _on_autosave_held();
    // The file changed outside: the text goes to the recovery copy instead, and the status bar
    // says so once.
    void _hold_for_external_change();
    // Keeps `text` in a failure copy in the app data folder; the path written, or none.
    std::optional<QString> _write_failure_copy(const QString& text);
    void _recovery_write();
    void _on_recovery_success(const QString& path);
    void _on_recovery_failure();
    // The app data folder, or none when it does not exist and could not be created.
    std::optional<QString> _existing_app_data_dir() const;

    // The text as a write takes it (`documentText` of the editor).
    QString _document_text() const;

    QTextDocument* _text;
    DocumentState& _document;
    std::function<QString()> _log_path;
    Prompts& _prompts;
    Desktop& _desktop;
    QString _home_dir;
    QWidget* _dialog_parent;
    QActionGroup* _interval_commands = nullptr;

    std::optional<int> _autosave_interval_minutes;
    QTimer* autosave_timer = nullptr;
    bool autosave_enabled = false;
    bool _writes_held = false;
    bool _autosave_in_progress = false;
    double _autosave_started_at = 0.0;
    bool _autosave_failure_reported = false;
    bool _external_change_reported = false;
    std::optional<QString> _recovery_path;
    bool _recovery_in_progress = false;
    QTimer* _autosave_watchdog = nullptr;
    Writer _autosave_writer;
    // Content changes of the document so far, and their number when the running autosave took
    // its snapshot.
    quint64 _document_edits = 0;
    quint64 _autosave_snapshot_edits = 0;
    // How background writers reach this object; cut when it goes.
    WorkerLink<Autosaver> _background_link{this};
};

} // namespace kavrel
