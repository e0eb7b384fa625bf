// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/preference_table.h"

#include <array>

namespace kavrel {
namespace {

// Built once on first use. It is the source of every "default" the key entries fall back to.
const Preferences& defaults()
{
    static const Preferences d;
    return d;
}

// These overloads turn a field into a SettingsDict, so the same normalisers that read the file can
// also correct a field before it is written.
SettingsDict encode(bool v)
{
    return v;
}

SettingsDict encode(int v)
{
    return v;
}

SettingsDict encode(const QString& v)
{
    return to_json(v);
}

SettingsDict encode(const std::optional<int>& v)
{
    // An empty optional becomes a default-constructed SettingsDict, written as null per the
    // header.
    return v ? SettingsDict(*v) : SettingsDict();
}

// What an absent key comes to.
enum class Absent {
    Default, // the field's default: the setting is reset
    Current, // the field's current value, corrected: the setting stays as it is
};

// The shape most keys share: the stored value, or the stand-in for an absent one, goes
// through the key's normaliser; writing passes the field through the same normaliser, so the
// file only ever receives values that reading would keep.
template <typename T>
PreferenceKey field_key(std::string_view name, PreferenceRole role, T Preferences::*field, Absent absent,
                        std::function<T(const SettingsDict&)> normalise)
{
    return {name, role,
            [=](const SettingsDict* stored, Preferences& p) {
                const Preferences& source = absent == Absent::Current ? p : defaults();
                p.*field = normalise(stored ? *stored : encode(source.*field));
            },
            [=](const Preferences& p) { return encode(normalise(encode(p.*field))); }};
}

// truth_value is lenient: 0, "" and null read as false, but "no" and "false" are non-empty strings
// and read as true.
PreferenceKey flag(std::string_view name, PreferenceRole role, bool Preferences::*field, Absent absent)
{
    return field_key<bool>(name, role, field, absent, truth_value);
}

// Whole-number keys built this way are always Applied, never Seeded.
PreferenceKey whole(std::string_view name, int Preferences::*field, Absent absent,
                    int (*normalise)(const SettingsDict&))
{
    return field_key<int>(name, PreferenceRole::Applied, field, absent, normalise);
}

PreferenceKey word(std::string_view name, PreferenceRole role, QString Preferences::*field, Absent absent,
                   QString (*normalise)(const SettingsDict&))
{
    return field_key<QString>(name, role, field, absent, normalise);
}

// The field's default is also the colour that replaces a malformed one.
PreferenceKey hex_color(std::string_view name, QString Preferences::*field)
{
    // Absent::Current leaves an unset colour as it is, while a malformed stored value such as
    // "#fff" becomes that field's default.
    return field_key<QString>(name, PreferenceRole::Seeded, field, Absent::Current,
                              [field](const SettingsDict& v) { return normalize_hex_color(v, defaults().*field); });
}

PreferenceKey search_prefix(std::string_view name, QString Preferences::*field)
{
    // Absent::Default means a missing prefix resets to its default. A stored prefix without an
    // http or https scheme also becomes that default.
    return field_key<QString>(name, PreferenceRole::Seeded, field, Absent::Default, [field](const SettingsDict& v) {
        return normalize_search_url_prefix(v, defaults().*field);
    });
}

PreferenceKey reading_speed(std::string_view name, int Preferences::*field)
{
    // Each speed falls back to its own field's default, so the Tamil and English speeds correct
    // independently.
    return field_key<int>(name, PreferenceRole::Applied, field, Absent::Default,
                          [field](const SettingsDict& v) { return normalize_reading_speed(v, defaults().*field); });
}

// A stored opacity that is no number falls back to these rather than to the colour's preset.
constexpr WordIndexVisualPreset kUnreadableOpacities{72, 64, 255, 220, 230};

PreferenceKey opacity(std::string_view name, int Preferences::*field, int WordIndexVisualPreset::*part)
{
    // Hand-written rather than built with field_key: an absent opacity depends on the overlay
    // colour, not on a fixed default.
    return {name, PreferenceRole::Seeded,
            [=](const SettingsDict* stored, Preferences& p) {
                // The overlay colour comes earlier in the table, so `p` already holds the
                // stored colour, or the current one when the file has none.
                const SettingsDict preset = word_index_visual_preset_for_color(to_json(p.word_index_color)).*part;
                // Example: with the colour "black" and no stored key, the dark backdrop reads 88.
                // A stored "abc" instead reads 72 from kUnreadableOpacities.
                p.*field = normalize_opacity(stored ? *stored : preset, kUnreadableOpacities.*part);
            },
            [=](const Preferences& p) -> SettingsDict { return normalize_opacity(p.*field, defaults().*field); }};
}

PreferenceKey machine_text(std::string_view name, QString Preferences::*field)
{
    // A non-string stored value becomes an empty path, and a missing key resets to the default.
    return field_key<QString>(name, PreferenceRole::MachineLocal, field, Absent::Default, json_text);
}

QString family_or_empty(const SettingsDict& v)
{
    // The empty fallback keeps an empty family empty in Preferences.
    return normalize_font_family(v, QString());
}

// The order is load-bearing: the overlay opacities read p.word_index_color, so word_index_color
// must come before them. Built once; the size 45 must match the entries listed.
const std::array<PreferenceKey, 45>& table()
{
    using P = Preferences;
    using R = PreferenceRole;
    using V = WordIndexVisualPreset;
    static const std::array<PreferenceKey, 45> keys{{
        whole("autosave_interval", &P::autosave_interval, Absent::Default, normalize_autosave_interval),
        flag("word_wrap", R::Applied, &P::word_wrap, Absent::Default),
        flag("line_numbers_visible", R::Applied, &P::line_numbers_visible, Absent::Default),
        flag("auto_hide_scrollbar", R::Applied, &P::auto_hide_scrollbar, Absent::Current),
        flag("status_show_words", R::Applied, &P::status_show_words, Absent::Current),
        flag("status_show_sentences", R::Applied, &P::status_show_sentences, Absent::Current),
        flag("status_show_chars", R::Applied, &P::status_show_chars, Absent::Current),
        flag("status_show_line", R::Applied, &P::status_show_line, Absent::Current),
        flag("status_show_col", R::Applied, &P::status_show_col, Absent::Current),
        whole("text_margin_percent", &P::text_margin_percent, Absent::Default, normalize_text_margin_percent),
        word("line_spacing_preset", R::Applied, &P::line_spacing_preset, Absent::Default,
             normalize_line_spacing_preset),
        flag("quick_switch_enabled", R::Applied, &P::quick_switch_enabled, Absent::Current),
        flag("force_anjal_english", R::Applied, &P::force_anjal_english, Absent::Current),
        // A layout ID; empty means the Tamil layout detected. An ID no longer installed is kept,
        // and ignored while it is missing.
        word("tamil_keyboard", R::Applied, &P::tamil_keyboard, Absent::Current, json_text),
        word("appearance_theme_mode", R::Seeded, &P::appearance_theme_mode, Absent::Current, normalize_theme_mode),
        hex_color("appearance_custom_bg", &P::appearance_custom_bg),
        hex_color("appearance_custom_fg", &P::appearance_custom_fg),
        flag("unicode_substring_highlight", R::Applied, &P::unicode_substring_highlight, Absent::Current),
        flag("reading_time_enabled", R::Applied, &P::reading_time_enabled, Absent::Current),
        flag("word_index_enabled", R::Applied, &P::word_index_enabled, Absent::Current),
        flag("word_index_adaptive_density", R::Applied, &P::word_index_adaptive_density, Absent::Current),
        word("word_index_color", R::Seeded, &P::word_index_color, Absent::Current, normalize_word_index_color),
        opacity("word_index_backdrop_opacity_dark", &P::word_index_backdrop_opacity_dark, &V::backdrop_dark),
        opacity("word_index_backdrop_opacity_light", &P::word_index_backdrop_opacity_light, &V::backdrop_light),
        opacity("word_index_text_opacity", &P::word_index_text_opacity, &V::text),
        opacity("word_index_halo_opacity_dark", &P::word_index_halo_opacity_dark, &V::halo_dark),
        opacity("word_index_halo_opacity_light", &P::word_index_halo_opacity_light, &V::halo_light),
        word("word_index_alignment", R::Seeded, &P::word_index_alignment, Absent::Current,
             normalize_word_index_alignment),
        whole("word_index_top_margin", &P::word_index_top_margin, Absent::Default, normalize_word_index_top_margin),
        reading_speed("tamil_reading_wpm", &P::tamil_reading_wpm),
        reading_speed("english_reading_wpm", &P::english_reading_wpm),
        search_prefix("google_search_url_prefix", &P::google_search_url_prefix),
        search_prefix("sorkuvai_search_url_prefix", &P::sorkuvai_search_url_prefix),
        field_key<QString>("font_family", R::Applied, &P::font_family, Absent::Default, family_or_empty),
        field_key<QString>("tamil_font_family", R::Applied, &P::tamil_font_family, Absent::Default, family_or_empty),
        // Written as the editor has it (a size from the Font dialog may lie outside what reading
        // keeps); only a size the font lacks becomes the default.
        {"font_size", R::Applied,
         [](const SettingsDict* stored, Preferences& p) {
             // The write only replaces a size of 0 or less. A stored 300 is written as 300 but
             // reads back as 12.
             p.font_size = normalize_font_size(stored ? *stored : encode(defaults().font_size));
         },
         [](const Preferences& p) { return encode(p.font_size > 0 ? p.font_size : defaults().font_size); }},
        field_key<std::optional<int>>("font_weight", R::Applied, &P::font_weight, Absent::Default,
                                      normalize_font_weight),
        flag("reopen_last_file_on_launch", R::Applied, &P::reopen_last_file_on_launch, Absent::Default),
        // Anything but two sizes above 0 keeps the current divider; the sizes are written as
        // the splitter reported them.
        {"markdown_preview_split", R::Applied,
         [](const SettingsDict* stored, Preferences& p) {
             // A missing or malformed value leaves the current split untouched.
             if (stored) {
                 if (const std::optional<std::array<int, 2>> split = normalize_preview_split(*stored))
                     p.markdown_preview_split = {(*split)[0], (*split)[1]};
             }
         },
         [](const Preferences& p) {
             // The sizes are written as held, without going through normalize_preview_split.
             SettingsDict sizes = SettingsDict::array();
             for (int s : p.markdown_preview_split)
                 sizes.push_back(s);
             return sizes;
         }},
        flag("markdown_preview_visible", R::Applied, &P::markdown_preview_visible, Absent::Current),
        machine_text("default_directory", &P::default_directory),
        {"window_size", R::MachineLocal,
         [](const SettingsDict* stored, Preferences& p) {
             // Unlike Absent::Current keys, a missing window_size clears the field to none.
             p.window_size = stored ? normalize_window_size(*stored) : std::nullopt;
         },
         [](const Preferences& p) { return window_size_json(p.window_size); }},
        flag("window_maximized", R::MachineLocal, &P::window_maximized, Absent::Default),
        machine_text("last_opened_file", &P::last_opened_file),
        {SETTINGS_REVISION_KEY, R::Revision, {}, {}},
    }};
    return keys;
}

// A null test selects every key. Otherwise the given member predicate filters the keys, keeping
// table order.
std::vector<std::string_view> names_where(bool (PreferenceKey::*test)() const)
{
    std::vector<std::string_view> names;
    for (const PreferenceKey& key : table()) {
        if (!test || (key.*test)())
            names.push_back(key.name);
    }
    return names;
}

} // namespace

// A view over the function-local static array, valid for the rest of the program.
std::span<const PreferenceKey> preference_table()
{
    return table();
}

// Linear search by name. The pointer refers into the static table, so it never dangles.
const PreferenceKey* find_preference_key(std::string_view name)
{
    for (const PreferenceKey& key : table()) {
        if (key.name == name)
            return &key;
    }
    return nullptr;
}

// Each list is computed once, on first call, and then returned by reference.
const std::vector<std::string_view>& preference_keys()
{
    static const std::vector<std::string_view> names = names_where(nullptr);
    return names;
}

const std::vector<std::string_view>& seeded_preference_keys()
{
    static const std::vector<std::string_view> names = names_where(&PreferenceKey::seeded);
    return names;
}

const std::vector<std::string_view>& machine_local_settings_keys()
{
    static const std::vector<std::string_view> names = names_where(&PreferenceKey::machine_local);
    return names;
}

// The SETTINGS_REVISION_KEY entry has an empty read and is skipped. A dict that is not an object
// leaves stored null for every key, so each key behaves as absent.
Preferences read_preferences(const SettingsDict& dict, const Preferences& current)
{
    Preferences p = current;
    for (const PreferenceKey& key : table()) {
        if (!key.read)
            continue;
        const SettingsDict* stored = nullptr;
        if (dict.is_object()) {
            const auto it = dict.find(key.name);
            if (it != dict.end())
                stored = &*it;
        }
        key.read(stored, p);
    }
    return p;
}

// Each field is written, then read back through the same key with a non-null stored value, so the
// Absent rules never apply here. For example, an autosave_interval of 7 comes back as 5.
// SETTINGS_REVISION_KEY fails has_field and is skipped.
Preferences corrected_preferences(Preferences p, std::span<const std::string_view> names)
{
    for (std::string_view name : names) {
        const PreferenceKey* key = find_preference_key(name);
        if (!key || !key->has_field())
            continue;
        const SettingsDict written = key->write(p);
        key->read(&written, p);
    }
    return p;
}

// Assigning through operator[] replaces only the table's keys. The revision key has no write, so
// its stored value is left alone.
void write_preferences(const Preferences& p, SettingsDict& dict)
{
    if (!dict.is_object())
        dict = SettingsDict::object();
    for (const PreferenceKey& key : table()) {
        if (key.write)
            dict[std::string(key.name)] = key.write(p);
    }
}

// Only Seeded entries are included, each with the value its write gives.
SettingsDict seeded_preference_values(const Preferences& p)
{
    SettingsDict values = SettingsDict::object();
    for (const PreferenceKey& key : table()) {
        if (key.seeded())
            values[std::string(key.name)] = key.write(p);
    }
    return values;
}

// A stored value that is not an object always needs seeding. The comparison uses same_json_value,
// so a stored 5.0 against a written 5 counts as equal.
bool needs_seeding(const SettingsDict& stored, const Preferences& applied)
{
    if (!stored.is_object())
        return true;
    for (const PreferenceKey& key : table()) {
        if (!key.seeded())
            continue;
        const auto it = stored.find(key.name);
        if (it == stored.end() || !same_json_value(*it, key.write(applied)))
            return true;
    }
    return false;
}

// has_field drops SETTINGS_REVISION_KEY, and machine_local drops the machine-local keys.
SettingsDict portable_preference_values(const Preferences& p)
{
    SettingsDict values = SettingsDict::object();
    for (const PreferenceKey& key : table()) {
        if (key.has_field() && !key.machine_local())
            values[std::string(key.name)] = key.write(p);
    }
    return values;
}

} // namespace kavrel
