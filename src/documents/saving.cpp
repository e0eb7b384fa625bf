// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/saving.h"

#include "documents/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace kavrel {
namespace {

// Only ASCII characters that is_illegal_filename_char rejects are dropped; every code unit at or
// above 0x80, including both halves of a surrogate pair, is kept, so accented letters and emoji
// pass through unchanged.
QString without_illegal_chars(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80 && is_illegal_filename_char(c.unicode()))
            continue;
        out.append(c);
    }
    return out;
}

QString strip_trailing_dots(QString text)
{
    // Only dots at the very end go: "a.b..." becomes "a.b", and "..." becomes empty, which
    // suggest_filename treats as unusable.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char('.'))
        --end;
    text.truncate(end);
    return text;
}

QString strip_trailing_whitespace(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

qsizetype code_point_count(const QString& text)
{
    // Counts code points, not UTF-16 units, so an emoji stored as a surrogate pair counts as one
    // character against SUGGESTED_NAME_MAX_CHARS.
    return static_cast<qsizetype>(text.toUcs4().size());
}

// The first `count` code points of `text`, never splitting a surrogate pair.
QString first_code_points(const QString& text, qsizetype count)
{
    qsizetype units = 0;
    for (qsizetype seen = 0; seen < count && units < text.size(); ++seen) {
        // A high surrogate whose partner is missing counts as one code point of one unit, so the
        // loop always advances and ends.
        const bool pair = text.at(units).isHighSurrogate() && units + 1 < text.size()
            && text.at(units + 1).isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return text.left(units);
}

QStringList split_words(const QString& text)
{
    QStringList words;
    qsizetype start = -1;
    // The extra step at i == size closes a word that runs to the end of the text; runs of
    // whitespace never yield empty words.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (space && start >= 0) {
            words.append(text.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

} // namespace

bool is_illegal_filename_char(char32_t c)
{
    switch (c) {
    case U'\\': case U'/': case U':': case U'*': case U'?': case U'"': case U'<': case U'>': case U'|':
        return true;
    default:
        return c <= 0x1F;
    }
}

QString suggest_filename(const QString& plain_text)
{
    const QStringList words = split_words(plain_text);
    const qsizetype taken = qMin<qsizetype>(words.size(), 4);
    // The longest run is tried first and one word is dropped at a time: "Plan: Q3 launch notes
    // today" tries "Plan: Q3 launch notes", cleaned to "Plan Q3 launch notes", and returns it
    // since it is within 96 characters.
    for (qsizetype n = taken; n >= 1; --n) {
        const QString joined = QStringList(words.mid(0, n)).join(QLatin1Char(' '));
        const QString cleaned = strip_trailing_dots(without_illegal_chars(joined).trimmed());
        // A run that cleans to nothing, such as words made only of "?" or dots, falls back to
        // fewer words instead of ending the search.
        if (cleaned.isEmpty())
            continue;
        if (code_point_count(cleaned) <= SUGGESTED_NAME_MAX_CHARS)
            return cleaned;
        // Only a single word is cut; a longer run that is too long first falls back to fewer
        // words. Cutting can expose dots at the new end, hence the second strip.
        if (n == 1)
            return strip_trailing_dots(strip_trailing_whitespace(first_code_points(cleaned, SUGGESTED_NAME_MAX_CHARS)));
    }
    return {};
}

QString save_as_initial_path(const QString& suggested, const std::optional<QString>& current_path,
                             const QString& default_directory)
{
    if (!suggested.isEmpty()) {
        // fileName keeps only the last path component, so "notes/plan" becomes "plan.txt"; a stem
        // ending in a separator gives an empty name and "Untitled.txt".
        QString name = QFileInfo(suggested).fileName();
        if (name.isEmpty())
            name = QStringLiteral("Untitled");
        return QDir(default_directory).filePath(name + QStringLiteral(".txt"));
    }
    if (current_path)
        return *current_path;
    return QDir(default_directory).filePath(QStringLiteral("Untitled.txt"));
}

QString sandbox_io_path(const QString& path, const std::optional<QString>& grant_path, bool sandboxed,
                        const QString& home, const QString& working_dir)
{
    if (!sandboxed || !grant_path || grant_path->isEmpty())
        return path;
    const std::optional<QString> granted = normalize_path(*grant_path, home, working_dir);
    const std::optional<QString> wanted = normalize_path(path, home, working_dir);
    // With both paths normalised, spellings such as "~/a.txt" and the absolute path compare equal;
    // otherwise only identical raw strings match.
    const bool same = granted && wanted ? *granted == *wanted : *grant_path == path;
    return same ? *grant_path : path;
}

std::optional<QString> start_folder_for(const QString& path, const QString& home, const QString& working_dir)
{
    const std::optional<QString> formed = normalize_path(path, home, working_dir);
    if (!formed)
        return std::nullopt;
    const QFileInfo info(*formed);
    // Only an existing regular file is replaced by its folder; a folder or a path that does not
    // exist is returned as formed.
    if (info.isFile())
        return QDir::toNativeSeparators(info.absolutePath());
    return formed;
}

SaveFailureMessage save_failure_message(const QString& path, bool denied, const QString& error_text, bool sandboxed,
                                        bool allow_save_as)
{
    // Checked before the plain refusal, so a sandboxed refusal during a Save As falls through to
    // the general denied text without the offer.
    if (denied && sandboxed && allow_save_as) {
        return {QStringLiteral("macOS did not grant Kavrel permission to write:\n%1\n\n"
                               "Choosing the file again with Save As restores access.\n\n"
                               "Your changes are NOT saved.")
                    .arg(path),
                true};
    }
    if (denied) {
        return {QStringLiteral("Permission to write this file was denied:\n%1\n\n"
                               "The file may be read-only, or open in another program.\n\n%2\n\n"
                               "Your changes are NOT saved.")
                    .arg(path, error_text),
                false};
    }
    return {QStringLiteral("Could not save file:\n%1").arg(error_text), false};
}

} // namespace kavrel
