// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/disk_snapshot.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QFileSystemWatcher;
class QLabel;
class QMainWindow;
class QPlainTextEdit;
class QTimer;
class QToolBar;

namespace kavrel {

class DocumentState;
class Prompts;

// The texts of changes made to the open file by another program; {name} is the file's name.
QString changed_on_disk_question(const QString& name);
QString changed_on_disk_bar_text(const QString& name);
QString deleted_on_disk_bar_text(const QString& name);
QString replaced_on_disk_bar_text(const QString& name);
QString reloaded_from_disk_status(const QString& name);
QString reload_from_disk_question(const QString& name);

// Watches the open document's file for changes made by other programs (other editors, sync
// clients, git, another Kavrel window) and decides what follows, against the snapshot of the
// file that DocumentState keeps.
//
// The file and its folder are watched (QFileSystemWatcher, armed again whenever a rename
// ends the watch of the file) and the file is looked at when the window becomes active.
// Events are settled for SETTLE_MS after the last one, so a program that writes in several
// steps causes one decision. The look itself costs a stat; the file is read (to hash it) only
// when nothing but its times moved, and then its stamp is renewed.
//
// Unmodified, the document is reloaded (`reload_requested`). With unsaved changes, when the
// path became a link (or its link leads elsewhere), or when the file was deleted or became
// something else than a file, a bar above the editor says so:
// Reload (asks first), Keep mine (the bar goes; the next save asks) and Compare… (the version
// on disk, read-only, in a window of its own); for a deleted file, Save.
class DiskWatch : public QObject {
    Q_OBJECT

Q_SIGNALS:
    // The window replaces the text by the file's (one undo step), keeping caret and scroll.
    void reload_requested();
    // The deleted file's Save.
    void save_requested();
    void status_message(const QString& text, int timeout_ms);
    // The bar came or went: the title's mark follows it.
    void title_changed();

public:
    static constexpr int SETTLE_MS = 300;

    enum class BarKind { None, Changed, Deleted, Replaced };

    DiskWatch(QPlainTextEdit* editor, DocumentState& document, Prompts& prompts, QMainWindow* window);
    ~DiskWatch() override;

    // While `busy` answers true (a write or a reload of this window is under way), looks wait;
    // whoever ends that work calls check_soon().
    void set_busy_check(std::function<bool()> busy) { _busy = std::move(busy); }

    // Watches the document's file as it is named now (nothing for an untitled document).
    void watch();
    // The document matches its file again (opened, saved, reloaded): the bar goes, answers
    // given to it are forgotten, and the watch is armed afresh.
    void document_matches_disk();
    // A look after SETTLE_MS, restarting the wait when one is due already.
    void check_soon();
    // The look itself, now.
    void check_now();

    BarKind bar_kind() const { return _bar_kind; }
    bool shows_bar() const { return _bar_kind != BarKind::None; }
    QToolBar* bar() const { return _bar; }
    QLabel* bar_label() const { return _label; }
    QTimer* settle_timer() const { return _settle; }
    QFileSystemWatcher* watcher() const { return _watcher; }
    // The read-only windows Compare… opened that are still open.
    QList<QPlainTextEdit*> compare_windows() const;

    // The bar's answers, as its buttons give them.
    void _reload_after_asking();
    void _keep_mine();
    void _compare();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _on_file_event(const QString& path);
    void _show_bar(BarKind kind, const DiskStamp& now);
    void _hide_bar();
    QString _file_name() const;

    QPlainTextEdit* _editor;
    DocumentState& _document;
    Prompts& _prompts;
    QMainWindow* _window;
    std::function<bool()> _busy;
    QFileSystemWatcher* _watcher = nullptr;
    QTimer* _settle = nullptr;
    QToolBar* _bar = nullptr;
    QLabel* _label = nullptr;
    QAction* _reload_act = nullptr;
    QAction* _keep_mine_act = nullptr;
    QAction* _compare_act = nullptr;
    QAction* _save_act = nullptr;
    BarKind _bar_kind = BarKind::None;
    // What the path showed when the bar went up, and when the writer last answered Keep mine:
    // the same change is not shown again.
    std::optional<DiskStamp> _shown_for;
    std::optional<DiskStamp> _dismissed;
    QList<QPointer<QPlainTextEdit>> _compare_windows;
};

} // namespace kavrel
