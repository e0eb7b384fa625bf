// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/debug_report.h"

#include "settings/font_pair.h"
#include "settings/line_spacing.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>

namespace kavrel {
namespace {

// The placeholder for any value that could not be obtained, shared by every line.
const QString NOT_AVAILABLE = QStringLiteral("N/A");

QString padded(const QString& label, const QString& value)
{
    // leftJustified pads with spaces to 20 characters and does not cut longer labels. "Font"
    // becomes "Font" plus 16 spaces, then ": ". "Partial Word Highlight" has 22 characters and
    // pushes its colon two places to the right.
    return label.leftJustified(20) + QStringLiteral(": ") + value;
}

QString value_or_na(const std::optional<QString>& value)
{
    return value ? *value : NOT_AVAILABLE;
}

QString on_off(const std::optional<bool>& value)
{
    if (!value)
        return NOT_AVAILABLE;
    return *value ? QStringLiteral("On") : QStringLiteral("Off");
}

// Line 2: the platform's own release line where it can be told, else the generic one.
QString os_line(HostOs os, const OsFacts& facts)
{
    // The Windows form needs both fields, for example "11  (Build 10.0.22631)". The macOS form
    // needs the product version and machine, for example "14.4  (arm64)". If either field is
    // missing, the code falls through to the generic line.
    if (os == HostOs::Windows && !facts.product_version.isEmpty() && !facts.build.isEmpty())
        return padded(QStringLiteral("Windows Version"),
                      facts.product_version + QStringLiteral("  (Build ") + facts.build + QLatin1Char(')'));
    if (os == HostOs::MacOS && !facts.product_version.isEmpty() && !facts.machine.isEmpty())
        return padded(QStringLiteral("macOS Version"),
                      facts.product_version + QStringLiteral("  (") + facts.machine + QLatin1Char(')'));
    // The generic value joins the non-empty parts among system, release and machine with spaces,
    // for example "Linux 6.1.0-18-amd64 x86_64". When all three are empty it reads N/A.
    QStringList parts;
    for (const QString& part : {facts.system, facts.release, facts.machine})
        if (!part.isEmpty())
            parts.append(part);
    return padded(QStringLiteral("OS Version"), parts.isEmpty() ? NOT_AVAILABLE : parts.join(QLatin1Char(' ')));
}

std::optional<QString> screen_value(const std::optional<ScreenFacts>& screen)
{
    if (!screen)
        return std::nullopt;
    // The ratio is shown with one decimal. A 2560x1440 screen at ratio 1.5 reads "2560 x 1440 px
    // (DPR 1.5)".
    return QStringLiteral("%1 x %2 px  (DPR %3)")
        .arg(screen->width)
        .arg(screen->height)
        .arg(screen->device_pixel_ratio, 0, 'f', 1);
}

QString qt_value(const DebugReportInputs& in)
{
    // If either version is missing, this fixed text replaces the whole value instead of N/A.
    if (in.qt_build_version.isEmpty() || in.qt_runtime_version.isEmpty())
        return QStringLiteral("Qt (version unavailable)");
    return in.qt_build_version + QStringLiteral("  (Qt ") + in.qt_runtime_version + QLatin1Char(')');
}

std::optional<QString> font_value(const DebugReportInputs& in)
{
    // Both the family and the size must be known. An empty family is named "(system default)", so
    // family "Noto Sans" at 11 reads "Noto Sans 11 pt".
    if (!in.font_family || !in.font_point_size)
        return std::nullopt;
    const QString family = in.font_family->isEmpty() ? QStringLiteral("(system default)") : *in.font_family;
    return family + QLatin1Char(' ') + QString::number(*in.font_point_size) + QStringLiteral(" pt");
}

std::optional<QString> color_mode_value(const std::optional<QString>& mode)
{
    if (!mode)
        return std::nullopt;
    // The three known setting keys get display names. Any other mode is shown as stored.
    if (*mode == QLatin1String("follow_os"))
        return QStringLiteral("Follow OS");
    if (*mode == QLatin1String("light"))
        return QStringLiteral("Light");
    if (*mode == QLatin1String("dark"))
        return QStringLiteral("Dark");
    return *mode;
}

std::optional<QString> line_spacing_value(const std::optional<QString>& preset)
{
    if (!preset)
        return std::nullopt;
    // The stored key is looked up in the preset table and shown as that preset's label. A key not
    // in the table is shown raw.
    for (const LineSpacingPreset& p : LINE_SPACING_PRESETS)
        if (*preset == QLatin1String(p.key))
            return QLatin1String(p.label);
    return *preset;
}

std::optional<QString> counters_value(const std::optional<ShownCounters>& flags)
{
    if (!flags)
        return std::nullopt;
    // Counters are listed in this fixed order, regardless of how they are stored. If all are off,
    // the value reads "(none)".
    const std::pair<bool, const char*> order[] = {
        {flags->words, "Words"},       {flags->sentences, "Sentences"}, {flags->characters, "Characters"},
        {flags->reading_time, "Reading Time"}, {flags->line, "Line"},   {flags->column, "Column"},
    };
    QStringList shown;
    for (const auto& [on, name] : order)
        if (on)
            shown.append(QLatin1String(name));
    return shown.isEmpty() ? QStringLiteral("(none)") : shown.join(QStringLiteral(", "));
}

} // namespace

// Copies the values as they are now. The font fields may later be overwritten by take_editor_font.
// After this call counters is always set, so its line never reads N/A.
void take_settings(DebugReportInputs& inputs, const Preferences& values)
{
    inputs.font_family = values.font_family;
    inputs.font_point_size = values.font_size;
    inputs.theme_mode = values.appearance_theme_mode;
    inputs.line_spacing_preset = values.line_spacing_preset;
    inputs.margin_percent = values.text_margin_percent;
    inputs.autosave_minutes = values.autosave_interval;
    inputs.counters = ShownCounters{values.status_show_words, values.status_show_sentences, values.status_show_chars,
                                   values.reading_time_enabled, values.status_show_line,  values.status_show_col};
    inputs.reopen_last_file = values.reopen_last_file_on_launch;
    inputs.auto_hide_scrollbar = values.auto_hide_scrollbar;
    inputs.line_numbers = values.line_numbers_visible;
    inputs.partial_word_highlight = values.unicode_substring_highlight;
}

// Overwrites any font values that take_settings set.
void take_editor_font(DebugReportInputs& inputs, const QFont& font, qreal logical_dpi)
{
    // Both families of the pair: the Latin one and the Tamil one drawn beside it.
    inputs.font_family = font.families().isEmpty() ? font.family() : font_pair_name(font.families());
    // A point size is used as it is. A pixel size is converted: 16 px at 96 dpi gives qRound(16 *
    // 72 / 96) = 12 pt. If neither is known, the size is cleared and the Font line reads N/A.
    if (font.pointSize() > 0)
        inputs.font_point_size = font.pointSize();
    else if (font.pixelSize() > 0 && logical_dpi > 0)
        inputs.font_point_size = qRound(font.pixelSize() * 72.0 / logical_dpi);
    else
        inputs.font_point_size.reset();
}

QStringList debug_report_lines(const DebugReportInputs& in)
{
    QStringList lines;
    lines.append(padded(QStringLiteral("Kavrel Version"), value_or_na(in.version)));
    lines.append(os_line(in.os, in.os_facts));
    lines.append(padded(QStringLiteral("Screen Resolution"), value_or_na(screen_value(in.screen))));
    lines.append(padded(in.runtime_label, value_or_na(in.runtime_version)));
    lines.append(padded(QStringLiteral("Qt Runtime"), qt_value(in)));
    // The empty entries become blank lines between the blocks once debug_report joins the lines.
    lines.append(QString());

    lines.append(QStringLiteral("Installed Keyboard Layouts / IMEs:"));
    // No layout list at all reads N/A, while an empty list reads "(none found)". Each layout is
    // written as "  [id]  name".
    if (!in.keyboard_layouts)
        lines.append(QStringLiteral("  N/A"));
    else if (in.keyboard_layouts->isEmpty())
        lines.append(QStringLiteral("  (none found)"));
    else
        for (const InstalledLayout& layout : *in.keyboard_layouts)
            lines.append(QStringLiteral("  [") + layout.id + QStringLiteral("]  ") + layout.name);
    lines.append(QString());

    lines.append(QStringLiteral("Appearance & Editor Settings:"));
    // Every settings line is indented two spaces before its padded label.
    const auto setting = [&lines](const QString& label, const std::optional<QString>& value) {
        lines.append(QStringLiteral("  ") + padded(label, value_or_na(value)));
    };
    setting(QStringLiteral("Font"), font_value(in));
    setting(QStringLiteral("Color Mode"), color_mode_value(in.theme_mode));
    setting(QStringLiteral("Line Spacing"), line_spacing_value(in.line_spacing_preset));
    setting(QStringLiteral("Text Margins"),
            in.margin_percent ? std::optional(QString::number(*in.margin_percent) + QLatin1Char('%')) : std::nullopt);
    std::optional<QString> autosave;
    // 5 reads "Every 5 min". 0 or a negative value reads "Disabled". No value reads N/A.
    if (in.autosave_minutes)
        autosave = *in.autosave_minutes > 0 ? QStringLiteral("Every %1 min").arg(*in.autosave_minutes)
                                            : QStringLiteral("Disabled");
    setting(QStringLiteral("Auto-Save"), autosave);
    setting(QStringLiteral("Status Bar Counters"), counters_value(in.counters));
    setting(QStringLiteral("Continue Last File"), on_off(in.reopen_last_file));
    setting(QStringLiteral("Auto-Hide Scrollbar"), on_off(in.auto_hide_scrollbar));
    setting(QStringLiteral("Gutter Line Numbers"), on_off(in.line_numbers));
    setting(QStringLiteral("Partial Word Highlight"), on_off(in.partial_word_highlight));
    setting(QStringLiteral("Word Wrap"), on_off(in.word_wrap));
    return lines;
}

QString debug_report(const DebugReportInputs& inputs)
{
    // Joined with '\n' and no trailing line break.
    return debug_report_lines(inputs).join(QLatin1Char('\n'));
}

std::optional<QString> cpp_runtime_version()
{
    QStringList parts;
#if defined(__clang__)
    parts.append(QStringLiteral("Clang ") + QLatin1String(__clang_version__).trimmed());
#elif defined(__GNUC__)
    parts.append(QStringLiteral("GCC %1.%2.%3").arg(__GNUC__).arg(__GNUC_MINOR__).arg(__GNUC_PATCHLEVEL__));
#elif defined(_MSC_FULL_VER)
    parts.append(QStringLiteral("MSVC %1").arg(_MSC_FULL_VER));
#else
    // With an unrecognised compiler the whole value is none, so the library is never added.
    return std::nullopt;
#endif
#if defined(_LIBCPP_VERSION)
    parts.append(QStringLiteral("libc++ %1").arg(_LIBCPP_VERSION));
#elif defined(__GLIBCXX__)
    parts.append(QStringLiteral("libstdc++ %1").arg(__GLIBCXX__));
#endif
    // __cplusplus 202002 gives 2020 after dividing by 100, then 20 after taking the remainder by
    // 100, so the part reads "C++20". 201703 gives "C++17".
    parts.append(QStringLiteral("C++%1").arg((__cplusplus / 100) % 100));
    return parts.join(QStringLiteral(", "));
}

void gather_system_facts(DebugReportInputs& in)
{
    const QString kernel = QSysInfo::kernelType();
    // "winnt" is shown as "Windows". Other kernel types only get a capital first letter, for
    // example "linux" becomes "Linux".
    if (kernel == QLatin1String("winnt"))
        in.os_facts.system = QStringLiteral("Windows");
    else if (!kernel.isEmpty())
        in.os_facts.system = kernel.left(1).toUpper() + kernel.mid(1);
    in.os_facts.release = QSysInfo::kernelVersion();
    in.os_facts.machine = QSysInfo::currentCpuArchitecture();
    // The product version is read only for Windows and macOS. An "unknown" answer is stored as
    // empty, so os_line uses the generic form.
    if (in.os != HostOs::Other)
        in.os_facts.product_version = QSysInfo::productVersion() == QLatin1String("unknown")
                                          ? QString()
                                          : QSysInfo::productVersion();
    if (in.os == HostOs::Windows)
        in.os_facts.build = QSysInfo::kernelVersion();

    // The screen is cleared first, so a value from an earlier gather does not survive when no
    // screen can be read.
    in.screen.reset();
    // primaryScreen needs a GUI application, and a plain core application has no screens.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QSize size = screen->size();
            in.screen = ScreenFacts{size.width(), size.height(), screen->devicePixelRatio()};
        }
    }
    in.runtime_version = cpp_runtime_version();
    // The version the program was compiled against, fixed at build time. qVersion below gives the
    // library actually loaded.
    in.qt_build_version = QStringLiteral(QT_VERSION_STR);
    in.qt_runtime_version = QString::fromLatin1(qVersion());
}

bool caution_is_dark(const QString& theme_mode, bool os_dark)
{
    // Only "dark", or "follow_os" while the system is dark, gives the dark style. Any other mode
    // is light.
    return theme_mode == QLatin1String("dark") || (theme_mode == QLatin1String("follow_os") && os_dark);
}

QString caution_style(bool dark)
{
    return dark ? QStringLiteral("color: #f0b860; background: #3a3000; border: 1px solid #7a6000; "
                                 "border-radius: 4px; padding: 6px;")
                : QStringLiteral("color: #8B4513; background: #FFF8DC; border: 1px solid #DEB887; "
                                 "border-radius: 4px; padding: 6px;");
}

QStringList settings_problems(const QString& relocated_reason, const QString& last_write_error)
{
    QStringList problems;
    // The relocation reason comes first, then the write error. Empty inputs add nothing.
    if (!relocated_reason.isEmpty())
        problems.append(relocated_reason);
    if (!last_write_error.isEmpty())
        problems.append(QStringLiteral("Last settings write failed: ") + last_write_error);
    return problems;
}

QString document_format_label_text(const QString& description, const QStringList& conversions)
{
    QString text = QStringLiteral("Document format: ") + description;
    // The second line is added only when there are conversions, joined by "; ".
    if (!conversions.isEmpty())
        text += QStringLiteral("\nSaving will convert: ") + conversions.join(QStringLiteral("; "));
    return text;
}

} // namespace kavrel
