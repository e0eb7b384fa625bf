// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/preferences_store.h"

#include "settings/settings_manager.h"
#include "settings/settings_merge.h"

#include <QLockFile>
#include <QTimer>

namespace kavrel {
namespace {

// The settings lock, held from construction when it can be had within two seconds, until it goes.
class HeldSettingsLock {
public:
    // Takes the manager's lock file and waits up to 2000 ms for it. When lock() yields null or the
    // wait runs out, _locked stays false and the guarded work runs anyway, without the lock.
    explicit HeldSettingsLock(const SettingsManager& settings)
        : _lock(settings.lock())
        , _locked(_lock && _lock->tryLock(2000))
    {
    }
    ~HeldSettingsLock()
    {
        // Only a lock this guard actually took is released, so a lock held elsewhere is never
        // unlocked from here.
        if (_locked)
            _lock->unlock();
    }
    HeldSettingsLock(const HeldSettingsLock&) = delete;
    HeldSettingsLock& operator=(const HeldSettingsLock&) = delete;

private:
    std::unique_ptr<QLockFile> _lock;
    bool _locked;
};

} // namespace

PreferencesStore::PreferencesStore(const SettingsPlaces& places, QObject* parent)
    : QObject(parent)
    , _settings(std::make_unique<SettingsManager>(places))
    , _settings_cache(SettingsDict::object())
{
    // Parented to the store, so it goes with it. Because it is single-shot and start() restarts a
    // running timer, only the last call of a burst leads to save_due.
    _font_size_save_timer = new QTimer(this);
    _font_size_save_timer->setSingleShot(true);
    _font_size_save_timer->setInterval(400);
    connect(_font_size_save_timer, &QTimer::timeout, this, &PreferencesStore::save_due);
}

PreferencesStore::~PreferencesStore() = default;

void PreferencesStore::mark_reset_pending()
{
    _settings_reset_pending = true;
    // With an empty baseline, the reset file is not treated as this window's last view. can_save()
    // now stays false.
    _settings_cache = SettingsDict::object();
}

bool PreferencesStore::reset_to_defaults()
{
    // The lock is held through the save and released when held leaves scope, on either return.
    const HeldSettingsLock held(*_settings);
    if (!_settings->save(SettingsDict::object()))
        return false;
    mark_reset_pending();
    return true;
}

std::pair<bool, SettingsDict> PreferencesStore::_commit_settings(const SettingsDict& dict)
{
    const HeldSettingsLock held(*_settings);
    try {
        // The file is read again under the lock, so the merge sees what other windows saved after
        // this window's cache was taken.
        const SettingsDict merged = merge_settings(_settings->read_current(), _settings_cache, dict);
        if (_settings->save(merged))
            return {true, merged};
    } catch (const std::exception& e) {
        // A throw is kept as the manager's error, so write() reports it like a refused save.
        _settings->last_save_error = QString::fromUtf8(e.what());
    }
    return {false, _settings_cache};
}

bool PreferencesStore::write(const SettingsDict& dict)
{
    auto [written, on_disk] = _commit_settings(dict);
    if (!written) {
        _report_settings_save_failure(_settings->last_save_error);
        return false;
    }
    // The merged dictionary, not just `dict`, becomes the baseline for the next merge.
    _settings_cache = std::move(on_disk);
    // After a success, the next failure is announced again.
    _settings_save_warned = false;
    return true;
}

void PreferencesStore::_report_settings_save_failure(const QString& error)
{
    // The error is always kept for Debug Info, even when the message is held back; an empty one is
    // stored as "unknown error".
    _last_settings_save_error = error.isEmpty() ? QStringLiteral("unknown error") : error;
    if (_settings_save_warned)
        return;
    _settings_save_warned = true;
    Q_EMIT status_message(QStringLiteral("Could not save settings — see Help › Debug Info for details"), 6000);
}

void PreferencesStore::_schedule_preferences_save()
{
    _font_size_save_timer->start();
}

} // namespace kavrel
