// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_manager.h"

#include "settings/settings_json.h"

#include "documents/atomic_write.h"
#include "documents/decoding.h"
#include "platform/file_copy.h"
#include "platform/file_error.h"
#include "platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutexLocker>

#include <exception>

namespace kavrel {
namespace {

QString joined(const QString& folder, const QString& relative)
{
    return QDir::toNativeSeparators(QDir(folder).absoluteFilePath(relative));
}

// Whether the whole file can be read and is UTF-8 text (a regular file within the limit).
bool readable_as_utf8(const QString& file)
{
    const RegularFileRead read = read_regular_file(file, SETTINGS_FILE_SIZE_LIMIT, FinalLink::Refuse);
    return read.status == RegularFileStatus::Ok && decode_utf8_strict(read.bytes).has_value();
}

// Creates the folder, writes a scratch file in it and deletes that again: whether settings
// can live there.
bool folder_is_writable(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    // Made anew, never opened through whatever already has the name (a link would be written
    // through).
    const QString probe_path = QDir(folder).filePath(QStringLiteral(".write_test"));
    if (!clear_non_regular_file(probe_path))
        return false;
    QFile::remove(probe_path);
    QFile probe(probe_path);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool written = probe.write("test") == 4 && probe.flush();
    probe.close();
    const bool closed = probe.error() == QFileDevice::NoError;
    const bool removed = probe.remove();
    return written && closed && removed;
}

// Writes the text atomically; the error's text on failure, nothing on success.
std::optional<QString> write_settings_file(const QString& file, const QString& text)
{
    try {
        replace_owned_file_text(file, text);
        return std::nullopt;
    } catch (const FileError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
}

} // namespace

SettingsManager::SettingsManager(SettingsPlaces places, QString file_name, QStringList legacy_file_names)
    : _places(std::move(places))
{
    if (_places.program_dir.isEmpty())
        _places.program_dir = QDir::currentPath();
    const QString& program = _places.program_dir;
    const QString& home = _places.home_dir;

    primary_path = joined(program, file_name);
    if (_places.os == HostOs::Windows)
        fallback_path = joined(home, QStringLiteral("AppData/Local/Kavrel/") + file_name);
    else if (_places.os == HostOs::Other && !_places.config_home.isEmpty())
        fallback_path = joined(_places.config_home, QStringLiteral("Kavrel/") + file_name);
    else
        fallback_path = joined(home, QStringLiteral(".config/Kavrel/") + file_name);
    if (_places.os == HostOs::MacOS)
        appsupport_path = joined(home, QStringLiteral("Library/Application Support/Kavrel/") + file_name);
    for (const QString& name : legacy_file_names)
        legacy_paths.append(joined(program, name));

    _path = _determine_active_path();
}

SettingsManager::~SettingsManager() = default;

QString SettingsManager::_determine_active_path()
{
    if (!appsupport_path.isEmpty()) {
        _migrate_to_appsupport();
        return appsupport_path;
    }
    if (QFileInfo::exists(primary_path) && readable_as_utf8(primary_path))
        return primary_path;
    if (QFileInfo::exists(fallback_path))
        return fallback_path;
    if (folder_is_writable(_places.program_dir))
        return primary_path;
    return fallback_path;
}

void SettingsManager::_migrate_to_appsupport()
{
    // Only ever into an empty place, so newer settings are never overwritten.
    if (QFileInfo::exists(appsupport_path))
        return;
    const QFileInfo target(appsupport_path);
    for (const QString& candidate : {primary_path, fallback_path}) {
        const QFileInfo source(candidate);
        if (source.absoluteFilePath() == target.absoluteFilePath() || !source.isFile())
            continue;
        if (!QDir().mkpath(target.absolutePath()))
            continue;
        if (copy_file_with_metadata(candidate, appsupport_path))
            return;
    }
}

QString SettingsManager::path() const
{
    const QMutexLocker locker(&_path_mutex);
    return _path;
}

void SettingsManager::_set_path(const QString& path)
{
    const QMutexLocker locker(&_path_mutex);
    _path = path;
}

QString SettingsManager::log_path() const
{
    const QDate date = today();
    const QString name = QString::asprintf("kavrel_autosave_%04d-%02d-%02d.log", date.year(), date.month(), date.day());
    return QDir::toNativeSeparators(QFileInfo(path()).absoluteDir().filePath(name));
}

std::optional<SettingsDict> SettingsManager::_load_file(const QString& file)
{
    const RegularFileRead read = read_regular_file(file, SETTINGS_FILE_SIZE_LIMIT, FinalLink::Refuse);
    switch (read.status) {
    case RegularFileStatus::Ok:
        break;
    case RegularFileStatus::Missing:
    case RegularFileStatus::Unreadable:
        return std::nullopt;
    case RegularFileStatus::NotRegular:
    case RegularFileStatus::TooLarge:
        // Not a settings file of ours: the same damage as unreadable JSON, offered for reset.
        corrupted_settings_path = file;
        return std::nullopt;
    }
    SettingsDict dict;
    if (parse_settings(read.bytes, dict) != SettingsParse::Object) {
        corrupted_settings_path = file;
        return std::nullopt;
    }
    if (corrupted_settings_path == file)
        corrupted_settings_path.clear();
    return dict;
}

SettingsDict SettingsManager::load()
{
    try {
        const QString active = path();
        if (std::optional<SettingsDict> dict = _load_file(active))
            return std::move(*dict);

        if (active == fallback_path) {
            if (std::optional<SettingsDict> dict = _load_file(primary_path)) {
                save(*dict);
                return std::move(*dict);
            }
        }

        for (const QString& legacy : legacy_paths) {
            if (std::optional<SettingsDict> dict = _load_file(legacy)) {
                // The old file goes only once its content is safe in the active file;
                // otherwise it stays for the next start to try again.
                if (save(*dict))
                    QFile::remove(legacy);
                return std::move(*dict);
            }
        }
    } catch (const std::exception&) {
        // Out of memory while reading: nothing to offer but the defaults.
    }
    return SettingsDict::object();
}

SettingsDict SettingsManager::read_current()
{
    try {
        if (std::optional<SettingsDict> dict = _load_file(path()))
            return std::move(*dict);
    } catch (const std::exception&) {
    }
    return SettingsDict::object();
}

std::unique_ptr<QLockFile> SettingsManager::lock() const
{
    const QString lock_path = path() + QStringLiteral(".lock");
    // QLockFile reads a lock it finds to judge whether it is stale; a FIFO or a link planted at
    // its name would hold that read for good.
    clear_non_regular_file(lock_path);
    auto file_lock = std::make_unique<QLockFile>(lock_path);
    file_lock->setStaleLockTime(SETTINGS_LOCK_STALE_MS);
    return file_lock;
}

bool SettingsManager::save(const SettingsDict& dict)
{
    last_save_error.clear();
    QString text;
    try {
        text = QString::fromUtf8(serialize_settings(dict));
    } catch (const std::exception& error) {
        last_save_error = QString::fromLocal8Bit(error.what());
        return false;
    }

    const QString active = path();
    const std::optional<QString> first_error = write_settings_file(active, text);
    if (!first_error)
        return true;
    if (active != primary_path) {
        last_save_error = *first_error;
        return false;
    }
    if (const std::optional<QString> second_error = write_settings_file(fallback_path, text)) {
        last_save_error = *second_error;
        return false;
    }
    relocated_reason = QStringLiteral("Write to %1 failed (%2); settings relocated to %3.")
                           .arg(primary_path, *first_error, fallback_path);
    _set_path(fallback_path);
    return true;
}

} // namespace kavrel
