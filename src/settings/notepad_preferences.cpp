// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: preferences in and out of the settings file, and the apply step.
#include "app/notepad.h"

#include "documents/paths.h"
#include "documents/sandbox_access.h"
#include "editor/clickable_label.h"
#include "editor/code_editor.h"
#include "editor/line_spacing.h"
#include "platform/platform_integration.h"
#include "settings/preference_schema.h"
#include "settings/settings_manager.h"
#include "settings/settings_merge.h"
#include "ui/prompts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLockFile>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>

namespace kavrel {
namespace {

// The stored value of `key`, or `fallback` when the dictionary lacks it.
SettingsDict stored(const SettingsDict& dict, const char* key, SettingsDict fallback)
{
    // A dictionary that is not an object gives the fallback for every key, the same as a missing
    // key. A present key whose value is null is returned as it is and left to the normaliser.
    if (dict.is_object()) {
        const auto it = dict.find(key);
        if (it != dict.end())
            return *it;
    }
    return fallback;
}

// Pairs each autosave interval in minutes with the object name of its menu command. Step 1 checks
// only the command whose minutes equal the normalised interval, so a value not in this table would
// leave all five unchecked.
constexpr std::pair<int, const char*> kAutosaveCommands[] = {
    {0, "autosave_disabled_act"}, {2, "autosave_2min_act"}, {5, "autosave_5min_act"},
    {15, "autosave_15min_act"},   {30, "autosave_30min_act"},
};

} // namespace

// --- Normalisers, reachable through the window -------------------------------------------

int Notepad::_normalize_reading_speed(const SettingsDict& value, int default_wpm)
{
    // Each of these wrappers forwards unchanged to the free function of the same name without the
    // leading underscore.
    return normalize_reading_speed(value, default_wpm);
}

int Notepad::_normalize_opacity(const SettingsDict& value, int default_value)
{
    return normalize_opacity(value, default_value);
}

QString Notepad::_normalize_word_index_color(const SettingsDict& value)
{
    return normalize_word_index_color(value);
}

QString Notepad::_normalize_word_index_alignment(const SettingsDict& value)
{
    return normalize_word_index_alignment(value);
}

WordIndexVisualPreset Notepad::_word_index_visual_preset_for_color(const SettingsDict& color)
{
    return word_index_visual_preset_for_color(color);
}

QString Notepad::_normalize_theme_mode(const SettingsDict& value)
{
    return normalize_theme_mode(value);
}

QString Notepad::_normalize_hex_color(const SettingsDict& value, const QString& default_color)
{
    return normalize_hex_color(value, default_color);
}

QString Notepad::_normalize_search_url_prefix(const SettingsDict& value, const QString& default_prefix)
{
    return normalize_search_url_prefix(value, default_prefix);
}

QString Notepad::_normalize_line_spacing_preset(const SettingsDict& value)
{
    return normalize_line_spacing_preset(value);
}

int Notepad::_line_spacing_percent_for_preset(const SettingsDict& preset)
{
    // Unlike its neighbours, this one normalises the preset first. A malformed value therefore
    // maps to the percent of whatever preset the normaliser falls back to.
    return line_spacing_percent_for_preset(normalize_line_spacing_preset(preset));
}

void Notepad::_sync_action_checked(QAction* action, bool wanted)
{
    // A command that was never created is skipped without any error.
    if (!action)
        return;
    // Signals are blocked so that toggled handlers, such as _on_reopen_last_toggled, which saves,
    // do not fire while the check mark is set. The guard restores the earlier blocked state, not
    // simply false, even if setChecked throws.
    const bool was_blocked = action->blockSignals(true);
    const auto restore = qScopeGuard([&] { action->blockSignals(was_blocked); });
    action->setChecked(wanted);
}

QAction* Notepad::_command(const char* name) const
{
    // Only direct children are searched by object name. An action parented to a menu or another
    // widget is not found, and the null result is ignored by _sync_action_checked.
    return findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

// --- The apply step ---------------------------------------------------------------------

void Notepad::_apply_settings_dict(const SettingsDict& dict)
{
    // While this flag is set, _save_preferences returns false, so a handler reached during the
    // apply cannot write a half-applied state. The scope guard clears the flag even if the inner
    // apply throws.
    _applying_preferences = true;
    const auto done = qScopeGuard([this] { _applying_preferences = false; });
    _apply_settings_dict_inner(dict);
}

void Notepad::_apply_settings_dict_inner(const SettingsDict& d)
{
    // 1. Autosave interval; the caller starts the timer.
    _autosave_interval_minutes = normalize_autosave_interval(stored(d, "autosave_interval", 5));
    // For example, an interval of 5 checks autosave_5min_act and unchecks the other four commands.
    for (const auto& [minutes, name] : kAutosaveCommands)
        _sync_action_checked(_command(name), minutes == *_autosave_interval_minutes);

    // 2-4. Editor view.
    const bool wrap = truth_value(stored(d, "word_wrap", true));
    _sync_action_checked(_command("wrap_act"), wrap);
    editor->setWordWrap(wrap);
    const bool numbers = truth_value(stored(d, "line_numbers_visible", true));
    _sync_action_checked(_command("line_numbers_act"), numbers);
    editor->setLineNumbersVisible(numbers);
    _auto_hide_scrollbar = truth_value(stored(d, "auto_hide_scrollbar", _auto_hide_scrollbar));
    _sync_action_checked(_command("auto_hide_scrollbar_act"), _auto_hide_scrollbar);
    editor->setAutoHideScrollbar(_auto_hide_scrollbar);

    // 5. Status counters.
    const std::pair<bool*, std::pair<const char*, const char*>> counters[] = {
        {&_status_show_words, {"status_show_words", "status_words_act"}},
        {&_status_show_sentences, {"status_show_sentences", "status_sentences_act"}},
        {&_status_show_chars, {"status_show_chars", "status_chars_act"}},
        {&_status_show_line, {"status_show_line", "status_line_act"}},
        {&_status_show_col, {"status_show_col", "status_col_act"}},
    };
    // Each field pointer gives the fallback and also receives the result, so a counter whose key
    // is absent stays as it was.
    for (const auto& [field, names] : counters) {
        *field = truth_value(stored(d, names.first, *field));
        _sync_action_checked(_command(names.second), *field);
    }
    const std::pair<QLabel*, bool> counter_labels[] = {
        {words_label, _status_show_words}, {sentences_label, _status_show_sentences}, {chars_label, _status_show_chars},
        {line_label, _status_show_line},   {col_label, _status_show_col},
    };
    // The five labels are shown or hidden directly and are not null-checked, so they must exist
    // before any apply.
    for (const auto& [label, shown] : counter_labels)
        label->setVisible(shown);

    // 6-7. Margins and line spacing, without saving or status messages.
    _set_text_margin_percent(static_cast<double>(normalize_text_margin_percent(stored(d, "text_margin_percent", 0))),
                             false, false);
    _set_line_spacing_preset(normalize_line_spacing_preset(stored(d, "line_spacing_preset", "single_line")), false,
                             false);

    // 8-9. Keyboard switching.
    _quick_switch_enabled = truth_value(stored(d, "quick_switch_enabled", _quick_switch_enabled));
    // These two keys only update fields; no command or widget is synced for them here.
    _force_anjal_english = truth_value(stored(d, "force_anjal_english", _force_anjal_english));

    // 10. Appearance.
    _appearance_theme_mode = normalize_theme_mode(stored(d, "appearance_theme_mode", to_json(_appearance_theme_mode)));
    _appearance_custom_bg = normalize_hex_color(stored(d, "appearance_custom_bg", to_json(_appearance_custom_bg)),
                                                QStringLiteral("#202124"));
    _appearance_custom_fg = normalize_hex_color(stored(d, "appearance_custom_fg", to_json(_appearance_custom_fg)),
                                                QStringLiteral("#f1f3f4"));
    // The theme is applied once, after all three appearance fields are set, so it never sees a mix
    // of old and new values.
    _apply_theme_preferences();

    // 11-12.
    _unicode_substring_highlight = truth_value(stored(d, "unicode_substring_highlight", _unicode_substring_highlight));
    _sync_action_checked(_command("unicode_substring_highlight_act"), _unicode_substring_highlight);
    _reading_time_enabled = truth_value(stored(d, "reading_time_enabled", _reading_time_enabled));
    // The reading-time label is shown or hidden directly; it has no command to sync.
    reading_time_label->setVisible(_reading_time_enabled);

    // 13. Word index overlay: absent opacities come from the colour's preset.
    _word_index_enabled = truth_value(stored(d, "word_index_enabled", _word_index_enabled));
    _word_index_adaptive_density = truth_value(stored(d, "word_index_adaptive_density", _word_index_adaptive_density));
    // The raw colour, not the normalised one, picks the visual preset. Each opacity key that is
    // absent takes that preset's value, and the second argument (72, 64, 255, 220, 230) is what
    // the normaliser falls back to.
    const SettingsDict raw_color = stored(d, "word_index_color", to_json(_word_index_color));
    const WordIndexVisualPreset preset = word_index_visual_preset_for_color(raw_color);
    _word_index_color = normalize_word_index_color(raw_color);
    _word_index_backdrop_opacity_dark =
        normalize_opacity(stored(d, "word_index_backdrop_opacity_dark", preset.backdrop_dark), 72);
    _word_index_backdrop_opacity_light =
        normalize_opacity(stored(d, "word_index_backdrop_opacity_light", preset.backdrop_light), 64);
    _word_index_text_opacity = normalize_opacity(stored(d, "word_index_text_opacity", preset.text), 255);
    _word_index_halo_opacity_dark = normalize_opacity(stored(d, "word_index_halo_opacity_dark", preset.halo_dark), 220);
    _word_index_halo_opacity_light =
        normalize_opacity(stored(d, "word_index_halo_opacity_light", preset.halo_light), 230);
    _word_index_alignment = normalize_word_index_alignment(stored(d, "word_index_alignment", to_json(_word_index_alignment)));
    // The top margin falls back to 20 when the key is absent.
    _word_index_top_margin = normalize_word_index_top_margin(stored(d, "word_index_top_margin", 20));

    // 14-15.
    _tamil_reading_wpm = normalize_reading_speed(stored(d, "tamil_reading_wpm", 150), 150);
    _english_reading_wpm = normalize_reading_speed(stored(d, "english_reading_wpm", 250), 250);
    // With nullptr as the fallback, an absent key reaches the normaliser as null, and the
    // compiled-in default prefix is used.
    _google_search_url_prefix = normalize_search_url_prefix(
        stored(d, "google_search_url_prefix", nullptr), QString::fromLatin1(DEFAULT_GOOGLE_SEARCH_URL_PREFIX));
    _sorkuvai_search_url_prefix = normalize_search_url_prefix(
        stored(d, "sorkuvai_search_url_prefix", nullptr), QString::fromLatin1(DEFAULT_SORKUVAI_SEARCH_URL_PREFIX));

    // 16. The overlay's look, its visibility and its command follow the stored values.
    _apply_word_index_preferences();
    editor->setWordIndexVisible(_word_index_enabled);
    _sync_action_checked(_command("word_index_act"), _word_index_enabled);

    // 17. Font. A family the system lacks still gives a usable font through Qt's fallback.
    const QString family = normalize_font_family(stored(d, "font_family", nullptr), _platform_default_font_family());
    // An empty normalised family takes the application font as its base instead of constructing
    // QFont with an empty name.
    QFont font = family.isEmpty() ? QApplication::font() : QFont(family);
    font.setPointSize(normalize_font_size(stored(d, "font_size", 12)));
    // The weight is set only when the normaliser yields one; otherwise the weight the QFont was
    // built with stays.
    if (const std::optional<int> weight = normalize_font_weight(stored(d, "font_weight", nullptr)))
        font.setWeight(static_cast<QFont::Weight>(*weight));
    editor->setFont(font);

    // 18. Continue where you left off.
    _restore_last_session = truth_value(stored(d, "reopen_last_file_on_launch", true));
    _sync_action_checked(_command("reopen_last_act"), _restore_last_session);

    // 19-20. Preview divider and pane; the pane only ever opens for a Markdown document.
    if (const auto split = normalize_preview_split(stored(d, "markdown_preview_split", nullptr)))
        _preview_split_sizes = QList<int>{(*split)[0], (*split)[1]};
    // After an apply the preview is always hidden, whatever markdown_preview_visible holds. That
    // key is written on save but not read here.
    _markdown_preview_visible = false;
    _sync_action_checked(_command("markdown_preview_act"), false);
    preview->hide();
}

QString Notepad::_platform_default_font_family()
{
    // The family comes from the platform integration object, not from Qt's application font.
    return app_shell_platform().default_font_family();
}

// --- Start-up load -----------------------------------------------------------------------

bool Notepad::_load_preferences()
{
    SettingsDict dict = settings->load();

    // A non-empty corrupted_settings_path after load starts the reset prompt before anything is
    // applied.
    if (!settings->corrupted_settings_path.isEmpty()) {
        const QString path = settings->corrupted_settings_path;
        const QString text = QStringLiteral("The settings file below is corrupted.\n\n%1\n\n"
                                            "Do you want to reset settings to defaults, or exit and fix the file "
                                            "manually?")
                                 .arg(path);
        const QList<Choice> choices{{QStringLiteral("Reset to Defaults"), ChoiceRole::Accept, {}},
                                    {QStringLiteral("Exit"), ChoiceRole::Reject, {}},
                                    {QStringLiteral("Copy Path"), ChoiceRole::Action, QStringLiteral("edit-copy")}};
        // Choosing Copy Path (index 2) copies the path and shows the prompt again. Reset (index 0)
        // leaves the loop, and any other result, including Exit, returns false with nothing
        // applied.
        for (;;) {
            const int chosen =
                prompts().choose(this, PromptIcon::Warning, QStringLiteral("Corrupted Settings"), text, choices, 0);
            if (chosen == 2) {
                QApplication::clipboard()->setText(path);
                _show_status(QStringLiteral("Settings path copied to clipboard"), 2500);
                continue;
            }
            if (chosen != 0)
                return false;
            break;
        }
        // The reset writes an empty object. If that fails, the error is shown and start-up returns
        // false.
        if (!settings->save(SettingsDict::object())) {
            const QString error = settings->last_save_error;
            prompts().critical(this, QStringLiteral("Reset Failed"),
                               QStringLiteral("Could not reset settings. Please fix or remove the settings file "
                                              "manually.\n\n%1\n\nError: %2")
                                   .arg(path, error));
            return false;
        }
        // The path is cleared and the file reloaded, so dict holds what the reset left on disk.
        settings->corrupted_settings_path.clear();
        dict = settings->load();
        _show_status(QStringLiteral("Settings reset to defaults"), 2500);
    }

    // Start folder.
    const QString stored_dir = json_text(stored(dict, "default_directory", nullptr));
    // An empty stored folder uses the default start folder; otherwise the stored one is expanded
    // against _home_dir.
    default_directory = stored_dir.isEmpty() ? _default_start_directory() : expand_user(stored_dir, _home_dir);
    // When _macos_is_sandboxed holds and _is_container_path matches the folder, the default start
    // folder replaces the stored one.
    if (_macos_is_sandboxed() && _is_container_path(default_directory))
        default_directory = _default_start_directory();

    // The window is resized only when the normaliser yields a size. The maximised flag is only
    // recorded here, not applied.
    if (const std::optional<QSize> size = normalize_window_size(stored(dict, "window_size", nullptr)))
        resize(*size);
    _restore_maximized = truth_value(stored(dict, "window_maximized", false));

    // The cache is set before the apply so that a commit during seeding merges against the file
    // just loaded.
    _settings_cache = dict;
    _apply_settings_dict(dict);

    // Seeding: write back the corrected values of keys a hand-edited or old file lacks.
    const SettingsDict corrected = _preference_values();
    // No write happens when the file already holds every seeded key with a value equal to its
    // corrected one. A single missing or differing key is enough to seed all of them.
    bool seed = false;
    for (std::string_view key : SEEDED_PREFERENCE_KEYS) {
        const auto it = dict.find(key);
        if (it == dict.end() || !same_json_value(*it, corrected[std::string(key)]))
            seed = true;
    }
    if (seed) {
        // Only the seeded keys are replaced; every other key keeps the file's value.
        SettingsDict seeded = dict;
        for (std::string_view key : SEEDED_PREFERENCE_KEYS)
            seeded[std::string(key)] = corrected[std::string(key)];
        // When the commit fails, dict stays as loaded and nothing is reported.
        if (auto [written, on_disk] = _commit_settings(seeded); written)
            dict = on_disk;
    }

    // Reopen the last document, unless this launch was asked to start empty.
    const QString last = json_text(stored(dict, "last_opened_file", nullptr));
    // With _restore_flag false, nothing is reopened. When a file was given at launch, the last
    // file is only remembered in _last_session_file instead of being opened.
    if (_restore_flag && _restore_last_session && !last.isEmpty()) {
        if (_initial_file && !_initial_file->isEmpty())
            _last_session_file = last;
        else
            _open_file_path(last, false, false);
    }

    // The cache is set again to dict after seeding, so later saves merge against what is now on
    // disk.
    _settings_cache = dict;
    // The autosave timer starts last, after step 1 has set the interval.
    _start_autosave();
    return true;
}

// The window's live value of every preference that the seeding step compares.
SettingsDict Notepad::_preference_values() const
{
    // Each value goes through the same normaliser that load uses, so the seeding comparison and
    // the save both see canonical forms. String fields pass through to_json to reach normalisers
    // that take JSON.
    SettingsDict v = SettingsDict::object();
    v["google_search_url_prefix"] = to_json(
        normalize_search_url_prefix(to_json(_google_search_url_prefix), QString::fromLatin1(DEFAULT_GOOGLE_SEARCH_URL_PREFIX)));
    v["sorkuvai_search_url_prefix"] = to_json(normalize_search_url_prefix(
        to_json(_sorkuvai_search_url_prefix), QString::fromLatin1(DEFAULT_SORKUVAI_SEARCH_URL_PREFIX)));
    v["word_index_backdrop_opacity_dark"] = normalize_opacity(_word_index_backdrop_opacity_dark, 78);
    v["word_index_backdrop_opacity_light"] = normalize_opacity(_word_index_backdrop_opacity_light, 70);
    v["word_index_text_opacity"] = normalize_opacity(_word_index_text_opacity, 255);
    v["word_index_halo_opacity_dark"] = normalize_opacity(_word_index_halo_opacity_dark, 230);
    v["word_index_halo_opacity_light"] = normalize_opacity(_word_index_halo_opacity_light, 245);
    v["word_index_color"] = to_json(normalize_word_index_color(to_json(_word_index_color)));
    v["word_index_alignment"] = to_json(normalize_word_index_alignment(to_json(_word_index_alignment)));
    v["appearance_theme_mode"] = to_json(normalize_theme_mode(to_json(_appearance_theme_mode)));
    v["appearance_custom_bg"] = to_json(normalize_hex_color(to_json(_appearance_custom_bg), QStringLiteral("#202124")));
    v["appearance_custom_fg"] = to_json(normalize_hex_color(to_json(_appearance_custom_fg), QStringLiteral("#f1f3f4")));
    return v;
}

// --- Saving ------------------------------------------------------------------------------

bool Notepad::_save_preferences()
{
    // Returns false with nothing written and no failure reported while a reset is pending or
    // during an apply. Callers cannot tell this from a failed write by the result alone.
    if (_settings_reset_pending || _applying_preferences)
        return false;
    try {
        // Starting from the cache keeps every key this method does not set.
        SettingsDict d = _settings_cache.is_object() ? _settings_cache : SettingsDict::object();

        QSize size = this->size();
        // A minimised window stores its normal size rather than its minimised one.
        if (isMinimized() && normalGeometry().isValid())
            size = normalGeometry().size();
        // A zero or negative size falls back to 1000 by 650, and the result is at least 300 by
        // 200. For example, 250 by 0 becomes 300 by 650.
        const int width = std::max(size.width() > 0 ? size.width() : 1000, 300);
        const int height = std::max(size.height() > 0 ? size.height() : 650, 200);

        // If no apply has set the interval yet, the cached value is normalised instead, with 5 as
        // the fallback.
        const int interval = _autosave_interval_minutes.value_or(
            normalize_autosave_interval(stored(d, "autosave_interval", 5)));

        SettingsDict last_file;
        // An open document stores its path, preferring _grant_path when it is set. With no
        // document and restore off, the stored value is kept; with no document and restore on, the
        // value is cleared to "".
        if (current_path)
            last_file = to_json(_grant_path.value_or(*current_path));
        else if (!_restore_last_session)
            last_file = to_json(json_text(stored(d, "last_opened_file", "")));
        else
            last_file = "";

        const QFont font = editor->font();
        // An empty family is replaced by the platform default, and a font sized in pixels (point
        // size of zero or less) stores 12.
        const QString family = font.family().isEmpty() ? _platform_default_font_family() : font.family();
        const int point_size = font.pointSize() > 0 ? font.pointSize() : 12;

        SettingsDict split = SettingsDict::array();
        for (int s : _preview_split_sizes)
            split.push_back(s);

        // These values are computed once, so the keys shared with seeding are normalised exactly
        // as seeding does it.
        const SettingsDict values = _preference_values();
        d["autosave_interval"] = interval;
        d["word_wrap"] = editor->isWordWrap();
        d["line_numbers_visible"] = editor->isLineNumbersVisible();
        d["auto_hide_scrollbar"] = _auto_hide_scrollbar;
        d["status_show_words"] = _status_show_words;
        d["status_show_sentences"] = _status_show_sentences;
        d["status_show_chars"] = _status_show_chars;
        d["status_show_line"] = _status_show_line;
        d["status_show_col"] = _status_show_col;
        d["text_margin_percent"] = editor->textMarginPercent();
        d["line_spacing_preset"] = to_json(normalize_line_spacing_preset(to_json(_line_spacing_preset)));
        d["quick_switch_enabled"] = _quick_switch_enabled;
        d["force_anjal_english"] = _force_anjal_english;
        d["appearance_theme_mode"] = values["appearance_theme_mode"];
        d["appearance_custom_bg"] = values["appearance_custom_bg"];
        d["appearance_custom_fg"] = values["appearance_custom_fg"];
        d["unicode_substring_highlight"] = _unicode_substring_highlight;
        d["reading_time_enabled"] = _reading_time_enabled;
        d["word_index_enabled"] = _word_index_enabled;
        d["word_index_adaptive_density"] = _word_index_adaptive_density;
        d["word_index_color"] = values["word_index_color"];
        d["word_index_backdrop_opacity_dark"] = values["word_index_backdrop_opacity_dark"];
        d["word_index_backdrop_opacity_light"] = values["word_index_backdrop_opacity_light"];
        d["word_index_text_opacity"] = values["word_index_text_opacity"];
        d["word_index_halo_opacity_dark"] = values["word_index_halo_opacity_dark"];
        d["word_index_halo_opacity_light"] = values["word_index_halo_opacity_light"];
        d["word_index_alignment"] = values["word_index_alignment"];
        d["word_index_top_margin"] = normalize_word_index_top_margin(_word_index_top_margin);
        d["tamil_reading_wpm"] = normalize_reading_speed(_tamil_reading_wpm, 150);
        d["english_reading_wpm"] = normalize_reading_speed(_english_reading_wpm, 250);
        d["google_search_url_prefix"] = values["google_search_url_prefix"];
        d["sorkuvai_search_url_prefix"] = values["sorkuvai_search_url_prefix"];
        d["font_family"] = to_json(family);
        d["font_size"] = point_size;
        d["font_weight"] = static_cast<int>(font.weight());
        d["reopen_last_file_on_launch"] = _restore_last_session;
        d["markdown_preview_split"] = split;
        d["markdown_preview_visible"] = _markdown_preview_visible;
        d["default_directory"] = to_json(default_directory);
        d["window_size"] = SettingsDict{{"width", width}, {"height", height}};
        d["window_maximized"] = isMaximized();
        d["last_opened_file"] = last_file;

        // On success the cache becomes the merged dictionary that was written, and the warned flag
        // is reset so the next failure warns again.
        auto [written, on_disk] = _commit_settings(d);
        if (!written) {
            _report_settings_save_failure(settings->last_save_error);
            return false;
        }
        _settings_cache = std::move(on_disk);
        _settings_save_warned = false;
        return true;
    } catch (const std::exception& e) {
        _report_settings_save_failure(QString::fromUtf8(e.what()));
        return false;
    }
}

std::pair<bool, SettingsDict> Notepad::_commit_settings(const SettingsDict& dict)
{
    std::unique_ptr<QLockFile> lock = settings->lock();
    // The lock waits up to 2000 ms. If there is no lock or it times out, the write still goes
    // ahead without it, and unlock runs only when the lock was taken.
    const bool locked = lock && lock->tryLock(2000);
    const auto release = qScopeGuard([&] {
        if (locked)
            lock->unlock();
    });
    try {
        // The file is read again at commit time and merged with _settings_cache passed as the
        // baseline, so keys changed on disk since the last commit are not blindly overwritten.
        const SettingsDict merged = merge_settings(settings->read_current(), _settings_cache, dict);
        if (settings->save(merged))
            return {true, merged};
    } catch (const std::exception& e) {
        settings->last_save_error = QString::fromUtf8(e.what());
    }
    // On failure the unchanged cache is returned, so a caller that takes the second value keeps
    // its old state.
    return {false, _settings_cache};
}

void Notepad::_report_settings_save_failure(const QString& error)
{
    // The error is always recorded, with "unknown error" used for empty text. The status message
    // shows only once until a successful save clears the warned flag.
    _last_settings_save_error = error.isEmpty() ? QStringLiteral("unknown error") : error;
    if (_settings_save_warned)
        return;
    _settings_save_warned = true;
    _show_status(QStringLiteral("Could not save settings — see Help › Debug Info for details"), 6000);
}

void Notepad::_on_reopen_last_toggled(bool checked)
{
    // The toggle saves at once. During an apply, _sync_action_checked blocks this signal, so no
    // save happens then.
    _restore_last_session = checked;
    _save_preferences();
}

void Notepad::_schedule_preferences_save()
{
    // QTimer::start restarts a timer that is already running, so each call pushes the timeout back
    // by its full interval.
    _font_size_save_timer->start();
}

} // namespace kavrel
