// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/markdown_convert.h"

#ifdef KAVREL_HAVE_CMARK_GFM
#include "markdown/markdown_extensions.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <QRegularExpression>
#include <QSet>

#include <cstdlib>
#include <memory>
#endif

#include <algorithm>
#include <optional>
#include <vector>

namespace kavrel {

qsizetype html_tag_end(const QString& html, qsizetype from, qsizetype limit)
{
    QChar quote;
    qsizetype i = from;
    for (; i < limit; ++i) {
        const QChar c = html.at(i);
        if (!quote.isNull())
            quote = c == quote ? QChar() : quote;
        else if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            quote = c;
        else if (c == QLatin1Char('>'))
            break;
    }
    return i;
}

namespace {

bool is_name_char(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
}

// Elements the rich-text engine takes for a page's head, hiding everything after them: the
// tag goes, alone.
bool hides_what_follows(QStringView name)
{
    for (const char* head : {"link", "head", "meta", "base", "title", "style", "script"})
        if (name.compare(QLatin1String(head), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Elements that are drawings the engine cannot draw: they go with their content.
bool is_drawing(QStringView name)
{
    return name.compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("math"), Qt::CaseInsensitive) == 0;
}

// One tag of raw HTML that goes: where it starts and ends (past its '>'), its name, and
// whether it opens, closes, or closes itself.
struct Tag {
    qsizetype start = 0;
    qsizetype end = 0;
    QString name;
    bool closing = false;
    bool self_closing = false;
};

// A tag is looked at this far for its end; anything longer is left as it is.
constexpr qsizetype longest_tag = 8192;

// The tag that starts at `at` ('<') when it is one of those that go; `next` is where to look on.
std::optional<Tag> tag_to_drop(const QString& html, qsizetype at, qsizetype& next)
{
    Tag tag;
    tag.start = at;
    qsizetype i = at + 1;
    if (i < html.size() && html.at(i) == QLatin1Char('/')) {
        tag.closing = true;
        ++i;
    }
    const qsizetype name_start = i;
    while (i < html.size() && is_name_char(html.at(i)))
        ++i;
    next = std::max(i, at + 1);
    const QStringView name = QStringView(html).sliced(name_start, i - name_start);
    if (name.isEmpty() || !(hides_what_follows(name) || is_drawing(name)))
        return std::nullopt;
    if (i < html.size() && !html.at(i).isSpace() && html.at(i) != QLatin1Char('>') && html.at(i) != QLatin1Char('/'))
        return std::nullopt;
    const qsizetype limit = std::min(html.size(), at + longest_tag);
    i = html_tag_end(html, i, limit);
    if (i >= limit)
        return std::nullopt;
    tag.name = name.toString().toLower();
    tag.self_closing = html.at(i - 1) == QLatin1Char('/');
    tag.end = i + 1;
    next = tag.end;
    return tag;
}

} // namespace

QString without_undrawable_html(const QString& html)
{
    // The tags that go, in order; then each drawing's opening tag is paired with its end tag.
    std::vector<Tag> tags;
    for (qsizetype at = html.indexOf(QLatin1Char('<')); at >= 0; at = html.indexOf(QLatin1Char('<'), at)) {
        if (QStringView(html).sliced(at).startsWith(QLatin1String("<!--"))) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), at + 4);
            if (end < 0)
                break;
            at = end + 3;
            continue;
        }
        qsizetype next = at + 1;
        if (std::optional<Tag> tag = tag_to_drop(html, at, next))
            tags.push_back(std::move(*tag));
        at = next;
    }
    if (tags.empty())
        return html;

    // Ranges to cut, [start, end): a head tag alone, a drawing from its opening tag to its
    // end tag, an opening or end tag without its partner alone.
    std::vector<std::pair<qsizetype, qsizetype>> cuts(tags.size());
    std::vector<std::size_t> open; // indices of drawings still open, innermost last
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const Tag& tag = tags[i];
        cuts[i] = {tag.start, tag.end};
        if (!is_drawing(tag.name) || tag.self_closing)
            continue;
        if (!tag.closing) {
            open.push_back(i);
            continue;
        }
        // An end tag closes the innermost open drawing of its name; those opened inside it
        // and never closed go with it.
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            if (tags[*it].name != tag.name)
                continue;
            cuts[*it].second = tag.end;
            open.erase(std::next(it).base(), open.end());
            break;
        }
    }
    std::sort(cuts.begin(), cuts.end());
    QString out;
    qsizetype copied = 0;
    for (const auto& [start, end] : cuts) {
        if (end <= copied)
            continue; // inside a drawing already cut
        if (start > copied)
            out.append(QStringView(html).sliced(copied, start - copied));
        copied = end;
    }
    out.append(QStringView(html).sliced(copied));
    return out;
}

#ifdef KAVREL_HAVE_CMARK_GFM

namespace {

struct ParserDeleter {
    void operator()(cmark_parser* p) const { cmark_parser_free(p); }
};
struct NodeDeleter {
    void operator()(cmark_node* n) const { cmark_node_free(n); }
};

constexpr int parse_options = CMARK_OPT_UNSAFE | CMARK_OPT_FOOTNOTES;
constexpr int render_options = CMARK_OPT_UNSAFE | CMARK_OPT_FOOTNOTES;

void attach(cmark_parser* parser, const char* name)
{
    if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name))
        cmark_parser_attach_syntax_extension(parser, ext);
}

std::unique_ptr<cmark_parser, ParserDeleter> new_parser()
{
    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(parse_options));
    // Definitions first: the table extension keeps every line under a paragraph for itself.
    cmark_parser_attach_syntax_extension(parser.get(), definition_syntax_extension());
    for (const char* name : {"table", "strikethrough", "autolink", "tagfilter"})
        attach(parser.get(), name);
    cmark_parser_attach_syntax_extension(parser.get(), highlight_syntax_extension());
    return parser;
}

cmark_node* parse(cmark_parser* parser, const QByteArray& utf8)
{
    cmark_parser_feed(parser, utf8.constData(), static_cast<size_t>(utf8.size()));
    return cmark_parser_finish(parser);
}

// The parser numbers footnotes in the order they are first referenced and leaves out those
// never referenced. A line of references to every footnote defined, in the order of their
// definitions, read before the text (and taken out again) makes that order theirs and keeps
// every one; the footnote pass then writes the references and the notes without it.
QByteArray footnote_line(const QString& markdown)
{
    if (!markdown.contains(QLatin1String("[^")))
        return QByteArray();
    static const QRegularExpression definition(QStringLiteral(R"(^[ \t>]*\[\^([^\]\s]+)\]:)"),
                                               QRegularExpression::MultilineOption);
    QByteArray line;
    QSet<QString> seen;
    for (auto it = definition.globalMatch(markdown); it.hasNext();) {
        const QString label = it.next().captured(1);
        if (seen.contains(label))
            continue;
        seen.insert(label);
        line.append("[^").append(label.toUtf8()).append("] ");
    }
    if (!line.isEmpty())
        line.append("\n\n");
    return line;
}

// A table row with each "|" inside a code span escaped: writers mean the span to hold it
// (`a|b`), where the table extension would cut the cell there.
QString with_code_span_pipes_escaped(QStringView row)
{
    QString out;
    out.reserve(row.size() + 4);
    qsizetype i = 0;
    while (i < row.size()) {
        const QChar c = row[i];
        if (c == QLatin1Char('\\') && i + 1 < row.size()) {
            out.append(row.sliced(i, 2));
            i += 2;
            continue;
        }
        if (c != QLatin1Char('`')) {
            out.append(c);
            ++i;
            continue;
        }
        qsizetype run = i;
        while (run < row.size() && row[run] == QLatin1Char('`'))
            ++run;
        const qsizetype length = run - i;
        // The span closes at the next run of as many backticks.
        qsizetype close = run;
        for (;;) {
            close = row.indexOf(QString(length, QLatin1Char('`')), close);
            if (close < 0)
                break;
            qsizetype close_end = close + length;
            if ((close_end >= row.size() || row[close_end] != QLatin1Char('`')) && row[close - 1] != QLatin1Char('`'))
                break;
            while (close_end < row.size() && row[close_end] == QLatin1Char('`'))
                ++close_end;
            close = close_end;
        }
        if (close < 0) {
            out.append(row.sliced(i, length));
            i = run;
            continue;
        }
        out.append(row.sliced(i, length));
        for (qsizetype k = run; k < close; ++k) {
            if (row[k] == QLatin1Char('|') && row[k - 1] != QLatin1Char('\\'))
                out.append(QLatin1Char('\\'));
            out.append(row[k]);
        }
        out.append(row.sliced(close, length));
        i = close + length;
    }
    return out;
}

// The source lines held by code and HTML blocks (1-based, inclusive), where nothing is a
// table row.
std::vector<std::pair<int, int>> literal_lines(cmark_node* document)
{
    std::vector<std::pair<int, int>> lines;
    cmark_iter* iter = cmark_iter_new(document);
    for (cmark_event_type ev; (ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iter);
        const cmark_node_type type = cmark_node_get_type(node);
        if (ev == CMARK_EVENT_ENTER && (type == CMARK_NODE_CODE_BLOCK || type == CMARK_NODE_HTML_BLOCK))
            lines.emplace_back(cmark_node_get_start_line(node), cmark_node_get_end_line(node));
    }
    cmark_iter_free(iter);
    return lines;
}

// Whether a line is a table's delimiter row ("|---|:--:|", "--|--"), a quote's markers before it
// allowed.
bool is_delimiter_row(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t') || line[i] == QLatin1Char('>')))
        ++i;
    bool dash = false;
    for (; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('-'))
            dash = true;
        else if (c != QLatin1Char('|') && c != QLatin1Char(':') && c != QLatin1Char(' ') && c != QLatin1Char('\t') &&
                 c != QLatin1Char('\r'))
            return false;
    }
    return dash;
}

// Table rows as writers mean them, which the table extension reads otherwise: a "|" inside a
// code span belongs to the span, and in a table without a border (its header does not start
// with "|") a row that starts with "|" has an empty first cell. Rows are the lines around a
// delimiter row ("|---|:--:|") up to a blank line, outside code and HTML blocks of the document
// parsed as it is (`parsed`, whose lines start `line_offset` lines before the text's). The
// mended text, or nothing when no row needs it.
std::optional<QString> with_table_rows_mended(const QString& markdown, cmark_node* parsed, int line_offset)
{
    if (!markdown.contains(QLatin1Char('|')))
        return std::nullopt;
    // Where each line starts, the text's end last.
    std::vector<qsizetype> starts{0};
    for (qsizetype at = markdown.indexOf(QLatin1Char('\n')); at >= 0; at = markdown.indexOf(QLatin1Char('\n'), at + 1))
        starts.push_back(at + 1);
    starts.push_back(markdown.size() + 1);
    const qsizetype count = static_cast<qsizetype>(starts.size()) - 1;
    const auto line = [&](qsizetype i) {
        return QStringView(markdown).sliced(starts[static_cast<std::size_t>(i)],
                                            starts[static_cast<std::size_t>(i) + 1] - starts[static_cast<std::size_t>(i)] - 1);
    };
    std::optional<std::vector<std::pair<int, int>>> literal;
    const auto is_literal = [&](qsizetype index) {
        if (!literal)
            literal = literal_lines(parsed);
        const int number = static_cast<int>(index) + 1 + line_offset;
        return std::any_of(literal->begin(), literal->end(),
                           [number](const auto& range) { return number >= range.first && number <= range.second; });
    };
    std::vector<std::pair<qsizetype, QString>> mended;
    for (qsizetype d = 1; d < count; ++d) {
        const QStringView header = line(d - 1);
        if (!header.contains(QLatin1Char('|')) || !is_delimiter_row(line(d)))
            continue;
        const bool bordered = header.trimmed().startsWith(QLatin1Char('|'));
        qsizetype end = d + 1;
        while (end < count && !line(end).trimmed().isEmpty())
            ++end;
        for (qsizetype row = d - 1; row < end; ++row) {
            const QStringView typed = line(row);
            qsizetype first = 0;
            while (first < typed.size() && typed[first] == QLatin1Char(' '))
                ++first;
            const bool empty_first_cell = !bordered && row > d && first < typed.size() && typed[first] == QLatin1Char('|');
            if (row == d || (!typed.contains(QLatin1Char('`')) && !empty_first_cell))
                continue;
            QString text = with_code_span_pipes_escaped(typed);
            if (empty_first_cell)
                text.insert(first, QLatin1Char('|'));
            if (text != typed && !is_literal(row))
                mended.emplace_back(row, std::move(text));
        }
        d = end;
    }
    if (mended.empty())
        return std::nullopt;
    QString out;
    out.reserve(markdown.size() + 64);
    qsizetype copied = 0;
    for (const auto& [row, text] : mended) {
        const qsizetype start = starts[static_cast<std::size_t>(row)];
        out.append(QStringView(markdown).sliced(copied, start - copied)).append(text);
        copied = start + line(row).size();
    }
    out.append(QStringView(markdown).sliced(copied));
    return out;
}

} // namespace

std::optional<QString> markdown_to_html(const QString& markdown)
{
    static const bool registered = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    (void)registered;

    std::unique_ptr<cmark_parser, ParserDeleter> parser = new_parser();
    const QByteArray footnotes = footnote_line(markdown);
    std::unique_ptr<cmark_node, NodeDeleter> document(parse(parser.get(), footnotes + markdown.toUtf8()));
    if (!document)
        return QString();
    const int footnote_lines = footnotes.isEmpty() ? 0 : 2;
    if (const std::optional<QString> mended = with_table_rows_mended(markdown, document.get(), footnote_lines)) {
        // Read again with the rows mended; rare, so the first reading is what tells code apart.
        parser = new_parser();
        document.reset(parse(parser.get(), footnotes + mended->toUtf8()));
        if (!document)
            return QString();
    }
    cmark_node* footnote_references = nullptr;
    if (!footnotes.isEmpty()) {
        cmark_node* line = cmark_node_first_child(document.get());
        if (line && cmark_node_get_type(line) == CMARK_NODE_PARAGRAPH && cmark_node_get_start_line(line) == 1)
            footnote_references = line;
    }
    if (markdown.contains(QLatin1String("markdown"), Qt::CaseInsensitive)) {
    // Markdown inside HTML elements is read by parsers of its own, again as much as the
    // document itself at most.
    // The document's link reference definitions are read after each fragment too, so that its
    // links find them (the lines that look like one; a definition only where it is one).
    std::optional<QByteArray> references;
    expand_markdown_in_html(
        document.get(),
        [&](const QByteArray& fragment) {
            if (!references) {
                static const QRegularExpression definition(QStringLiteral(R"(^ {0,3}\[(?!\^)[^\]\n]+\]:[ \t]*\S.*$)"),
                                                           QRegularExpression::MultilineOption);
                references = QByteArray("\n\n");
                for (auto it = definition.globalMatch(markdown); it.hasNext();)
                    references->append(it.next().captured().toUtf8()).append('\n');
            }
            const std::unique_ptr<cmark_parser, ParserDeleter> fragment_parser = new_parser();
            cmark_node* blocks = parse(fragment_parser.get(), fragment + *references);
            if (blocks)
                take_borrowed_texts(blocks);
            return blocks;
        },
        markdown.size() + 4096);
    }
    apply_markdown_passes(document.get(), footnote_references);
    char* html = cmark_render_html(document.get(), render_options, cmark_parser_get_syntax_extensions(parser.get()));
    QString out = QString::fromUtf8(html);
    std::free(html);
    return without_undrawable_html(with_element_attributes(out));
}

bool markdown_converter_available()
{
    return true;
}

#else

std::optional<QString> markdown_to_html(const QString&)
{
    return std::nullopt;
}

bool markdown_converter_available()
{
    return false;
}

#endif

} // namespace kavrel
