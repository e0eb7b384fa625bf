// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pixel arithmetic of the editor's gutter, side margins, line-spacing edge room and viewport
// snapping. Everything here is pure: the editor measures its widgets and fonts and hands the
// numbers in, so the rules can be checked without a window.

#include <QStringView>

namespace kavrel {

// Nearest whole number; exact halves go to the even neighbour (150.5 -> 150, 151.5 -> 152).
long long round_half_even(double value);

// Room to the right of the gutter's numbers, in pixels.
inline constexpr int GUTTER_PADDING_PX = 6;
// Least width that side margins leave for the text itself.
inline constexpr int MIN_TEXT_WIDTH_PX = 320;

// Width of a shown gutter: 6 + d digit advances, d the number of decimal digits of
// `block_count` (a count below 1 counts as 1) and at least 2.
int gutter_width_px(int block_count, int digit_advance);

// The side margin per side for a margin of `percent` percent (below 0 counts as 0).
// The requested margin is that share of `window_width` (the top-level window; when it is not
// above 0, `editor_width`), rounded half to even; it is cut to what still leaves
// MIN_TEXT_WIDTH_PX of `contents_width - gutter_width` for the text, and never below 0.
int effective_text_margin_px(int percent, int window_width, int editor_width, int contents_width,
                             int gutter_width);

// Extra room above and below the text when lines are spread: (percent / 100 - 1) font heights,
// cut toward zero; 0 at or below single spacing.
int line_spacing_edge_margin_px(double line_spacing_percent, int font_height);

// The document margin for a font: the largest of 8, descent + 4 and half the height (rounded
// half to even).
int document_margin_px(int font_height, int font_descent);

// Room added below the document's last block: one line (height plus leading) and a descent.
int last_block_extra_px(int font_line_spacing, int font_descent);

// Line pitch in whole pixels: `lines_height / line_count` rounded half to even when the block
// has lines, else `font_height`; never below 1.
int line_pitch_px(double lines_height, int line_count, int font_height);

// What to add to the bottom margin so that a viewport of `viewport_height` shows a whole number
// of lines of `pitch` pixels: the remainder of the division, 0 when there is none or the height
// is not positive.
int viewport_snap_px(int viewport_height, int pitch);

// Line spacing in percent kept within 50..300; a value that is no number gives 100.
double clamp_line_spacing_percent(double percent);

// Layout multiplier kept within 0.5..5.0; a value that is no number gives 1.0.
double clamp_line_spacing_multiplier(double multiplier);

// --- Word index labels

// The label font's share of the editor's point size when `label_count` labels are drawn in one
// paint pass: 0.84; with adaptive density 0.78 above 110 labels, 0.72 above 180, 0.66 above 260.
double word_index_label_scale(int label_count, bool adaptive_density);

// Where one line of text `text_width` wide starts in a label from `left` that is `width` wide:
// at the label's left edge for "left", against its right edge for "right", centred for any
// other alignment name.
double aligned_label_text_left(int left, int width, double text_width, QStringView alignment);

} // namespace kavrel
