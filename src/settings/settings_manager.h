// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/host_os.h"
#include "settings/settings_dict.h"

#include <QDate>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLockFile;

namespace kavrel {

// A settings file larger than this is not ours: it counts as corrupt and is not read.
inline constexpr qint64 SETTINGS_FILE_SIZE_LIMIT = 8 * 1048576;

// The stale-lock time of the settings lock, in milliseconds.
inline constexpr int SETTINGS_LOCK_STALE_MS = 30000;

// Where a SettingsManager looks. The program and home folders come from the caller so that
// tests can run in temporary folders; `os` picks the per-user location's rules.
struct SettingsPlaces {
    QString program_dir; // folder of the running executable, links resolved; empty: the working directory
    QString home_dir;    // the user's home (inside the macOS sandbox, the container's)
    HostOs os = host_os();
    // Desktops other than Windows and macOS: the per-user configuration folder ($XDG_CONFIG_HOME,
    // see platform/xdg_places.h). Empty: <home>/.config.
    QString config_home = {};
};

// Owns where the settings file lives and every read and write of it. It knows nothing about
// individual keys or about merging. No failure escapes: reads give nothing or an empty
// dictionary, writes give false with `last_save_error`.
//
// Everything runs on the GUI thread except path() and log_path(), which any thread may call.
class SettingsManager {
public:
    explicit SettingsManager(SettingsPlaces places, QString file_name = QStringLiteral("settings.json"),
                             QStringList legacy_file_names = {QStringLiteral("config.json")});
    ~SettingsManager();
    SettingsManager(const SettingsManager&) = delete;
    SettingsManager& operator=(const SettingsManager&) = delete;

    // The settings file beside the program.
    QString primary_path;
    // The per-user file: <home>\AppData\Local\Kavrel\<name> on Windows, <home>/.config/Kavrel/<name> on
    // macOS, <config home>/Kavrel/<name> elsewhere (SettingsPlaces::config_home, else <home>/.config).
    QString fallback_path;
    // macOS only: <home>/Library/Application Support/Kavrel/<name>; empty elsewhere.
    QString appsupport_path;
    // The program folder joined with each legacy file name, in order.
    QStringList legacy_paths;
    // The file the last read found corrupt, or empty: not UTF-8, not JSON, nested too deep, not
    // an object, larger than SETTINGS_FILE_SIZE_LIMIT, or not a regular file (a link, a FIFO,
    // a device or a folder in its place).
    QString corrupted_settings_path;
    // Text of the error of the last failed write; emptied at the start of every write.
    QString last_save_error;
    // Empty until a failed write moved the store to fallback_path; then one sentence saying so.
    QString relocated_reason;

    // The local date for log_path(); tests replace it to cross midnight.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    // The active settings file. Chosen at construction; changes at most once, when a failed
    // write relocates the store to fallback_path. Safe from any thread: always a whole path.
    QString path() const;

    // Today's autosave log in the settings folder: "kavrel_autosave_YYYY-MM-DD.log". Computed
    // afresh on every call, so it follows the date and a relocation. Safe from any thread.
    QString log_path() const;

    // The settings dictionary, possibly empty. When the active file holds none, an object in
    // the primary file (if the active file is the per-user one) or in a legacy file is written
    // into the active file and returned; a legacy file is deleted once its content is safely
    // written. May record corrupted_settings_path.
    SettingsDict load();

    // The dictionary in the active file now, or an empty one. Never writes or migrates.
    SettingsDict read_current();

    // A new, not yet acquired lock on "<active file name>.lock" in the settings folder, with a
    // stale-lock time of SETTINGS_LOCK_STALE_MS. The caller acquires and releases it.
    std::unique_ptr<QLockFile> lock() const;

    // Writes `dict` as the whole file, atomically. If writing beside the program fails, the
    // store relocates to fallback_path for the rest of the process (relocated_reason says
    // so). True when written; on false, last_save_error holds the reason.
    bool save(const SettingsDict& dict);

private:
    QString _determine_active_path();
    void _migrate_to_appsupport();
    std::optional<SettingsDict> _load_file(const QString& file);
    void _set_path(const QString& path);

    SettingsPlaces _places;
    mutable QMutex _path_mutex;
    QString _path;
};

} // namespace kavrel
