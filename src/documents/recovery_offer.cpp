// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/recovery_offer.h"

#include "documents/document_lock.h"
#include "documents/recovery_copies.h"
#include "platform/regular_file.h"
#include "ui/desktop.h"
#include "ui/prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace kavrel {
namespace {

const QString TITLE = QStringLiteral("Recover Unsaved Work");

enum Answer { Open, KeepForLater, Delete };

QString offer_text(qsizetype count)
{
    return count == 1 ? QStringLiteral("A Kavrel window that has closed left this unsaved text behind. "
                                       "Open it to go on with it, keep it for later, or delete it.")
                      : QStringLiteral("Kavrel windows that have closed left this unsaved text behind. "
                                       "Tick the copies you mean, then open them to go on with them, keep them "
                                       "for later, or delete them.");
}

QString delete_question(qsizetype count)
{
    return count == 1 ? QStringLiteral("Delete the chosen copy for good?\n\nThe text in it will be lost.")
                      : QStringLiteral("Delete the %1 chosen copies for good?\n\nThe text in them will be lost.")
                            .arg(count);
}

} // namespace

RecoveryOffer::RecoveryOffer(Prompts& prompts, Desktop& desktop, QString app_data_dir, QString program_path,
                             QWidget* dialog_parent)
    : _prompts(prompts)
    , _desktop(desktop)
    , _app_data_dir(std::move(app_data_dir))
    , _program_path(std::move(program_path))
    , _dialog_parent(dialog_parent)
{
    // Without the mark (an app data folder that cannot be written) this window's copies may be
    // offered by a window that starts later; the window still works.
    const qint64 pid = QCoreApplication::applicationPid();
    if (QDir().mkpath(QDir(_app_data_dir).filePath(DOCUMENT_LOCKS_DIR_NAME))) {
        clear_non_regular_file(window_lock_path(_app_data_dir, pid));
        _window_lock = std::make_unique<QLockFile>(window_lock_path(_app_data_dir, pid));
        _window_lock->setStaleLockTime(0);
        if (!_window_lock->tryLock(0))
            _window_lock.reset();
    }
}

RecoveryOffer::~RecoveryOffer()
{
    // An orderly end: this window's list of failure copies goes with its mark, so that they are
    // offered at the next start like any other window's.
    if (_window_lock) {
        _window_lock->unlock();
        QFile::remove(window_copies_path(_app_data_dir, QCoreApplication::applicationPid()));
    }
}

void RecoveryOffer::offer(bool window_is_empty)
{
    if (std::exchange(_offered, true))
        return;
    const QString folder = _app_data_dir;
    if (!QFileInfo(folder).isDir())
        return;
    // Another window deciding right now has the same copies before it.
    const QString deciding_path =
        QDir(folder).filePath(QStringLiteral("%1/recovery-offer.lock").arg(DOCUMENT_LOCKS_DIR_NAME));
    clear_non_regular_file(deciding_path);
    QLockFile deciding(deciding_path);
    deciding.setStaleLockTime(0);
    if (!deciding.tryLock(0))
        return;

    const qint64 pid = QCoreApplication::applicationPid();
    const QList<RecoverableCopy> copies =
        find_recoverable_copies(folder, pid, [&folder](qint64 other) { return window_is_running(folder, other); });
    if (copies.isEmpty())
        return;
    QStringList entries;
    for (const RecoverableCopy& copy : copies)
        entries << recovery_list_entry(copy);
    const QList<Choice> buttons{{QStringLiteral("Open"), ChoiceRole::Accept, {}},
                                {QStringLiteral("Keep for Later"), ChoiceRole::Reject, {}},
                                {QStringLiteral("Delete"), ChoiceRole::Action, {}}};

    for (;;) {
        const ItemsChoice answer = _prompts.choose_items(_dialog_parent, PromptIcon::Question, TITLE,
                                                         offer_text(copies.size()), entries, buttons, Open);
        QList<RecoverableCopy> chosen;
        for (int index : answer.ticked) {
            if (index >= 0 && index < copies.size())
                chosen.append(copies[index]);
        }
        if (answer.choice == Delete) {
            if (chosen.isEmpty())
                continue;
            const StandardButton sure =
                _prompts.question(_dialog_parent, TITLE, delete_question(chosen.size()),
                                  StandardButton::Yes | StandardButton::Cancel, StandardButton::Cancel,
                                  PromptIcon::Warning);
            if (sure != StandardButton::Yes)
                continue;
            int deleted = 0;
            for (const RecoverableCopy& copy : chosen)
                deleted += QFile::remove(copy.path) ? 1 : 0;
            Q_EMIT status_message(QStringLiteral("Deleted %1 of %2 unsaved copies").arg(deleted).arg(chosen.size()),
                                  3000);
            return;
        }
        if (answer.choice != Open)
            return;

        bool here = window_is_empty;
        int failed = 0;
        for (const RecoverableCopy& copy : chosen) {
            // Renamed to this window's name first: from now on no other window offers it, and
            // this window's autosave keeps it up to date.
            const std::optional<QString> claimed = claim_recovery_copy(copy.path, folder, pid);
            if (!claimed) {
                ++failed;
                continue;
            }
            if (std::exchange(here, false)) {
                Q_EMIT open_here_requested(*claimed);
                continue;
            }
            // A new window renames it again to its own name; until it runs, this window's name
            // keeps it from being offered twice, and if the window cannot start, the copy is
            // offered again once this window has gone.
            if (_desktop.start_detached(_program_path, {QLatin1String(OPEN_RECOVERY_COPY_FLAG) + *claimed}))
                ++failed;
        }
        if (failed > 0)
            Q_EMIT status_message(QStringLiteral("%1 unsaved copies could not be opened; they stay in the recovery "
                                                 "folder")
                                      .arg(failed),
                                  5000);
        return;
    }
}

void RecoveryOffer::open_handed_over(const QString& path)
{
    _offered = true;
    // Only a recovery copy in the recovery folder is ever handed over; any other path given
    // this way is not renamed or read.
    const QFileInfo given(path);
    const bool in_folder = given.absolutePath() == QFileInfo(_app_data_dir).absoluteFilePath();
    const std::optional<QString> claimed = in_folder && recovery_copy_pid(given.fileName())
        ? claim_recovery_copy(path, _app_data_dir, QCoreApplication::applicationPid())
        : std::nullopt;
    if (!claimed) {
        Q_EMIT status_message(QStringLiteral("Could not open the unsaved copy %1").arg(path), 5000);
        return;
    }
    Q_EMIT open_here_requested(*claimed);
}

} // namespace kavrel
