// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/settings_json.h"

#include <QObject>
#include <QString>

#include <memory>
#include <utility>

class QTimer;

namespace kavrel {

class SettingsManager;
struct SettingsPlaces;

// One window's side of the settings file: the dictionary as this window last read or wrote
// it (the baseline of the merge), the merged commit under the settings lock, the deferred
// save of a burst of changes, and the state that stops saving (an apply step running, a
// configuration reset pending). A failed write is announced once per run of failures.
class PreferencesStore : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void status_message(const QString& text, int timeout_ms);
    // The deferred save's time has come.
    void save_due();

public:
    explicit PreferencesStore(const SettingsPlaces& places, QObject* parent = nullptr);
    ~PreferencesStore() override;

    SettingsManager& manager() const { return *_settings; }

    // The dictionary as last read or written.
    const SettingsDict& cache() const { return _settings_cache; }
    void set_cache(SettingsDict dict) { _settings_cache = std::move(dict); }

    // Whether a save may write now: not during an apply step, never after a reset.
    bool can_save() const { return !_settings_reset_pending && !_applying_preferences; }
    bool reset_pending() const { return _settings_reset_pending; }
    // From now on this window never writes the settings file again; the baseline is emptied.
    void mark_reset_pending();
    // The configuration reset: writes an empty dictionary as the whole settings file, then
    // marks the reset pending. True when written; on false nothing changed and the manager's
    // last_save_error says why.
    bool reset_to_defaults();

    // Nothing is saved while the returned guard lives.
    class ApplyGuard {
    public:
        explicit ApplyGuard(PreferencesStore& store)
            : _store(store)
        {
            _store._applying_preferences = true;
        }
        ~ApplyGuard() { _store._applying_preferences = false; }
        ApplyGuard(const ApplyGuard&) = delete;
        ApplyGuard& operator=(const ApplyGuard&) = delete;

    private:
        PreferencesStore& _store;
    };
    ApplyGuard applying() { return ApplyGuard(*this); }
    bool is_applying() const { return _applying_preferences; }

    // Merges `dict` with the file key by key (this window's changed keys win, the others keep
    // the file's values) and writes it: (written, the dictionary now on disk) or (false, the
    // unchanged cache).
    std::pair<bool, SettingsDict> _commit_settings(const SettingsDict& dict);
    // Commits `dict`; on success it becomes the baseline and the failure warning re-arms, on
    // failure the store's error is reported. True when written.
    bool write(const SettingsDict& dict);
    // Keeps the error for Debug Info and announces it once per run of failures.
    void _report_settings_save_failure(const QString& error);
    bool save_warned() const { return _settings_save_warned; }
    const QString& last_save_error() const { return _last_settings_save_error; }

    // Restarts the deferred save: a burst of zoom steps or divider drags writes once, 400 ms
    // after the last of them.
    void _schedule_preferences_save();
    QTimer* deferred_save_timer() const { return _font_size_save_timer; }

private:
    std::unique_ptr<SettingsManager> _settings;
    SettingsDict _settings_cache;
    bool _settings_reset_pending = false;
    bool _applying_preferences = false;
    bool _settings_save_warned = false;
    QString _last_settings_save_error;
    QTimer* _font_size_save_timer = nullptr;
};

} // namespace kavrel
