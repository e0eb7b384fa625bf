// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/editor_geometry.h"

#include <algorithm>
#include <cmath>

namespace kavrel {

// Floors first and then looks at the fractional part, so negative values work too: -2.5 floors to
// -3 with fraction 0.5, and because -3 is odd the result moves up to -2, while 2.5 stays 2 because
// 2 is even.
long long round_half_even(double value)
{
    // Spelled out rather than left to the floating-point environment's rounding mode.
    const double below = std::floor(value);
    const double fraction = value - below;
    double result = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        result = below + 1.0;
    return static_cast<long long>(result);
}

int gutter_width_px(int block_count, int digit_advance)
{
    int digits = 1;
    // Counts decimal digits by repeated division by ten: 1234 passes 1234, 123 and 12, giving 4.
    // The minimum of 2 keeps the width the same for 1 to 99 paragraphs.
    for (int n = std::max(1, block_count); n >= 10; n /= 10)
        ++digits;
    return GUTTER_PADDING_PX + std::max(2, digits) * digit_advance;
}

int effective_text_margin_px(int percent, int window_width, int editor_width, int contents_width,
                             int gutter_width)
{
    const int p = std::max(0, percent);
    if (p == 0)
        return 0;
    const int base = window_width > 0 ? window_width : editor_width;
    // Example: 10 percent of a 1000-pixel window requests 100. Contents 460 wide with a 40-pixel
    // gutter leave 420, which is 100 beyond the 320 minimum, so each side gets at most 50.
    const long long requested = round_half_even(static_cast<double>(base) * p / 100.0);
    const int available = std::max(0, contents_width - gutter_width);
    const int difference = available - MIN_TEXT_WIDTH_PX;
    const int largest = difference > 0 ? difference / 2 : 0;
    return static_cast<int>(std::max(0LL, std::min<long long>(requested, largest)));
}

int line_spacing_edge_margin_px(double line_spacing_percent, int font_height)
{
    const double m = line_spacing_percent / 100.0;
    // Written as a negated comparison so that a NaN percent also gives 0. For example, 150 percent
    // with a 20-pixel font gives 10.
    if (!(m > 1.0))
        return 0;
    return static_cast<int>(std::trunc((m - 1.0) * font_height));
}

int document_margin_px(int font_height, int font_descent)
{
    // Example: height 30 and descent 7 give max(8, 11, 15) = 15.
    const int half = static_cast<int>(round_half_even(font_height / 2.0));
    return std::max({8, font_descent + 4, half});
}

int last_block_extra_px(int font_line_spacing, int font_descent)
{
    return font_line_spacing + font_descent;
}

int line_pitch_px(double lines_height, int line_count, int font_height)
{
    if (line_count >= 1)
        return static_cast<int>(std::max(1LL, round_half_even(lines_height / line_count)));
    return std::max(1, font_height);
}

int viewport_snap_px(int viewport_height, int pitch)
{
    if (viewport_height <= 0 || pitch <= 0)
        return 0;
    return viewport_height % pitch;
}

double clamp_line_spacing_percent(double percent)
{
    // Infinities go to the nearer bound and NaN to 100 before std::clamp is called, because its
    // comparisons would pass a NaN through unchanged.
    if (!std::isfinite(percent))
        return std::isnan(percent) ? 100.0 : (percent > 0 ? 300.0 : 50.0);
    return std::clamp(percent, 50.0, 300.0);
}

double clamp_line_spacing_multiplier(double multiplier)
{
    if (!std::isfinite(multiplier))
        return std::isnan(multiplier) ? 1.0 : (multiplier > 0 ? 5.0 : 0.5);
    return std::clamp(multiplier, 0.5, 5.0);
}

double word_index_label_scale(int label_count, bool adaptive_density)
{
    struct DensityStep {
        int above;
        double scale;
    };
    // The thresholds run from highest to lowest, so the first one exceeded gives the scale: 200
    // labels skip 260 and stop at 180, giving 0.72.
    static constexpr DensityStep steps[] = {{260, 0.66}, {180, 0.72}, {110, 0.78}};
    if (adaptive_density) {
        for (const DensityStep& step : steps) {
            if (label_count > step.above)
                return step.scale;
        }
    }
    return 0.84;
}

double aligned_label_text_left(int left, int width, double text_width, QStringView alignment)
{
    if (alignment == u"left")
        return left;
    if (alignment == u"right")
        return left + width - text_width;
    // Example: a 40-pixel line in a label at 10 that is 100 wide starts at 40 when centred.
    return left + (width - text_width) / 2;
}

} // namespace kavrel
