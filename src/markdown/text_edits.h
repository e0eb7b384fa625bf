// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace kavrel {

// One change to the editor's text: the range [from, to) of the old text is replaced by `text`,
// and the caret (and the selection's anchor, when one is kept) is put where the fields say,
// counted in the new text. Positions are UTF-16 offsets in the document text, where every
// paragraph break is one character; in `text` a line feed or U+2029 starts a new paragraph.
struct TextEdit {
    int from = 0;
    int to = 0;
    QString text;
    int caret = 0;
    std::optional<int> anchor;

    bool operator==(const TextEdit&) const = default;
};

// --- Whole-document clean-ups

// The result of collapsing runs of blank lines: the new text, how many runs were shortened and
// enough about them to carry a caret from the old text to the new one.
struct CollapsedText {
    struct Run {
        int old_start = 0; // where the run of line breaks began in the old text
        int old_end = 0;   // just past its last line break
        int new_start = 0; // where it begins in the new text
    };
    QString text;
    QList<Run> runs;
    int replacement_length = 0;

    int count() const { return int(runs.size()); }
    // A position of the old text carried into the new one: inside a shortened run (after its
    // start, up to its end) it goes to the end of the run's replacement; elsewhere it moves back
    // by what the runs before it lost. Always within the new text.
    int map_position(int old_position) const;
};

// Shortens every run of three or more line breaks (CR LF, CR or LF) to two, of the document's
// kind: CR LF when the text holds one, else LF. A single empty line stays; a line of spaces
// interrupts a run. `count()` is 0 when nothing was shortened.
CollapsedText collapse_blank_lines(const QString& text);

// The text with an empty line after every line that holds something other than white space,
// and how many were added. Every line boundary (LF, CR, CR LF, VT, FF, U+001C to U+001E,
// U+0085, U+2028, U+2029) becomes the text's line break (CR LF when it holds one, else LF); a
// break at the very end makes no extra line.
struct BlankLinesAdded {
    QString text;
    int added = 0;
};
BlankLinesAdded insert_blank_lines(const QString& text);

// --- Go To and Time/Date

// The line number typed in the Go To box: decimal digits of any script (௧௨ is 12) with white
// space around them, at least 1 (0 counts as 1). None for anything else (empty, «12a», «²»).
// Numbers too large for an int give INT_MAX, past the end of any document.
std::optional<int> parse_line_number(const QString& input);

// «09:05 07-03-2026»: hour (00-23), minute, day, month and four-digit year.
QString format_time_date(const QDateTime& when);

// --- Line-start markers

// The paragraph's text without the Markdown markers at its start: a heading marker, then a
// checkbox marker, then a bullet, then a number marker, each removed once when present.
QString remove_line_start_markdown(const QString& paragraph);

// "# " to "###### " for levels 1 to 6 (clamped).
QString heading_marker(int level);
inline const QString unordered_list_marker = QStringLiteral("- ");
inline const QString ordered_list_marker = QStringLiteral("1. ");
inline const QString checkbox_marker = QStringLiteral("- [ ] ");

// Replaces the paragraph starting at `paragraph_start` (its text `paragraph`) with `marker`
// and the paragraph's text cleaned of other markers; the caret ends at the paragraph's end.
TextEdit set_line_start_marker(int paragraph_start, const QString& paragraph, const QString& marker);

// --- Wrapping

// The text with every pair of emphasis, highlight, strikethrough and code markers removed
// (the shortest text between each pair; only code fences may span a line feed).
QString remove_text_formatting(const QString& text);

// Wraps the selection [start, end) whose text is `selected` in `prefix` and `suffix`, removing
// formatting inside it; the caret ends after it. With an empty selection it inserts the two
// markers at `start` and puts the caret between them.
TextEdit wrap_selection(int start, int end, const QString& selected, const QString& prefix, const QString& suffix);

// --- Block commands

// Quotes the paragraphs of `text` from the one holding `start` to the one holding `end` ("> "
// at each start). With a selection (start < end) the caret ends at the start of the paragraph
// after the last one quoted, or after the last "> " when that was the last paragraph; without
// one, just after the inserted "> ".
TextEdit quote_paragraphs(const QString& text, int start, int end);

// Fences the selection [start, end) (text `selected`) in lines of three grave accents; without
// a selection inserts two fences around an empty line and puts the caret on it.
TextEdit fence_code_block(int start, int end, const QString& selected);

// Replaces the selection [start, end) with `text`; the caret ends after it.
TextEdit replace_selection(int start, int end, const QString& text);

inline const QString horizontal_rule_text = QStringLiteral("\n---\n");
extern const QString table_template_text;

} // namespace kavrel
