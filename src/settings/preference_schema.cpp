// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/preference_schema.h"

#include "settings/line_spacing.h"
#include "settings/settings_json.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kavrel {
namespace {

// Linear scan of a small allowed list. The value is a qint64 compared against int entries, so an
// out-of-range number simply finds no match. For example, one_of(AUTOSAVE_INTERVALS, 15) is true
// and one_of(AUTOSAVE_INTERVALS, 7) is false.
template <std::size_t N>
bool one_of(const std::array<int, N>& allowed, qint64 v)
{
    return std::find(allowed.begin(), allowed.end(), v) != allowed.end();
}

// Trimmed, lower-cased text, or none for a value that is not a string.
std::optional<QString> lowered_text(const SettingsDict& value)
{
    // Numbers and booleans are not turned into names here, so a stored 1 never matches a name list
    // and falls to the caller's fallback.
    if (!value.is_string())
        return std::nullopt;
    return json_text(value).trimmed().toLower();
}

// Only a candidate equal to one of the allowed names survives. Callers pass lowered_text, so "
// Dark " becomes "dark" and is kept, while "dusk" gives the fallback.
template <std::size_t N>
QString pick(const std::optional<QString>& candidate, const std::array<const char*, N>& allowed, const char* fallback)
{
    if (candidate) {
        for (const char* a : allowed) {
            if (*candidate == QLatin1String(a))
                return *candidate;
        }
    }
    return QString::fromLatin1(fallback);
}

// Callers pass only finite values. The qint64 maximum becomes 2^63 as a double, so `d >= hi`
// catches every value the cast could not hold, and anything below it fits after truncation.
qint64 saturate(double d)
{
    constexpr double lo = static_cast<double>(std::numeric_limits<qint64>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<qint64>::max());
    if (d <= lo)
        return std::numeric_limits<qint64>::min();
    if (d >= hi)
        return std::numeric_limits<qint64>::max();
    // Truncation is toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<qint64>(std::trunc(d));
}

// Decimal digits with an optional sign; saturates instead of overflowing.
std::optional<qint64> parse_whole(QStringView text, bool allow_plus)
{
    // Rejects the empty string, a lone sign, and any character other than ASCII digits, including
    // inner blanks and a decimal point. A '+' is accepted only when allow_plus is set. For
    // example, "-12" gives -12, and "+5" without allow_plus gives none.
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (text.front() == QLatin1Char('-') || (allow_plus && text.front() == QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    qint64 v = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // The range check above rejects non-ASCII digits, so digit is always 0 to 9.
        const int digit = c.unicode() - u'0';
        // Tests v * 10 + digit > max without computing it. Once v reaches the maximum it stays
        // there, so "99999999999999999999" gives the qint64 maximum and its negation gives
        // -maximum, not the minimum.
        v = v > (std::numeric_limits<qint64>::max() - digit) / 10 ? std::numeric_limits<qint64>::max() : v * 10 + digit;
    }
    return negative ? -v : v;
}

// The first row is also what an unknown colour name comes to.
constexpr std::pair<const char*, WordIndexVisualPreset> kColorPresets[] = {
    {DEFAULT_WORD_INDEX_COLOR, DEFAULT_WORD_INDEX_OPACITIES},
    {"grey", {74, 66, 245, 220, 240}},
    {"black", {88, 76, 235, 240, 240}},
    {"yellow", {72, 64, 255, 220, 230}},
    {"green", {74, 66, 255, 225, 235}},
    {"blue", {76, 68, 255, 230, 240}},
};

// In the order the Appearance dialog offers them.
constexpr std::array<const char*, 3> kAlignments{"left", "center", "right"};
constexpr std::array<const char*, 4> kThemeModes{"follow_os", "dark", "light", "custom"};

// A generic helper for the plain name arrays. kColorPresets holds pairs, so it has its own loop in
// word_index_color_names.
QStringList names_of(const auto& names)
{
    QStringList list;
    for (const char* name : names)
        list.append(QString::fromLatin1(name));
    return list;
}

// The reader and the writer share these key names, so the object that window_size_json writes is
// the one normalize_window_size accepts.
constexpr char kWidth[] = "width";
constexpr char kHeight[] = "height";

} // namespace

// Any non-string, null included, gives an empty QString. Strings are converted from std::string
// with QString::fromStdString, which reads them as UTF-8.
QString json_text(const SettingsDict& value)
{
    if (!value.is_string())
        return {};
    return QString::fromStdString(value.get<std::string>());
}

SettingsDict to_json(const QString& text)
{
    return SettingsDict(text.toStdString());
}

// Any type not listed falls to the default branch and counts as true. The string "false" is
// non-empty, so it is true.
bool truth_value(const SettingsDict& value)
{
    switch (value.type()) {
    case SettingsDict::value_t::null: return false;
    case SettingsDict::value_t::boolean: return value.get<bool>();
    case SettingsDict::value_t::number_integer: return value.get<qint64>() != 0;
    case SettingsDict::value_t::number_unsigned: return value.get<quint64>() != 0;
    case SettingsDict::value_t::number_float: return value.get<double>() != 0.0;
    case SettingsDict::value_t::string: return !value.get_ref<const std::string&>().empty();
    case SettingsDict::value_t::array:
    case SettingsDict::value_t::object: return !value.empty();
    default: return true;
    }
}

// Examples: true gives 1; 7.9 gives 7; " +7 " gives 7; "7.5" gives none, because a string must
// hold only digits; NaN gives none; an unsigned value above the qint64 range is capped at its
// maximum.
std::optional<qint64> to_whole_number(const SettingsDict& value)
{
    switch (value.type()) {
    case SettingsDict::value_t::boolean: return value.get<bool>() ? 1 : 0;
    case SettingsDict::value_t::number_integer: return value.get<qint64>();
    case SettingsDict::value_t::number_unsigned:
        return static_cast<qint64>(std::min<quint64>(value.get<quint64>(), std::numeric_limits<qint64>::max()));
    case SettingsDict::value_t::number_float: {
        const double d = value.get<double>();
        if (!std::isfinite(d))
            return std::nullopt;
        return saturate(d);
    }
    case SettingsDict::value_t::string: return parse_whole(json_text(value).trimmed(), true);
    default: return std::nullopt;
    }
}

// Any value outside AUTOSAVE_INTERVALS, or one with no whole number, becomes 5. For example, 10
// gives 5, "15" gives 15, and 15.9 truncates to 15.
int normalize_autosave_interval(const SettingsDict& value)
{
    const std::optional<qint64> v = to_whole_number(value);
    return v && one_of(AUTOSAVE_INTERVALS, *v) ? static_cast<int>(*v) : 5;
}

// A value with no whole number becomes 0. Any other value goes through the double overload of the
// same name.
int normalize_text_margin_percent(const SettingsDict& value)
{
    const std::optional<qint64> v = to_whole_number(value);
    return v ? normalize_text_margin_percent(static_cast<double>(*v)) : 0;
}

// A missing or unreadable value takes default_wpm. A value not in READING_SPEEDS also takes
// default_wpm when that is listed, else 150. For example, 275 with a default of 250 gives 250.
int normalize_reading_speed(const SettingsDict& value, int default_wpm)
{
    const qint64 v = to_whole_number(value).value_or(default_wpm);
    if (one_of(READING_SPEEDS, v))
        return static_cast<int>(v);
    return one_of(READING_SPEEDS, default_wpm) ? default_wpm : DEFAULT_TAMIL_READING_WPM;
}

// Unreadable input takes default_value before the clamp, so the result is always 0 to 255. For
// example, 300 gives 255 and -4 gives 0.
int normalize_opacity(const SettingsDict& value, int default_value)
{
    const qint64 v = to_whole_number(value).value_or(default_value);
    return static_cast<int>(std::clamp<qint64>(v, 0, 255));
}

// Matching is on trimmed, lower-cased text. "Blue " gives "blue", and any unknown name or
// non-string gives the first row's name.
QString normalize_word_index_color(const SettingsDict& value)
{
    if (const std::optional<QString> name = lowered_text(value)) {
        for (const auto& [n, preset] : kColorPresets) {
            if (*name == QLatin1String(n))
                return *name;
        }
    }
    return QString::fromLatin1(kColorPresets[0].first);
}

QString normalize_word_index_alignment(const SettingsDict& value)
{
    return pick(lowered_text(value), kAlignments, "right");
}

QStringList word_index_color_names()
{
    QStringList names;
    for (const auto& [name, preset] : kColorPresets)
        names.append(QString::fromLatin1(name));
    return names;
}

QStringList word_index_alignment_names()
{
    return names_of(kAlignments);
}

QStringList theme_mode_names()
{
    return names_of(kThemeModes);
}

// The name is normalised first, so it always equals a row's name. For example, " BLACK" becomes
// "black" and yields {88, 76, 235, 240, 240}.
WordIndexVisualPreset word_index_visual_preset_for_color(const SettingsDict& color)
{
    const QString name = normalize_word_index_color(color);
    for (const auto& [n, preset] : kColorPresets) {
        if (name == QLatin1String(n))
            return preset;
    }
    return kColorPresets[0].second;
}

QString normalize_theme_mode(const SettingsDict& value)
{
    return pick(lowered_text(value), kThemeModes, "follow_os");
}

// Only '#' followed by exactly six hex digits passes, so "#FFF" and "#12345g" are rejected. The
// result is lower-cased. default_color is checked the same way, and when it fails too the result
// is DEFAULT_CUSTOM_BACKGROUND, whichever colour is being read.
QString normalize_hex_color(const SettingsDict& value, const QString& default_color)
{
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (value.is_string()) {
        const QString text = json_text(value).trimmed();
        if (hex.match(text).hasMatch())
            return text.toLower();
    }
    if (hex.match(default_color).hasMatch())
        return default_color.toLower();
    return QString::fromLatin1(DEFAULT_CUSTOM_BACKGROUND);
}

QString normalize_search_url_prefix(const SettingsDict& value, const QString& default_prefix)
{
    if (value.is_string()) {
        const QString text = json_text(value).trimmed();
        if (text.startsWith(QLatin1String("https://")) || text.startsWith(QLatin1String("http://")))
            return text;
    }
    return default_prefix;
}

// A non-string reaches the string overload as an empty QString.
QString normalize_line_spacing_preset(const SettingsDict& value)
{
    return normalize_line_spacing_preset(value.is_string() ? json_text(value) : QString());
}

// Only integer and string values are read. A float such as 20.0 takes the default of 20. A string
// may carry '-' but not '+' or surrounding blanks, so " 30" also gives 20. The result is clamped
// to 0 to 60, so "-5" gives 0.
int normalize_word_index_top_margin(const SettingsDict& value)
{
    std::optional<qint64> v;
    if (value.is_number_integer())
        v = to_whole_number(value);
    else if (value.is_string())
        v = parse_whole(json_text(value), false);
    return static_cast<int>(std::clamp<qint64>(v.value_or(20), 0, 60));
}

QString normalize_font_family(const SettingsDict& value, const QString& platform_default)
{
    const QString family = json_text(value);
    return family.isEmpty() ? platform_default : family;
}

// A whole-valued float counts: 12.0 gives 12. Fractions and sizes out of range are not clamped but
// replaced, so 12.5 and 300 both give 12.
int normalize_font_size(const SettingsDict& value)
{
    if (value.is_number_integer() || value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && d >= 4 && d <= 256)
            return static_cast<int>(d);
    }
    return 12;
}

// Strings are refused before the lenient conversion, so "400" gives none while 400.7 gives 400.
// The result is clamped to 1 to 1000: 0 gives 1 and 1500 gives 1000.
std::optional<int> normalize_font_weight(const SettingsDict& value)
{
    if (!value.is_number())
        return std::nullopt;
    const std::optional<qint64> v = to_whole_number(value);
    if (!v)
        return std::nullopt;
    return static_cast<int>(std::clamp<qint64>(*v, 1, 1000));
}

// Each element must be a JSON integer from 1 up to the int maximum. A float such as 300.0, or a
// pair such as [300, 0], gives none.
std::optional<std::array<int, 2>> normalize_preview_split(const SettingsDict& value)
{
    if (!value.is_array() || value.size() != 2)
        return std::nullopt;
    std::array<int, 2> sizes{};
    for (std::size_t i = 0; i < 2; ++i) {
        const SettingsDict& v = value[i];
        if (!v.is_number_integer() || v.get<qint64>() <= 0 || v.get<qint64>() > std::numeric_limits<int>::max())
            return std::nullopt;
        sizes[i] = static_cast<int>(v.get<qint64>());
    }
    return sizes;
}

// Width and height are read leniently and must each lie from the stored minimum to 100000. For
// example, {"width": "800", "height": 600.7} gives 800×600, and a width of 250 gives none.
std::optional<QSize> normalize_window_size(const SettingsDict& value)
{
    if (!value.is_object() || !value.contains(kWidth) || !value.contains(kHeight))
        return std::nullopt;
    const std::optional<qint64> w = to_whole_number(value[kWidth]);
    const std::optional<qint64> h = to_whole_number(value[kHeight]);
    if (!w || !h || *w < MINIMUM_STORED_WINDOW_SIZE.width() || *h < MINIMUM_STORED_WINDOW_SIZE.height() || *w > 100000
        || *h > 100000)
        return std::nullopt;
    return QSize(static_cast<int>(*w), static_cast<int>(*h));
}

// Examples: no size gives 1000×650. QSize(0, 150) takes the built-in width of 1000 and raises the
// height to 200.
SettingsDict window_size_json(const std::optional<QSize>& size)
{
    const QSize s = size.value_or(DEFAULT_WINDOW_SIZE);
    const int width = s.width() > 0 ? s.width() : DEFAULT_WINDOW_SIZE.width();
    const int height = s.height() > 0 ? s.height() : DEFAULT_WINDOW_SIZE.height();
    return SettingsDict{{kWidth, std::max(width, MINIMUM_STORED_WINDOW_SIZE.width())},
                        {kHeight, std::max(height, MINIMUM_STORED_WINDOW_SIZE.height())}};
}

// Numbers are compared by value across integer, unsigned and float, so 1 equals 1.0. Booleans are
// kept off this path and compare only with booleans further down.
bool same_json_value(const SettingsDict& a, const SettingsDict& b)
{
    if (a.is_number() && b.is_number() && !a.is_boolean() && !b.is_boolean()) {
        if (a.is_number_float() || b.is_number_float())
            return a.get<double>() == b.get<double>();
        if (a.is_number_unsigned() && b.is_number_unsigned())
            return a.get<quint64>() == b.get<quint64>();
        // A mix of signed and unsigned integers is compared as qint64.
        return a.get<qint64>() == b.get<qint64>();
    }
    // After the numeric case, different types never match, so "1" and 1 differ.
    if (a.type() != b.type())
        return false;
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!same_json_value(a[i], b[i]))
                return false;
        }
        return true;
    }
    // Equal sizes plus a successful lookup of every key of a in b means both hold the same key
    // set, whatever the order.
    if (a.is_object()) {
        if (a.size() != b.size())
            return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !same_json_value(it.value(), *other))
                return false;
        }
        return true;
    }
    return a == b;
}

} // namespace kavrel
