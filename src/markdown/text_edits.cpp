// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/text_edits.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <climits>

namespace kavrel {

namespace {

// "\s" and "\d" in the Unicode sense: white space and decimal digits of every script.
QRegularExpression unicode_pattern(const QString& pattern)
{
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

// The start of the line (between line feeds) that holds `position`.
int line_start(const QString& text, int position)
{
    // The search starts one before `position`, so a caret just after a line feed belongs to the
    // new line: in "ab\ncd", position 3 gives 3. When no line feed is found, -1 + 1 gives 0.
    return position <= 0 ? 0 : int(text.lastIndexOf(QLatin1Char('\n'), position - 1)) + 1;
}

// The end of the line that holds `position` (its line feed, or the end of the text).
int line_end(const QString& text, int position)
{
    const qsizetype found = text.indexOf(QLatin1Char('\n'), position);
    return found < 0 ? int(text.size()) : int(found);
}

// Every character that ends a line when insert_blank_lines splits text; a "\r\n" pair is joined
// into one break by the caller.
bool is_line_boundary(char16_t c)
{
    switch (c) {
    case u'\n': case u'\r': case u'\v': case u'\f': case u'\x1c': case u'\x1d': case u'\x1e': case u'\x85':
    case u'\u2028': case u'\u2029':
        return true;
    default:
        return false;
    }
}

bool has_non_space(const QString& line)
{
    return std::any_of(line.begin(), line.end(), [](QChar c) { return !c.isSpace(); });
}

} // namespace

// Four lines, each ending in a line feed: a header row, a separator row and two body rows.
const QString table_template_text = QStringLiteral("| Header 1 | Header 2 | Header 3 |\n"
                                                   "| -------- | -------- | -------- |\n"
                                                   "| Cell 1   | Cell 2   | Cell 3   |\n"
                                                   "| Cell 4   | Cell 5   | Cell 6   |\n");

// A position strictly after a run's start and up to its end lands just after that run's
// replacement. A position past a run moves back by that run's removed length. For "a\n\n\n\nb"
// (run 1..5, replacement 2), old 3 gives 3 and old 6 gives 4.
int CollapsedText::map_position(int old_position) const
{
    int removed = 0;
    for (const Run& run : runs) {
        if (old_position > run.old_start && old_position <= run.old_end)
            return std::clamp(run.new_start + replacement_length, 0, int(text.size()));
        if (run.old_end < old_position)
            removed += run.old_end - run.old_start - replacement_length;
    }
    return std::clamp(old_position - removed, 0, int(text.size()));
}

CollapsedText collapse_blank_lines(const QString& text)
{
    // The pattern matches two or more line breaks of any kind in a row.
    static const QRegularExpression runs(QStringLiteral("(?:\\r\\n|\\r|\\n){2,}"));
    CollapsedText result;
    // If the text holds any "\r\n", every collapsed run becomes two CRLF breaks.
    const QString replacement =
        text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n\r\n") : QStringLiteral("\n\n");
    result.replacement_length = int(replacement.size());
    result.text.reserve(text.size());
    qsizetype copied = 0;
    for (QRegularExpressionMatchIterator it = runs.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // A run no longer than the replacement is kept as written and records no run, so
        // map_position leaves positions inside it unchanged.
        if (match.capturedLength() <= replacement.size())
            continue;
        result.text += QStringView(text).mid(copied, match.capturedStart() - copied);
        // The run's new start is taken before the replacement is appended, so it points at the
        // replacement's first character.
        result.runs.append({int(match.capturedStart()), int(match.capturedEnd()), int(result.text.size())});
        result.text += replacement;
        copied = match.capturedEnd();
    }
    result.text += QStringView(text).mid(copied);
    return result;
}

BlankLinesAdded insert_blank_lines(const QString& text)
{
    const QString line_break = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!is_line_boundary(text.at(i).unicode()))
            continue;
        lines.append(text.mid(start, i - start));
        if (text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break forms a final line; a text ending in a break adds no empty line
    // for it.
    if (start < text.size())
        lines.append(text.mid(start));

    BlankLinesAdded result;
    QStringList spaced;
    spaced.reserve(lines.size() * 2);
    for (const QString& line : std::as_const(lines)) {
        spaced.append(line);
        // Only lines with some non-space character get an empty line after them: "a\n\nb" gives
        // "a\n\n\nb\n" and a count of 2.
        if (has_non_space(line)) {
            spaced.append(QString());
            ++result.added;
        }
    }
    // Every kind of line boundary comes back as the one break chosen above.
    result.text = spaced.join(line_break);
    return result;
}

std::optional<int> parse_line_number(const QString& input)
{
    const QString digits = input.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    qint64 number = 0;
    for (const char32_t c : digits.toUcs4()) {
        if (!QChar::isDigit(c))
            return std::nullopt;
        // Each step is capped at INT_MAX, so number * 10 always fits in 64 bits; "99999999999"
        // gives INT_MAX. Digits of any script are accepted, but a sign is not.
        number = std::min<qint64>(number * 10 + QChar::digitValue(c), INT_MAX);
    }
    // Zero is raised to 1, the first line.
    return std::max<int>(1, int(number));
}

QString format_time_date(const QDateTime& when)
{
    // The C locale keeps the digits ASCII whatever the user's locale.
    return QLocale::c().toString(when, QStringLiteral("HH:mm dd-MM-yyyy"));
}

QString remove_line_start_markdown(const QString& paragraph)
{
    static const QRegularExpression markers[] = {
        unicode_pattern(QStringLiteral("^#{1,6}\\s+")),
        unicode_pattern(QStringLiteral("^-\\s+\\[[xX\\s]\\]\\s+")),
        unicode_pattern(QStringLiteral("^-\\s+")),
        unicode_pattern(QStringLiteral("^\\d+\\.\\s+")),
    };
    QString cleaned = paragraph;
    // Each pattern is tried once, in order, on the text left by the ones before: "# 1. a" loses "#
    // ", then "1. ", giving "a". The task box is tried before the plain bullet, so "- [x] a" loses
    // the whole marker.
    for (const QRegularExpression& marker : markers) {
        const QRegularExpressionMatch match = marker.match(cleaned);
        if (match.hasMatch())
            cleaned.remove(0, match.capturedLength());
    }
    return cleaned;
}

QString heading_marker(int level)
{
    // The level is clamped: 0 gives "# " and 9 gives "###### ".
    return QString(std::clamp(level, 1, 6), QLatin1Char('#')) + QLatin1Char(' ');
}

TextEdit set_line_start_marker(int paragraph_start, const QString& paragraph, const QString& marker)
{
    const QString text = marker + remove_line_start_markdown(paragraph);
    return {paragraph_start, paragraph_start + int(paragraph.size()), text, paragraph_start + int(text.size()), {}};
}

QString remove_text_formatting(const QString& text)
{
    // Python-style "." (anything but a line feed): a selection's paragraph breaks (U+2029)
    // may lie between markers. Code fences take anything, line feeds included.
    static const QRegularExpression pairs[] = {
        unicode_pattern(QStringLiteral("\\*\\*\\*([^\\n]*?)\\*\\*\\*")),
        unicode_pattern(QStringLiteral("\\*\\*([^\\n]*?)\\*\\*")),
        unicode_pattern(QStringLiteral("\\*([^\\n]*?)\\*")),
        unicode_pattern(QStringLiteral("==([^\\n]*?)==")),
        unicode_pattern(QStringLiteral("~~([^\\n]*?)~~")),
        unicode_pattern(QStringLiteral("```([\\s\\S]*?)```")),
        unicode_pattern(QStringLiteral("`([^\\n]*?)`")),
    };
    QString cleaned = text;
    // Longer markers run first, so "***a***" loses all three asterisks in one pass, and fences are
    // matched before single backticks.
    for (const QRegularExpression& pair : pairs)
        cleaned.replace(pair, QStringLiteral("\\1"));
    return cleaned;
}

TextEdit wrap_selection(int start, int end, const QString& selected, const QString& prefix, const QString& suffix)
{
    // With nothing selected, the prefix and suffix are inserted together and the caret goes
    // between them.
    if (start == end)
        return {start, start, prefix + suffix, start + int(prefix.size()), {}};
    return replace_selection(start, end, prefix + remove_text_formatting(selected) + suffix);
}

TextEdit quote_paragraphs(const QString& text, int start, int end)
{
    static const QString marker = QStringLiteral("> ");
    const int first = line_start(text, start);
    if (start == end)
        return {first, first, marker, first + int(marker.size()), {}};

    const int last_start = line_start(text, end);
    const int last_end = line_end(text, end);
    QString quoted = text.mid(first, last_end - first);
    const int count = int(quoted.count(QLatin1Char('\n'))) + 1;
    quoted.replace(QLatin1Char('\n'), QLatin1Char('\n') + marker);
    quoted.prepend(marker);
    const int shift = count * int(marker.size());
    // For "a\nb\nc" with the selection from 0 to 2, the edit covers "a\nb" and the caret lands at
    // 8, on "c". When the last line ends the text, the caret goes just after that line's marker.
    const int caret = last_end < text.size() ? last_end + shift + 1 : last_start + shift;
    return {first, last_end, quoted, caret, {}};
}

TextEdit fence_code_block(int start, int end, const QString& selected)
{
    static const QString fence = QStringLiteral("```");
    if (start == end)
        return {start, start, fence + QStringLiteral("\n\n") + fence, start + int(fence.size()) + 1, {}};
    QString body = selected;
    // Paragraph separators (U+2029) in the selection become line feeds inside the fence.
    body.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return replace_selection(start, end, fence + QLatin1Char('\n') + body + QLatin1Char('\n') + fence);
}

TextEdit replace_selection(int start, int end, const QString& text)
{
    // The caret goes just past the inserted text.
    return {start, end, text, start + int(text.size()), {}};
}

} // namespace kavrel
