// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/disk_watch.h"

#include "documents/document_loader.h"
#include "documents/document_state.h"
#include "documents/sandbox_access.h"
#include "ui/prompts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace kavrel {

QString changed_on_disk_question(const QString& name)
{
    return QStringLiteral("%1 was changed by another program since you opened it.").arg(name);
}

QString changed_on_disk_bar_text(const QString& name)
{
    return QStringLiteral("%1 was changed by another program.").arg(name);
}

QString deleted_on_disk_bar_text(const QString& name)
{
    return QStringLiteral("%1 was deleted or moved by another program.").arg(name);
}

QString replaced_on_disk_bar_text(const QString& name)
{
    return QStringLiteral("%1 was replaced by another program with something that is not a text file.").arg(name);
}

QString reloaded_from_disk_status(const QString& name)
{
    return QStringLiteral("Reloaded: %1 was changed by another program").arg(name);
}

QString reload_from_disk_question(const QString& name)
{
    return QStringLiteral("Reload %1 as the other program left it?\n\nYour unsaved changes in this window will be "
                          "replaced (Undo brings them back).")
        .arg(name);
}

// The watcher's file and folder events only restart the single-shot settle timer, so a burst of
// events ends in one check_now, SETTLE_MS after the last of them. Coming back to the window also
// calls check_now through the event filter. What a check finds either renews the stamp, asks for a
// silent reload, or shows the bar, whose actions then reload, keep the editor's text, compare or
// save.
DiskWatch::DiskWatch(QPlainTextEdit* editor, DocumentState& document, Prompts& prompts, QMainWindow* window)
    : _editor(editor)
    , _document(document)
    , _prompts(prompts)
    , _window(window)
{
    _watcher = new QFileSystemWatcher(this);
    connect(_watcher, &QFileSystemWatcher::fileChanged, this, &DiskWatch::_on_file_event);
    connect(_watcher, &QFileSystemWatcher::directoryChanged, this, &DiskWatch::_on_file_event);

    _settle = new QTimer(this);
    _settle->setSingleShot(true);
    _settle->setInterval(SETTLE_MS);
    // Because check_soon restarts this timer on each event, a save made by another program in
    // several steps is looked at once, after it has gone quiet.
    connect(_settle, &QTimer::timeout, this, &DiskWatch::check_now);

    // A bar of the window's own above the editor, shown only while there is something to say.
    _bar = new QToolBar(QStringLiteral("Changed on Disk"), window);
    _bar->setObjectName(QStringLiteral("disk_change_bar"));
    _bar->setMovable(false);
    _bar->setFloatable(false);
    // The toolbar's own toggle action is hidden so the window's toolbar menu cannot show or hide
    // the bar. Only _show_bar and _hide_bar decide that.
    _bar->toggleViewAction()->setVisible(false);
    _bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* icon = new QLabel(_bar);
    const int extent = _bar->style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon->setPixmap(_bar->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(extent, extent));
    _bar->addWidget(icon);
    _label = new QLabel(_bar);
    _label->setObjectName(QStringLiteral("disk_change_label"));
    _label->setContentsMargins(6, 0, 12, 0);
    _bar->addWidget(_label);
    // Connects a bar action to one of this object's slots. Save is wired apart because it forwards
    // to the save_requested signal rather than to a slot.
    const auto add = [this](const char* name, const QString& text, void (DiskWatch::*slot)()) {
        QAction* action = _bar->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    _reload_act = add("disk_reload_act", QStringLiteral("Reload"), &DiskWatch::_reload_after_asking);
    _keep_mine_act = add("disk_keep_mine_act", QStringLiteral("Keep mine"), &DiskWatch::_keep_mine);
    _compare_act = add("disk_compare_act", QStringLiteral("Compare…"), &DiskWatch::_compare);
    _save_act = _bar->addAction(QStringLiteral("Save"));
    _save_act->setObjectName(QStringLiteral("disk_save_act"));
    connect(_save_act, &QAction::triggered, this, &DiskWatch::save_requested);
    window->addToolBar(Qt::TopToolBarArea, _bar);
    _bar->hide();

    // Lets eventFilter see the window's activation.
    window->installEventFilter(this);
}

// The compare windows have no parent, so they would outlive this object. Those already closed have
// deleted themselves (WA_DeleteOnClose), and their QPointer is null, which delete ignores.
DiskWatch::~DiskWatch()
{
    for (const QPointer<QPlainTextEdit>& view : std::as_const(_compare_windows))
        delete view.data();
}

// Empty when the document has no path.
QString DiskWatch::_file_name() const
{
    return QFileInfo(_document.current_path.value_or(QString())).fileName();
}

// Drops every earlier watch before watching the document's current disk path, so a document that
// moved to another path is not watched at the old one. The emptiness checks keep removePaths from
// being given an empty list.
void DiskWatch::watch()
{
    if (!_watcher->files().isEmpty())
        _watcher->removePaths(_watcher->files());
    if (!_watcher->directories().isEmpty())
        _watcher->removePaths(_watcher->directories());
    const QString path = _document.disk_path();
    if (path.isEmpty())
        return;
    // The folder tells of a rename over the file, of its deletion and of its return; the file
    // itself of a write in place.
    if (QFileInfo::exists(path))
        _watcher->addPath(path);
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir())
        _watcher->addPath(folder);
}

void DiskWatch::_on_file_event(const QString&)
{
    // A rename or deletion ends the watch of the file; the file now at the path is watched.
    const QString path = _document.disk_path();
    // The contains check keeps the path from being added twice while its watch still stands.
    if (!path.isEmpty() && !_watcher->files().contains(path) && QFileInfo::exists(path))
        _watcher->addPath(path);
    check_soon();
}

// After a load or save the editor holds what the disk holds, so any earlier "Keep mine" choice and
// any bar no longer apply. The path may also differ now.
void DiskWatch::document_matches_disk()
{
    _dismissed.reset();
    _hide_bar();
    watch();
}

void DiskWatch::check_soon()
{
    _settle->start();
}

bool DiskWatch::eventFilter(QObject* watched, QEvent* event)
{
    // Coming back to the window is when the writer expects it to know: look at once, unless a
    // burst of changes is still settling.
    if (watched == _window && event->type() == QEvent::WindowActivate && !_settle->isActive())
        check_now();
    return QObject::eventFilter(watched, event);
}

// Returns without looking while there is no path, or while the optional _busy callback reports
// work in progress.
void DiskWatch::check_now()
{
    _settle->stop();
    if (!_document.current_path || (_busy && _busy()))
        return;
    const DiskVerdict verdict = _document.check_disk();
    switch (verdict.change) {
    case DiskChange::Touched:
        // Storing the new times makes the next check see Unchanged instead of hashing the file
        // again for the same touch.
        _document.renew_disk_stamp(verdict.now);
        [[fallthrough]];
    case DiskChange::Unchanged:
        // The file is what was read after all (moved away and back): nothing to say any more.
        if (shows_bar())
            _hide_bar();
        _dismissed.reset();
        return;
    case DiskChange::Deleted:
    case DiskChange::Changed:
        break;
    }
    // The user chose "Keep mine" for exactly this stamp. Any later change gives another stamp and
    // shows the bar again.
    if (_dismissed && *_dismissed == verdict.now)
        return;
    if (verdict.change == DiskChange::Deleted) {
        _show_bar(BarKind::Deleted, verdict.now);
        return;
    }
    if (verdict.now.file.kind != FileStamp::Kind::Regular) {
        _show_bar(BarKind::Replaced, verdict.now);
        return;
    }
    // A path that became a link, or a link that leads elsewhere now, is never followed by
    // itself: the file it leads to was never opened here, and a save would write into it.
    const std::optional<DiskSnapshot> known = _document.disk_snapshot();
    const bool same_link =
        known && known->stamp.via_link == verdict.now.via_link && known->stamp.link_target == verdict.now.link_target;
    // Only an unmodified document whose link state is unchanged reloads silently. For example, an
    // untouched file rewritten by another program reloads at once, while unsaved edits or an
    // already shown bar lead to the bar instead.
    if (same_link && !_editor->document()->isModified() && !shows_bar()) {
        Q_EMIT reload_requested();
        return;
    }
    _show_bar(BarKind::Changed, verdict.now);
}

// A changed file offers Reload, Compare and Keep mine; a deleted or replaced one offers Keep mine
// and Save. The stamp is kept in _shown_for for _keep_mine.
void DiskWatch::_show_bar(BarKind kind, const DiskStamp& now)
{
    const QString name = _file_name();
    _label->setText(kind == BarKind::Changed   ? changed_on_disk_bar_text(name)
                    : kind == BarKind::Deleted ? deleted_on_disk_bar_text(name)
                                               : replaced_on_disk_bar_text(name));
    _reload_act->setVisible(kind == BarKind::Changed);
    _compare_act->setVisible(kind == BarKind::Changed);
    _keep_mine_act->setVisible(true);
    _save_act->setVisible(kind != BarKind::Changed);
    _shown_for = now;
    // Read before _bar_kind is set, so title_changed is emitted only when the bar goes from hidden
    // to shown, not when its text changes.
    const bool was_shown = shows_bar();
    _bar_kind = kind;
    _bar->show();
    if (!was_shown)
        Q_EMIT title_changed();
}

void DiskWatch::_hide_bar()
{
    // Cleared even when the bar is hidden, so a later _keep_mine never dismisses a stale stamp.
    _shown_for.reset();
    if (!shows_bar())
        return;
    _bar_kind = BarKind::None;
    _bar->hide();
    Q_EMIT title_changed();
}

void DiskWatch::_reload_after_asking()
{
    const int choice = _prompts.choose(_window, PromptIcon::Question, QStringLiteral("Reload"),
                                       reload_from_disk_question(_file_name()),
                                       {{QStringLiteral("Reload"), ChoiceRole::Accept, {}},
                                        {QStringLiteral("Cancel"), ChoiceRole::Reject, {}}},
                                       1);
    // Any answer but the first button, including closing the prompt, leaves the bar and the editor
    // as they are.
    if (choice != 0)
        return;
    _hide_bar();
    Q_EMIT reload_requested();
}

void DiskWatch::_keep_mine()
{
    // The same version on disk is not shown again; a newer one is. The snapshot stays as it
    // was, so the next save still asks before it writes over that version.
    _dismissed = _shown_for;
    _hide_bar();
    _editor->setFocus();
}

// Reads the file on disk again through the normal loader, with the same sandbox flag, and shows it
// in a separate read-only window. The document and its snapshot are not touched. A load failure is
// shown as a warning and opens no window.
void DiskWatch::_compare()
{
    const QString path = _document.disk_path();
    std::variant<LoadedDocument, UserMessage> loaded =
        load_text_document({path, QDir::homePath(), QDir::currentPath(), _macos_is_sandboxed()});
    if (const auto* failure = std::get_if<UserMessage>(&loaded)) {
        _prompts.warning(_window, failure->title, failure->text);
        return;
    }
    LoadedDocument& doc = std::get<LoadedDocument>(loaded);
    auto* view = new QPlainTextEdit();
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setObjectName(QStringLiteral("disk_version_view"));
    view->setReadOnly(true);
    view->setFont(_editor->font());
    view->setPalette(_editor->palette());
    view->setWindowTitle(QStringLiteral("%1 (on disk, read-only) - Kavrel").arg(_file_name()));
    view->setPlainText(doc.text);
    view->resize(_window->size() * 0.8);
    view->show();
    // Pointers of windows closed since the last call are pruned here, so the list does not grow
    // with dead entries.
    _compare_windows.removeAll(nullptr);
    _compare_windows.append(view);
}

// Only the compare windows still open, skipping those whose QPointer was nulled when they closed.
QList<QPlainTextEdit*> DiskWatch::compare_windows() const
{
    QList<QPlainTextEdit*> open;
    for (const QPointer<QPlainTextEdit>& view : _compare_windows)
        if (view)
            open.append(view.data());
    return open;
}

} // namespace kavrel
