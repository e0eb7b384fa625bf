// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/presets.h"

#include "documents/atomic_write.h"
#include "settings/font_pair.h"
#include "platform/regular_file.h"
#include "settings/preference_table.h"
#include "settings/settings_json.h"

#include <QFile>
#include <QFileInfo>

namespace kavrel {

namespace {

// The fixed texts of one mode: its preset file, its short name, its menu name and its macOS editor
// family.
struct ModeTexts {
    const char* file;
    const char* name;
    const char* menu;
    const char* mac_font;
};

const ModeTexts& texts(PresetMode mode)
{
    static const ModeTexts writer{"writer_mode.json", "Writer Mode", "Writer (சொல்வெளி) Mode", "Tamil MN"};
    static const ModeTexts techie{"techie_mode.json", "Techie Mode", "Techie (நுட்பர்) Mode", "Tamil Sangam MN"};
    // Any mode but Writer gets Techie's texts. The statics are built once and returned by
    // reference.
    return mode == PresetMode::Writer ? writer : techie;
}

} // namespace

QString preset_file_name(PresetMode mode)
{
    return QString::fromUtf8(texts(mode).file);
}

QString preset_mode_name(PresetMode mode)
{
    return QString::fromUtf8(texts(mode).name);
}

QString preset_menu_name(PresetMode mode)
{
    return QString::fromUtf8(texts(mode).menu);
}

QString preset_font_family(PresetMode mode, HostOs os, const QStringList& families)
{
    // On macOS only the mode's own family counts. Writer without "Tamil MN" gives "" even when
    // Nirmala UI is installed.
    if (os == HostOs::MacOS) {
        const QString wanted = QString::fromUtf8(texts(mode).mac_font);
        return families.contains(wanted) ? wanted : QString();
    }
    // Elsewhere long prose reads best in the serif pair, where it is installed.
    if (mode == PresetMode::Writer && os == HostOs::Other) {
        // An empty serif result falls through to the Nirmala UI search.
        if (QString serif = serif_latin_family(families); !serif.isEmpty())
            return serif;
    }
    // The first case-insensitive match is returned in its installed spelling, for example "Nirmala
    // UI".
    for (const QString& family : families) {
        if (family.compare(QLatin1String("nirmala ui"), Qt::CaseInsensitive) == 0)
            return family;
    }
    return {};
}

std::optional<QString> preset_menu_font_family(HostOs os)
{
    switch (os) {
    case HostOs::Windows:
        return QStringLiteral("Nirmala UI");
    case HostOs::MacOS:
        return QStringLiteral("Tamil Sangam MN");
    case HostOs::Other:
        break;
    }
    return std::nullopt;
}

Preferences builtin_preset_preferences(PresetMode mode, const Preferences& current, const QString& font_family)
{
    const bool writer = mode == PresetMode::Writer;
    // Starting from a copy of `current` is what keeps every field not set below unchanged.
    Preferences p = current;
    // Writer gives margin 25, "double" and size 24; Techie gives 0, "single_line" and 14. Both
    // autosave every 2 minutes.
    p.text_margin_percent = writer ? 25 : 0;
    p.line_spacing_preset = writer ? QStringLiteral("double") : QStringLiteral("single_line");
    p.status_show_words = true;
    p.status_show_sentences = !writer;
    p.status_show_chars = !writer;
    p.reading_time_enabled = !writer;
    p.status_show_line = !writer;
    p.status_show_col = !writer;
    p.autosave_interval = 2;
    p.word_wrap = true;
    p.reopen_last_file_on_launch = !writer;
    p.line_numbers_visible = !writer;
    p.auto_hide_scrollbar = writer;
    p.unicode_substring_highlight = !writer;
    p.appearance_theme_mode = QStringLiteral("follow_os");
    p.font_family = font_family;
    // The Tamil family follows the mode's Latin one.
    p.tamil_font_family.clear();
    p.font_size = writer ? 24 : 14;
    // The weight is set, not left empty, so a preset always brings the font back to normal weight.
    p.font_weight = 400;
    return p;
}

// `out` is assigned only on Object; every other status leaves it as it was.
PresetFileStatus read_preset_file(const QString& path, SettingsDict& out)
{
    // A link, a FIFO or a device in the preset's place is damage, never followed or opened.
    const RegularFileRead read = read_regular_file(path, PRESET_FILE_SIZE_LIMIT, FinalLink::Refuse);
    switch (read.status) {
    case RegularFileStatus::Ok:
        break;
    case RegularFileStatus::Missing:
        return PresetFileStatus::Missing;
    case RegularFileStatus::TooLarge:
        return PresetFileStatus::TooLarge;
    case RegularFileStatus::NotRegular:
    // A non-regular file and an unreadable one both count as Corrupt.
    case RegularFileStatus::Unreadable:
        return PresetFileStatus::Corrupt;
    }
    switch (parse_settings(read.bytes, out)) {
    case SettingsParse::Object:
        return PresetFileStatus::Object;
    case SettingsParse::NotAnObject:
        return PresetFileStatus::Invalid;
    // Bad UTF-8, bad JSON or too deep nesting all end as Corrupt.
    case SettingsParse::Invalid:
        break;
    }
    return PresetFileStatus::Corrupt;
}

QString bad_preset_reason(PresetMode mode, PresetFileStatus status, bool failed_to_apply)
{
    const char* what = nullptr;
    // A failure to apply outranks any status, Object included.
    if (failed_to_apply)
        what = "failed to apply";
    else if (status == PresetFileStatus::TooLarge)
        what = "was too large";
    else if (status == PresetFileStatus::Corrupt)
        what = "was corrupt";
    else if (status == PresetFileStatus::Invalid)
        what = "was invalid";
    if (!what)
        return {};
    // Techie with TooLarge gives "Techie Mode preset was too large — reset to factory defaults".
    return QStringLiteral("%1 preset %2 — reset to factory defaults").arg(preset_mode_name(mode), QLatin1String(what));
}

SettingsDict preset_with_local_keys(const SettingsDict& preset, const SettingsDict& cache)
{
    // A non-object preset starts empty. A machine-local key the preset holds but the cache lacks
    // keeps the preset's value.
    SettingsDict merged = preset.is_object() ? preset : SettingsDict::object();
    if (!cache.is_object())
        return merged;
    for (const std::string_view key : machine_local_settings_keys()) {
        const auto it = cache.find(key);
        if (it != cache.end())
            merged[std::string(key)] = *it;
    }
    return merged;
}

SettingsDict portable_preset_data(const SettingsDict& settings)
{
    // Erasing a key the object lacks changes nothing.
    SettingsDict data = settings.is_object() ? settings : SettingsDict::object();
    for (const std::string_view key : machine_local_settings_keys())
        data.erase(std::string(key));
    return data;
}

bool write_preset_file(const QString& path, const SettingsDict& data)
{
    try {
        // The settings file's form, line ends included.
        return replace_owned_file_text(path, QString::fromUtf8(serialize_settings(data)));
    } catch (...) {
        // Any throw, from serializing or from writing, becomes false.
        return false;
    }
}

} // namespace kavrel
