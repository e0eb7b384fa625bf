// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "keyboard/keyboard_backend.h"
#include "platform/host_os.h"
#include "settings/preferences.h"

#include <QString>
#include <QStringList>

#include <optional>

class QFont;

namespace kavrel {

// The operating system as the report describes it. Empty fields are facts that could not be read.
struct OsFacts {
    QString system;          // "Linux", "Darwin", "Windows"...
    QString release;         // the kernel's release ("6.1.0-18-amd64")
    QString machine;         // the processor architecture ("x86_64", "arm64")
    QString product_version; // the system's own release ("11", "14.4"); Windows and macOS only
    QString build;           // the full version number (Windows: "10.0.22631")
};

struct ScreenFacts {
    int width = 0;
    int height = 0;
    double device_pixel_ratio = 1.0;
};

// Which status-bar counters are shown.
struct ShownCounters {
    bool words = false;
    bool sentences = false;
    bool characters = false;
    bool reading_time = false;
    bool line = false;
    bool column = false;
};

// Everything the Debug Info report shows, gathered beforehand. A value that could not be
// obtained stays empty (none), and its line reads "N/A".
struct DebugReportInputs {
    HostOs os = host_os();
    std::optional<QString> version;
    OsFacts os_facts;
    std::optional<ScreenFacts> screen;
    QString runtime_label = QStringLiteral("C++ Runtime");
    std::optional<QString> runtime_version;
    // The Qt the program was built with and the one running it; either empty: unavailable.
    QString qt_build_version;
    QString qt_runtime_version;
    std::optional<InstalledLayouts> keyboard_layouts;
    // The editor font: an empty family is the system's default.
    std::optional<QString> font_family;
    std::optional<int> font_point_size;
    std::optional<QString> theme_mode;
    std::optional<QString> line_spacing_preset;
    std::optional<int> margin_percent;
    std::optional<int> autosave_minutes;
    std::optional<ShownCounters> counters;
    std::optional<bool> reopen_last_file;
    std::optional<bool> auto_hide_scrollbar;
    std::optional<bool> line_numbers;
    std::optional<bool> partial_word_highlight;
    std::optional<bool> word_wrap;
};

// Fills the settings part of `inputs` (font, theme, spacing, margin, autosave, counters and
// the editor's switches) from the preferences as they are now. The word-wrap line is the
// editor's own state, not a preference: the caller sets it.
void take_settings(DebugReportInputs& inputs, const Preferences& values);

// Takes the font line from the editor's own font, as it is: an empty family stays empty (the
// system default), and a font sized in pixels reports the points those pixels make at
// `logical_dpi` (none when that cannot be told).
void take_editor_font(DebugReportInputs& inputs, const QFont& font, qreal logical_dpi);

// The Debug Info report, one item per line (no line break at the end): the system block, the
// installed keyboard layouts and the appearance and editor settings. A label is left-justified
// in 20 characters and followed by ": "; the settings lines start with two blanks.
QStringList debug_report_lines(const DebugReportInputs& inputs);
QString debug_report(const DebugReportInputs& inputs);

// The facts of the machine the program runs on now: operating system, primary screen (none
// without one), the compiler and standard library it was built with, the Qt versions.
// `inputs` keeps everything else it holds.
void gather_system_facts(DebugReportInputs& inputs);

// The run-time line's value: the compiler and the C++ standard library the program was built
// with, e.g. "GCC 12.2.0, libstdc++ 20230314, C++20"; none when the compiler is unknown.
std::optional<QString> cpp_runtime_version();

// The caution's dark style applies for the dark mode, and for following the system while the
// system is dark; light and custom modes take the light style.
bool caution_is_dark(const QString& theme_mode, bool os_dark);
QString caution_style(bool dark);

// The lines of the red problems label: the store's relocation sentence, then the last write
// error after "Last settings write failed: ". Empty when there is nothing to say.
QStringList settings_problems(const QString& relocated_reason, const QString& last_write_error);

// The document-format label: "Document format: " and the description, and when a save would
// convert the file, a second line "Saving will convert: " with the conversions joined by "; ".
QString document_format_label_text(const QString& description, const QStringList& conversions);

} // namespace kavrel
