// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/markdown_extensions.h"

#include "markdown/code_highlight.h"
#include "markdown/markdown_convert.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <optional>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace kavrel {

namespace {

// --- ==highlight== -------------------------------------------------------------------------

cmark_node* match_highlight(cmark_syntax_extension*, cmark_parser*, cmark_node*, unsigned char character,
                            cmark_inline_parser* inline_parser)
{
    if (character != '=')
        return nullptr;
    int left_flanking = 0, right_flanking = 0, punct_before = 0, punct_after = 0;
    const int delims = cmark_inline_parser_scan_delimiters(inline_parser, 100, '=', &left_flanking, &right_flanking,
                                                           &punct_before, &punct_after);
    cmark_node* run = cmark_node_new_with_mem(CMARK_NODE_TEXT, cmark_get_default_mem_allocator());
    cmark_node_set_literal(run, std::string(static_cast<std::size_t>(delims), '=').c_str());
    if ((left_flanking || right_flanking) && delims == 2)
        cmark_inline_parser_push_delimiter(inline_parser, '=', left_flanking, right_flanking, run);
    return run;
}

delimiter* insert_highlight(cmark_syntax_extension*, cmark_parser*, cmark_inline_parser* inline_parser,
                            delimiter* opener, delimiter* closer)
{
    delimiter* after = closer->next;
    // Both runs are two long (only those are pushed): they become the element's two tags.
    if (cmark_node_set_type(opener->inl_text, CMARK_NODE_HTML_INLINE) &&
        cmark_node_set_type(closer->inl_text, CMARK_NODE_HTML_INLINE)) {
        cmark_node_set_literal(opener->inl_text, "<mark>");
        cmark_node_set_literal(closer->inl_text, "</mark>");
    }
    delimiter* d = closer;
    while (d && d != opener) {
        delimiter* previous = d->previous;
        cmark_inline_parser_remove_delimiter(inline_parser, d);
        d = previous;
    }
    cmark_inline_parser_remove_delimiter(inline_parser, opener);
    return after;
}

// --- Tree helpers --------------------------------------------------------------------------

// The node type of a definition (a <dd>), made when the definition extension is.
cmark_node_type definition_type = CMARK_NODE_NONE;

bool is_definition(cmark_node* node)
{
    return node && definition_type != CMARK_NODE_NONE && cmark_node_get_type(node) == definition_type;
}


QString literal(cmark_node* node)
{
    const char* text = cmark_node_get_literal(node);
    return text ? QString::fromUtf8(text) : QString();
}

void set_literal(cmark_node* node, const QString& text)
{
    cmark_node_set_literal(node, text.toUtf8().constData());
}

cmark_node* new_node(cmark_node_type type)
{
    return cmark_node_new_with_mem(type, cmark_get_default_mem_allocator());
}

cmark_node* new_literal(cmark_node_type type, const QString& text)
{
    cmark_node* node = new_node(type);
    set_literal(node, text);
    return node;
}

cmark_node* new_custom(cmark_node_type type, const QString& on_enter, const QString& on_exit)
{
    cmark_node* node = new_node(type);
    cmark_node_set_on_enter(node, on_enter.toUtf8().constData());
    cmark_node_set_on_exit(node, on_exit.toUtf8().constData());
    return node;
}

cmark_node* new_custom_block(const QString& on_enter, const QString& on_exit)
{
    return new_custom(CMARK_NODE_CUSTOM_BLOCK, on_enter, on_exit);
}

// A block element of inline content, written as "<tag>text</tag>" on one line: a bare block
// holding an inline wrapper, since a custom block puts line breaks inside its tags, which the
// rich-text engine would show as spaces. Returns the block; the content goes into its child.
cmark_node* new_text_block(const QString& on_enter, const QString& on_exit)
{
    cmark_node* block = new_custom_block(QString(), QString());
    cmark_node_append_child(block, new_custom(CMARK_NODE_CUSTOM_INLINE, on_enter, on_exit));
    return block;
}

cmark_node* content_of(cmark_node* text_block)
{
    return cmark_node_first_child(text_block);
}

// Every node of a type, in document order, collected before any of them changes.
std::vector<cmark_node*> nodes_of(cmark_node* root, cmark_node_type type)
{
    std::vector<cmark_node*> found;
    cmark_iter* iter = cmark_iter_new(root);
    for (cmark_event_type ev; (ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iter);
        if (ev == CMARK_EVENT_ENTER && cmark_node_get_type(node) == type)
            found.push_back(node);
    }
    cmark_iter_free(iter);
    return found;
}

// The paragraphs, headings and code blocks of a document in document order, found by walking
// the blocks only. A pass that takes one of them out of the tree clears its entry.
struct Blocks {
    std::vector<cmark_node*> paragraphs;
    std::vector<cmark_node*> headings;
    std::vector<cmark_node*> code_blocks;
    std::vector<cmark_node*> definitions;
};

void collect_blocks(cmark_node* parent, Blocks& blocks)
{
    for (cmark_node* child = cmark_node_first_child(parent); child; child = cmark_node_next(child)) {
        const cmark_node_type type = cmark_node_get_type(child);
        if (type == CMARK_NODE_PARAGRAPH)
            blocks.paragraphs.push_back(child);
        else if (type == CMARK_NODE_HEADING)
            blocks.headings.push_back(child);
        else if (type == CMARK_NODE_CODE_BLOCK)
            blocks.code_blocks.push_back(child);
        if (is_definition(child))
            blocks.definitions.push_back(child);
        if ((type & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK)
            collect_blocks(child, blocks);
    }
}

// Whether the block's first inline is a text beginning with `prefix`; read without copying.
bool starts_with_text(cmark_node* block, const char* prefix)
{
    cmark_node* first = cmark_node_first_child(block);
    if (!first || cmark_node_get_type(first) != CMARK_NODE_TEXT)
        return false;
    const char* text = cmark_node_get_literal(first);
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Whether a text node's text begins with `prefix`; read without copying.
bool starts_with_text_node(cmark_node* text_node, const char* prefix)
{
    const char* text = cmark_node_get_literal(text_node);
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The text of a block's inline content (code spans by their text, breaks as line feeds).
QString plain_text(cmark_node* node)
{
    QString text;
    for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child)) {
        switch (cmark_node_get_type(child)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
            text += literal(child);
            break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            text += QLatin1Char('\n');
            break;
        default:
            text += plain_text(child);
        }
    }
    return text;
}

// The text of a paragraph made of text and soft breaks only; nothing for any other.
std::optional<QString> bare_text(cmark_node* paragraph)
{
    for (cmark_node* child = cmark_node_first_child(paragraph); child; child = cmark_node_next(child)) {
        const cmark_node_type type = cmark_node_get_type(child);
        if (type != CMARK_NODE_TEXT && type != CMARK_NODE_SOFTBREAK)
            return std::nullopt;
    }
    return plain_text(paragraph);
}

// Gives every inline under `block` its own copy of its text. The parser leaves inline texts
// pointing into their block's buffer, so inlines that outlive their block (moved into a new
// element before the block is freed) must own their text first.
void own_texts(cmark_node* block)
{
    cmark_iter* iter = cmark_iter_new(block);
    for (cmark_event_type ev; (ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iter);
        if (ev != CMARK_EVENT_ENTER || node == block)
            continue;
        // Each getter copies a borrowed text into the node.
        const cmark_node_type type = cmark_node_get_type(node);
        if (type == CMARK_NODE_LINK || type == CMARK_NODE_IMAGE) {
            (void)cmark_node_get_url(node);
            (void)cmark_node_get_title(node);
        } else if (type == CMARK_NODE_CODE_BLOCK) {
            (void)cmark_node_get_fence_info(node);
            (void)cmark_node_get_literal(node);
        } else {
            (void)cmark_node_get_literal(node);
        }
    }
    cmark_iter_free(iter);
}

void move_children(cmark_node* from, cmark_node* to)
{
    own_texts(from);
    while (cmark_node* child = cmark_node_first_child(from))
        cmark_node_append_child(to, child);
}

void replace_node(cmark_node* old_node, cmark_node* new_node)
{
    cmark_node_insert_before(old_node, new_node);
    cmark_node_free(old_node);
}

QString attribute(const QString& name, const QString& value)
{
    return QStringLiteral(" %1=\"%2\"").arg(name, value.toHtmlEscaped());
}

// --- Nesting ---------------------------------------------------------------------------

bool is_nesting(cmark_node* node)
{
    const cmark_node_type type = cmark_node_get_type(node);
    return type == CMARK_NODE_BLOCK_QUOTE || type == CMARK_NODE_LIST || is_definition(node);
}

int nesting_above(cmark_node* node)
{
    int depth = 0;
    for (cmark_node* parent = cmark_node_parent(node); parent; parent = cmark_node_parent(parent))
        depth += is_nesting(parent) ? 1 : 0;
    return depth;
}

bool is_block(cmark_node* node)
{
    return (cmark_node_get_type(node) & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK;
}

// Quotes and lists nested deeper than the limit give their content to the level above, in
// their place: the rich-text engine takes time that grows with the square of the depth (a
// page of 10,000 nested quotes held it for half a minute), and nothing that deep can be read
// as nesting anyway. The walk goes down only through levels already within the limit, so
// counting a node's levels is bounded by it.
void flatten_deep_nesting(cmark_node* document)
{
    cmark_node* node = cmark_node_first_child(document);
    while (node) {
        if (is_nesting(node) && nesting_above(node) >= MARKDOWN_NESTING_LIMIT) {
            const bool list = cmark_node_get_type(node) == CMARK_NODE_LIST;
            cmark_node* first_lifted = nullptr;
            for (cmark_node* part = cmark_node_first_child(node); part; part = cmark_node_next(part)) {
                cmark_node* holder = list ? part : node;
                while (cmark_node* child = cmark_node_first_child(holder)) {
                    // Every block but an item fits where a quote or a list stood.
                    if (!cmark_node_insert_before(node, child)) {
                        cmark_node_free(child);
                        continue;
                    }
                    if (!first_lifted)
                        first_lifted = child;
                }
                if (!list)
                    break;
            }
            cmark_node* next = first_lifted ? first_lifted : cmark_node_next(node);
            cmark_node* parent = cmark_node_parent(node);
            cmark_node_free(node);
            if (next) {
                node = next;
                continue;
            }
            // Nothing was lifted and nothing follows: go on after the parent.
            node = parent;
        } else if (cmark_node* child = cmark_node_first_child(node); child && is_block(child)) {
            node = child;
            continue;
        }
        while (node && node != document && !cmark_node_next(node))
            node = cmark_node_parent(node);
        node = node && node != document ? cmark_node_next(node) : nullptr;
    }
}

void apply_footnotes(cmark_node* document, cmark_node* footnote_line);

// --- Markdown inside HTML blocks ---------------------------------------------------------

// Elements whose content is inline text: markdown="1" on them reads their content as a span.
bool holds_text(const QString& name)
{
    static const QSet<QString> names{
        QStringLiteral("address"), QStringLiteral("dd"), QStringLiteral("dt"), QStringLiteral("h1"),
        QStringLiteral("h2"),      QStringLiteral("h3"), QStringLiteral("h4"), QStringLiteral("h5"),
        QStringLiteral("h6"),      QStringLiteral("legend"), QStringLiteral("li"), QStringLiteral("p"),
        QStringLiteral("summary"), QStringLiteral("td"), QStringLiteral("th")};
    return names.contains(name);
}

enum class HtmlContent { Raw, Blocks, Span };

// An HTML block that opens an element with a markdown attribute, cut into its parts.
struct MarkdownElement {
    QString opening; // the opening tag without the attribute
    QString name;
    HtmlContent content = HtmlContent::Raw;
    QString inside;
    std::optional<QString> closing;
    qsizetype end = 0; // where what follows the element starts
};

bool is_tag_name_char(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char(':');
}

// Where the end tag matching an element opened before `from` starts and ends, elements of
// the same name opened inside it counted.
std::optional<std::pair<qsizetype, qsizetype>> closing_tag(const QString& html, const QString& name, qsizetype from)
{
    int open = 1;
    for (qsizetype at = html.indexOf(QLatin1Char('<'), from); at >= 0; at = html.indexOf(QLatin1Char('<'), at + 1)) {
        const bool closing = at + 1 < html.size() && html.at(at + 1) == QLatin1Char('/');
        const qsizetype name_at = at + (closing ? 2 : 1);
        if (QStringView(html).sliced(name_at).left(name.size()).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const qsizetype after = name_at + name.size();
        if (after < html.size() && is_tag_name_char(html.at(after)))
            continue;
        const qsizetype end = html_tag_end(html, after, html.size());
        if (end >= html.size())
            return std::nullopt;
        if (!closing) {
            if (html.at(end - 1) != QLatin1Char('/'))
                ++open;
        } else if (--open == 0) {
            return std::pair{at, end + 1};
        }
        at = end;
    }
    return std::nullopt;
}

// The element with a markdown attribute that opens at `at` (after white space) in `html`.
std::optional<MarkdownElement> markdown_element(const QString& html, qsizetype at)
{
    static const QRegularExpression attribute_re(
        QStringLiteral(R"re(\smarkdown\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+)))re"),
        QRegularExpression::CaseInsensitiveOption);
    while (at < html.size() && html.at(at).isSpace())
        ++at;
    if (at + 1 >= html.size() || html.at(at) != QLatin1Char('<') || !html.at(at + 1).isLetter())
        return std::nullopt;
    qsizetype name_end = at + 1;
    while (name_end < html.size() && is_tag_name_char(html.at(name_end)))
        ++name_end;
    const qsizetype end = html_tag_end(html, name_end, html.size());
    if (end >= html.size())
        return std::nullopt;
    const QString tag = html.mid(at, end - at);
    const QRegularExpressionMatch m = attribute_re.match(tag, name_end - at);
    if (!m.hasMatch())
        return std::nullopt;

    MarkdownElement element;
    element.name = html.mid(at + 1, name_end - at - 1).toLower();
    element.opening = tag.left(m.capturedStart()) + tag.mid(m.capturedEnd()) + QLatin1Char('>');
    const QString value = (m.captured(1) + m.captured(2) + m.captured(3)).toLower();
    if (value == QLatin1String("span"))
        element.content = HtmlContent::Span;
    else if (value == QLatin1String("block"))
        element.content = HtmlContent::Blocks;
    else if (value == QLatin1String("1"))
        element.content = holds_text(element.name) ? HtmlContent::Span : HtmlContent::Blocks;
    element.end = end + 1;
    if (tag.endsWith(QLatin1Char('/'))) {
        element.content = HtmlContent::Raw;
        return element;
    }
    if (const auto close = closing_tag(html, element.name, end + 1)) {
        element.inside = html.mid(end + 1, close->first - end - 1);
        element.closing = html.mid(close->first, close->second - close->first);
        element.end = close->second;
    } else {
        element.inside = html.mid(end + 1);
        element.end = html.size();
    }
    return element;
}

cmark_node* new_html_block(const QString& html)
{
    return new_literal(CMARK_NODE_HTML_BLOCK, html.endsWith(QLatin1Char('\n')) ? html : html + QLatin1Char('\n'));
}

bool is_blank(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

struct HtmlExpansion {
    const MarkdownParse& parse;
    qsizetype budget; // characters that may still be read again
};

void expand_html_blocks(cmark_node* root, int depth, HtmlExpansion& expansion);

// The blocks of a Markdown text, read on their own and expanded in turn; none when the
// expansion has read as much as it may.
cmark_node* parsed_fragment(const QString& markdown, int depth, HtmlExpansion& expansion)
{
    if (markdown.size() > expansion.budget)
        return nullptr;
    expansion.budget -= markdown.size();
    cmark_node* fragment = expansion.parse(markdown.toUtf8());
    if (!fragment)
        return nullptr;
    // Footnotes the element defines stay with it: their numbers are the fragment's own.
    apply_footnotes(fragment, nullptr);
    expand_html_blocks(fragment, depth + 1, expansion);
    return fragment;
}

void insert_blocks_before(cmark_node* node, cmark_node* fragment)
{
    while (cmark_node* child = cmark_node_first_child(fragment))
        cmark_node_insert_before(node, child);
    cmark_node_free(fragment);
}

// A span's content: the inline content of the paragraphs the text was read into; none when it
// was read into other blocks too.
bool move_span_content(cmark_node* fragment, cmark_node* to)
{
    for (cmark_node* child = cmark_node_first_child(fragment); child; child = cmark_node_next(child))
        if (cmark_node_get_type(child) != CMARK_NODE_PARAGRAPH)
            return false;
    for (cmark_node* child = cmark_node_first_child(fragment); child; child = cmark_node_next(child)) {
        if (cmark_node_first_child(to))
            cmark_node_append_child(to, new_node(CMARK_NODE_SOFTBREAK));
        move_children(child, to);
    }
    return true;
}

// Puts the blocks of one element with Markdown content before `block`; false when its content
// is not read (the expansion has read all it may).
bool expand_element(cmark_node* block, const MarkdownElement& element, int depth, HtmlExpansion& expansion)
{
    if (element.content == HtmlContent::Raw) {
        cmark_node_insert_before(block, new_html_block(element.opening + element.inside + element.closing.value_or(QString())));
        return true;
    }
    cmark_node* inside = parsed_fragment(element.inside, depth, expansion);
    if (!inside && !is_blank(element.inside))
        return false;
    if (inside && element.content == HtmlContent::Span) {
        cmark_node* span = new_text_block(element.opening, element.closing.value_or(QString()));
        if (move_span_content(inside, content_of(span))) {
            cmark_node_insert_before(block, span);
            cmark_node_free(inside);
            return true;
        }
        cmark_node_free(span);
    }
    cmark_node_insert_before(block, new_html_block(element.opening));
    if (inside)
        insert_blocks_before(block, inside);
    if (element.closing)
        cmark_node_insert_before(block, new_html_block(*element.closing));
    return true;
}

// An HTML block that starts with an element with a markdown attribute becomes that element's
// blocks; what follows it in the block is read the same way, element after element, and
// Markdown text after them is read as Markdown.
void expand_html_block(cmark_node* block, int depth, HtmlExpansion& expansion)
{
    const char* raw = cmark_node_get_literal(block);
    if (!raw || !std::strstr(raw, "markdown"))
        return;
    const QString html = QString::fromUtf8(raw);
    qsizetype at = 0;
    std::optional<MarkdownElement> element = markdown_element(html, at);
    if (!element)
        return;
    for (; element; element = markdown_element(html, at)) {
        if (!expand_element(block, *element, depth, expansion))
            break;
        at = element->end;
    }
    if (at == 0)
        return;
    const QString rest = html.mid(at).trimmed();
    if (!rest.isEmpty()) {
        cmark_node* blocks = rest.startsWith(QLatin1Char('<')) ? nullptr : parsed_fragment(rest, depth, expansion);
        if (blocks)
            insert_blocks_before(block, blocks);
        else
            cmark_node_insert_before(block, new_html_block(rest));
    }
    cmark_node_free(block);
}

void expand_html_blocks(cmark_node* root, int depth, HtmlExpansion& expansion)
{
    if (depth >= MARKDOWN_NESTING_LIMIT)
        return;
    for (cmark_node* block : nodes_of(root, CMARK_NODE_HTML_BLOCK))
        expand_html_block(block, depth, expansion);
}

// --- Abbreviations -------------------------------------------------------------------------

// A paragraph's inline content cut at its line breaks (the breaks themselves stay in `breaks`).
struct Line {
    std::vector<cmark_node*> nodes;
    cmark_node* break_before = nullptr;
};

std::vector<Line> lines_of(cmark_node* paragraph)
{
    std::vector<Line> lines(1);
    for (cmark_node* child = cmark_node_first_child(paragraph); child; child = cmark_node_next(child)) {
        const cmark_node_type type = cmark_node_get_type(child);
        if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) {
            lines.push_back({});
            lines.back().break_before = child;
        } else {
            lines.back().nodes.push_back(child);
        }
    }
    return lines;
}

// One line of a paragraph as plain text, when it is text only.
std::optional<QString> line_text(const Line& line)
{
    QString text;
    for (cmark_node* node : line.nodes) {
        if (cmark_node_get_type(node) != CMARK_NODE_TEXT)
            return std::nullopt;
        text += literal(node);
    }
    return text;
}

// "*[HTML]: Hyper Text Markup Language", a space before the colon allowed, the name holding
// any character but a backslash.
const QRegularExpression& abbreviation_definition()
{
    static const QRegularExpression definition(QStringLiteral(R"(^\s*\*\[([^\\]+?)\] ?:[ \t]*(.*)$)"));
    return definition;
}

// Takes the abbreviation definitions out of a paragraph, in order, into `titles` (an empty
// title, "" or '', removes an earlier one). A definition may stand anywhere in the paragraph,
// its title on the same line or the next; the lines around it stay paragraphs of their own.
void take_abbreviations(cmark_node* paragraph, QHash<QString, QString>& titles)
{
    std::vector<Line> lines = lines_of(paragraph);
    std::vector<bool> taken(lines.size(), false);
    bool any = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::optional<QString> text = line_text(lines[i]);
        if (!text || !text->contains(QLatin1String("*[")))
            continue;
        const QRegularExpressionMatch m = abbreviation_definition().match(*text);
        const QString name = m.hasMatch() ? m.captured(1).trimmed() : QString();
        if (name.isEmpty())
            continue;
        QString title = m.captured(2).trimmed();
        std::size_t last = i;
        if (title.isEmpty() && i + 1 < lines.size()) {
            const std::optional<QString> next = line_text(lines[i + 1]);
            if (next && !abbreviation_definition().match(*next).hasMatch()) {
                title = next->trimmed();
                last = i + 1;
            }
        }
        if (title.isEmpty())
            continue;
        if (title == QLatin1String("\"\"") || title == QLatin1String("''"))
            titles.remove(name);
        else
            titles.insert(name, title);
        for (std::size_t j = i; j <= last; ++j)
            taken[j] = true;
        any = true;
        i = last;
    }
    if (!any)
        return;
    // The lines left, each run of them a paragraph of its own, in place.
    own_texts(paragraph);
    cmark_node* part = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (taken[i]) {
            part = nullptr;
            continue;
        }
        if (!part) {
            part = new_node(CMARK_NODE_PARAGRAPH);
            cmark_node_insert_before(paragraph, part);
        } else if (lines[i].break_before) {
            cmark_node_append_child(part, lines[i].break_before);
        }
        for (cmark_node* node : lines[i].nodes)
            cmark_node_append_child(part, node);
    }
    cmark_node_free(paragraph);
}

// The texts abbreviations apply to: not an image's description, nor the text of an
// autolink (its address).
std::vector<cmark_node*> prose_texts(cmark_node* document)
{
    std::vector<cmark_node*> found;
    int skipped = 0;
    cmark_iter* iter = cmark_iter_new(document);
    for (cmark_event_type ev; (ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iter);
        const cmark_node_type type = cmark_node_get_type(node);
        bool skip = type == CMARK_NODE_IMAGE;
        if (type == CMARK_NODE_LINK) {
            const QString url = QString::fromUtf8(cmark_node_get_url(node));
            const QString text = plain_text(node);
            skip = url == text || url == QLatin1String("mailto:") + text || url == QLatin1String("http://") + text;
        }
        if (skip && ev == CMARK_EVENT_ENTER)
            ++skipped;
        else if (skip && ev == CMARK_EVENT_EXIT)
            --skipped;
        else if (ev == CMARK_EVENT_ENTER && type == CMARK_NODE_TEXT && skipped == 0)
            found.push_back(node);
    }
    cmark_iter_free(iter);
    return found;
}

void apply_abbreviations(cmark_node* document, Blocks& blocks)
{
    QHash<QString, QString> titles;
    bool defined = false;
    for (cmark_node*& paragraph : blocks.paragraphs) {
        // Definitions are text lines holding "*[": most paragraphs are passed over unread.
        bool candidate = false;
        for (cmark_node* child = cmark_node_first_child(paragraph); child && !candidate; child = cmark_node_next(child))
            candidate = cmark_node_get_type(child) == CMARK_NODE_TEXT && std::strstr(cmark_node_get_literal(child), "*[");
        if (!candidate)
            continue;
        cmark_node* before = cmark_node_previous(paragraph);
        cmark_node* parent = cmark_node_parent(paragraph);
        take_abbreviations(paragraph, titles);
        // Whether the paragraph went (it was rebuilt when it held a definition).
        cmark_node* now = before ? cmark_node_next(before) : cmark_node_first_child(parent);
        if (now != paragraph) {
            paragraph = nullptr;
            defined = true;
        }
    }
    if (!defined)
        return;
    // The paragraphs left from the definitions' lines are new blocks: the passes after this
    // one look for blocks again.
    blocks = Blocks{};
    collect_blocks(document, blocks);
    if (titles.isEmpty())
        return;

    QStringList names = titles.keys();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (QString& name : names)
        name = QRegularExpression::escape(name);
    const QRegularExpression uses(QStringLiteral("(?<![\\w])(%1)(?![\\w])").arg(names.join(QLatin1Char('|'))),
                                  QRegularExpression::UseUnicodePropertiesOption);

    for (cmark_node* text_node : prose_texts(document)) {
        const QString text = literal(text_node);
        qsizetype done = 0;
        for (auto it = uses.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedStart() > done)
                cmark_node_insert_before(text_node, new_literal(CMARK_NODE_TEXT, text.mid(done, m.capturedStart() - done)));
            cmark_node_insert_before(text_node, new_literal(CMARK_NODE_HTML_INLINE,
                                                            QStringLiteral("<abbr%1>").arg(attribute(
                                                                QStringLiteral("title"), titles.value(m.captured())))));
            cmark_node_insert_before(text_node, new_literal(CMARK_NODE_TEXT, m.captured()));
            cmark_node_insert_before(text_node, new_literal(CMARK_NODE_HTML_INLINE, QStringLiteral("</abbr>")));
            done = m.capturedEnd();
        }
        if (done == 0)
            continue;
        if (done < text.size())
            set_literal(text_node, text.mid(done));
        else
            cmark_node_free(text_node);
    }
}

// --- Attribute lists ------------------------------------------------------------------

// An element's attributes in the order they were first given; giving one again (an id, a
// class="...") replaces its value, ".name" adds a class.
struct Attributes {
    QList<std::pair<QString, QString>> items;

    void set(const QString& name, const QString& value) { set_at(name, value, false); }
    // Sets a value, putting a new attribute first.
    void set_first(const QString& name, const QString& value) { set_at(name, value, true); }
    void set_at(const QString& name, const QString& value, bool first)
    {
        for (auto& [n, v] : items)
            if (n == name) {
                v = value;
                return;
            }
        if (first)
            items.prepend({name, value});
        else
            items.append({name, value});
    }
    void add_class(const QString& name)
    {
        for (auto& [n, v] : items)
            if (n == QLatin1String("class")) {
                v = v.isEmpty() ? name : v + QLatin1Char(' ') + name;
                return;
            }
        items.append({QStringLiteral("class"), name});
    }
    QString value(const QString& name) const
    {
        for (const auto& [n, v] : items)
            if (n == name)
                return v;
        return QString();
    }
    void remove(const QString& name)
    {
        items.removeIf([&](const auto& item) { return item.first == name; });
    }
    void merge(const Attributes& other)
    {
        for (const auto& [n, v] : other.items) {
            if (n == QLatin1String("class"))
                add_class(v);
            else
                set(n, v);
        }
    }
    QString html() const
    {
        QString out;
        for (const auto& [name, value] : items)
            out += attribute(name, value);
        return out;
    }
};

constexpr qsizetype longest_attribute_list = 4096;

bool is_list_space(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Reads the attribute list "{#id .class key=value key='a value' key="{}"}" (or "{: ...}") that
// opens at `from` in `text`: the attributes and where the list ends, past its "}"; nothing
// when it is no attribute list. Values are quoted or run to the next space; a quote never
// closed runs to the brace. Plain words ("{: hidden}" for hidden="hidden") need the colon or a
// marked item beside them, so that braces in prose ("f(x) {return 1}") stay prose. Names are
// checked, and event handlers left out: the page never runs script.
std::optional<std::pair<Attributes, qsizetype>> read_attribute_list(QStringView text, qsizetype from)
{
    static const QRegularExpression valid_name(QStringLiteral(R"(^[A-Za-z_:][A-Za-z0-9_.:-]*$)"));
    // A list is read this far at most: longer ones are text, and a line of many unclosed
    // lists costs no more than this for each.
    const qsizetype n = std::min(text.size(), from + longest_attribute_list);
    qsizetype i = from + 1;
    const bool colon = i < n && text[i] == QLatin1Char(':');
    if (colon)
        ++i;
    Attributes attributes;
    bool marked = false;
    bool plain = false;
    const auto word_end = [&](qsizetype at) {
        while (at < n && !text[at].isSpace() && text[at] != QLatin1Char('}') && text[at] != QLatin1Char('='))
            ++at;
        return at;
    };
    while (true) {
        while (i < n && is_list_space(text[i]))
            ++i;
        if (i >= n || text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r'))
            return std::nullopt;
        if (text[i] == QLatin1Char('}'))
            break;
        if (text[i] == QLatin1Char('#') || text[i] == QLatin1Char('.')) {
            const qsizetype end = word_end(i + 1);
            if (end == i + 1 || (end < n && text[end] == QLatin1Char('=')))
                return std::nullopt;
            const QString word = text.sliced(i + 1, end - i - 1).toString();
            if (text[i] == QLatin1Char('#'))
                attributes.set(QStringLiteral("id"), word);
            else
                attributes.add_class(word);
            marked = true;
            i = end;
            continue;
        }
        const qsizetype name_end = word_end(i);
        const QString name = text.sliced(i, name_end - i).toString();
        if (name.isEmpty() || !valid_name.match(name).hasMatch())
            return std::nullopt;
        i = name_end;
        QString value = name;
        if (i < n && text[i] == QLatin1Char('=')) {
            ++i;
            if (i < n && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
                const QChar quote = text[i];
                qsizetype close = i + 1;
                while (close < n && text[close] != quote && text[close] != QLatin1Char('\n'))
                    ++close;
                if (close < n && text[close] == quote) {
                    value = text.sliced(i + 1, close - i - 1).toString();
                    i = close + 1;
                } else {
                    // Never closed: the value runs to the list's end.
                    qsizetype brace = i + 1;
                    while (brace < n && text[brace] != QLatin1Char('}') && text[brace] != QLatin1Char('\n'))
                        ++brace;
                    value = text.sliced(i + 1, brace - i - 1).trimmed().toString();
                    i = brace;
                }
            } else {
                qsizetype end = i;
                while (end < n && !text[end].isSpace() && text[end] != QLatin1Char('}'))
                    ++end;
                value = text.sliced(i, end - i).toString();
                i = end;
            }
            marked = true;
        } else {
            plain = true;
        }
        if (!name.startsWith(QLatin1String("on"), Qt::CaseInsensitive)) {
            if (name == QLatin1String("class"))
                attributes.remove(name);
            attributes.set(name, value);
        }
    }
    if (plain && !marked && !colon)
        return std::nullopt;
    return std::pair{attributes, i + 1};
}

// The attribute list that ends `text` (white space after it aside) and stands at the start of
// its line or after a space: the attributes and where the list starts.
std::optional<std::pair<Attributes, qsizetype>> trailing_attribute_list(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    if (end == 0 || text.at(end - 1) != QLatin1Char('}'))
        return std::nullopt;
    const qsizetype line = std::max(text.lastIndexOf(QLatin1Char('\n'), end - 1) + 1, end - longest_attribute_list);
    for (qsizetype at = text.indexOf(QLatin1Char('{'), line); at >= 0 && at < end;
         at = text.indexOf(QLatin1Char('{'), at + 1)) {
        if (at > line && !text.at(at - 1).isSpace())
            continue;
        const auto list = read_attribute_list(text, at);
        if (list && list->second == end)
            return std::pair{list->first, at};
    }
    return std::nullopt;
}

// Takes a trailing attribute list off the block's last text (with the line break before it
// when it stands on a line of its own); nothing when there is none. A paragraph that is only
// a list keeps it as its text.
std::optional<Attributes> take_attribute_list(cmark_node* block)
{
    cmark_node* last = cmark_node_last_child(block);
    if (!last || cmark_node_get_type(last) != CMARK_NODE_TEXT)
        return std::nullopt;
    // Most blocks do not end in a brace: they are passed over without a copy.
    const char* raw = cmark_node_get_literal(last);
    std::size_t end = raw ? std::strlen(raw) : 0;
    while (end > 0 && std::strchr(" \t\r\n", raw[end - 1]))
        --end;
    if (end == 0 || raw[end - 1] != '}')
        return std::nullopt;
    const QString text = literal(last);
    const auto list = trailing_attribute_list(text);
    if (!list)
        return std::nullopt;
    QString kept = text.left(list->second);
    while (!kept.isEmpty() && kept.back().isSpace())
        kept.chop(1);
    cmark_node* before = cmark_node_previous(last);
    if (kept.isEmpty() && !before && cmark_node_get_type(block) == CMARK_NODE_PARAGRAPH)
        return std::nullopt;
    if (kept.isEmpty()) {
        cmark_node_free(last);
        if (before && (cmark_node_get_type(before) == CMARK_NODE_SOFTBREAK ||
                       cmark_node_get_type(before) == CMARK_NODE_LINEBREAK))
            cmark_node_free(before);
    } else {
        set_literal(last, kept);
    }
    return list->first;
}

// Inline elements followed at once by "{...}" ("*word*{.a}", "[link](url){: .external}") take
// those attributes: each becomes our own tags around the same content.
QString escaped_text(const char* text)
{
    return QString::fromUtf8(text ? text : "").toHtmlEscaped();
}

void mark_element_attributes(cmark_node* content_holder, const Attributes& attributes);

// The inline elements followed by an attribute list, and the table cells (which may end in
// one), found in one walk.
void apply_inline_and_cell_attribute_lists(cmark_node* document)
{
    std::vector<cmark_node*> marked;
    std::vector<cmark_node*> cells;
    cmark_iter* iter = cmark_iter_new(document);
    for (cmark_event_type ev; (ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iter);
        if (ev != CMARK_EVENT_EXIT && ev != CMARK_EVENT_ENTER)
            continue;
        const cmark_node_type type = cmark_node_get_type(node);
        if (ev == CMARK_EVENT_ENTER && (type & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK &&
            type != CMARK_NODE_DOCUMENT && qstrcmp(cmark_node_get_type_string(node), "table_cell") == 0)
            cells.push_back(node);
        const bool leaf = type == CMARK_NODE_CODE;
        if (ev == CMARK_EVENT_ENTER && !leaf)
            continue;
        if (type != CMARK_NODE_EMPH && type != CMARK_NODE_STRONG && type != CMARK_NODE_CODE &&
            type != CMARK_NODE_LINK && type != CMARK_NODE_IMAGE)
            continue;
        cmark_node* next = cmark_node_next(node);
        if (next && cmark_node_get_type(next) == CMARK_NODE_TEXT && starts_with_text_node(next, "{"))
            marked.push_back(node);
    }
    cmark_iter_free(iter);

    for (cmark_node* node : marked) {
        cmark_node* next = cmark_node_next(node);
        const QString text = literal(next);
        const auto list = read_attribute_list(text, 0);
        if (!list)
            continue;
        if (list->second < text.size())
            set_literal(next, text.mid(list->second));
        else
            cmark_node_free(next);
        Attributes attributes;
        const cmark_node_type type = cmark_node_get_type(node);
        if (type == CMARK_NODE_CODE) {
            attributes.merge(list->first);
            replace_node(node, new_literal(CMARK_NODE_HTML_INLINE,
                                           QStringLiteral("<code%1>%2</code>")
                                               .arg(attributes.html(), escaped_text(cmark_node_get_literal(node)))));
            continue;
        }
        if (type == CMARK_NODE_IMAGE) {
            attributes.set(QStringLiteral("src"), QString::fromUtf8(cmark_node_get_url(node)));
            attributes.set(QStringLiteral("alt"), plain_text(node));
            if (const QString title = QString::fromUtf8(cmark_node_get_title(node)); !title.isEmpty())
                attributes.set(QStringLiteral("title"), title);
            attributes.merge(list->first);
            replace_node(node, new_literal(CMARK_NODE_HTML_INLINE, QStringLiteral("<img%1 />").arg(attributes.html())));
            continue;
        }
        QString tag;
        if (type == CMARK_NODE_LINK) {
            tag = QStringLiteral("a");
            attributes.set(QStringLiteral("href"), QString::fromUtf8(cmark_node_get_url(node)));
            if (const QString title = QString::fromUtf8(cmark_node_get_title(node)); !title.isEmpty())
                attributes.set(QStringLiteral("title"), title);
        } else {
            tag = type == CMARK_NODE_EMPH ? QStringLiteral("em") : QStringLiteral("strong");
        }
        attributes.merge(list->first);
        const QString opening = QStringLiteral("<%1%2>").arg(tag, attributes.html());
        const QString closing = QStringLiteral("</%1>").arg(tag);
        cmark_node* element = new_custom(CMARK_NODE_CUSTOM_INLINE, opening, closing);
        if (cmark_node_insert_before(node, element)) {
            move_children(node, element);
            cmark_node_free(node);
            continue;
        }
        // A table cell holds no custom inline: its tags go in as raw HTML around the children,
        // which become the cell's own.
        cmark_node_free(element);
        own_texts(node);
        cmark_node_insert_before(node, new_literal(CMARK_NODE_HTML_INLINE, opening));
        while (cmark_node* child = cmark_node_first_child(node)) {
            if (!cmark_node_insert_before(node, child))
                break;
        }
        cmark_node_insert_before(node, new_literal(CMARK_NODE_HTML_INLINE, closing));
        cmark_node_free(node);
    }
    for (cmark_node* cell : cells)
        if (const std::optional<Attributes> attributes = take_attribute_list(cell))
            mark_element_attributes(cell, *attributes);
}

// Cells and the items of tight lists are written by the parser's own renderer: their
// attributes go in as a comment at the start of their content, which with_element_attributes
// moves into the tag.
constexpr const char* element_attributes_mark = "<!--kavrel-attributes";

void mark_element_attributes(cmark_node* content_holder, const Attributes& attributes)
{
    cmark_node* mark = new_literal(CMARK_NODE_HTML_INLINE,
                                   QLatin1String(element_attributes_mark) + attributes.html() + QStringLiteral("-->"));
    if (cmark_node* first = cmark_node_first_child(content_holder))
        cmark_node_insert_before(first, mark);
    else
        cmark_node_append_child(content_holder, mark);
}

bool in_tight_list(cmark_node* paragraph)
{
    cmark_node* item = cmark_node_parent(paragraph);
    if (!item || cmark_node_get_type(item) != CMARK_NODE_ITEM || cmark_node_first_child(item) != paragraph)
        return false;
    cmark_node* list = cmark_node_parent(item);
    return list && cmark_node_get_list_tight(list);
}


// --- Definition lists ----------------------------------------------------------------------

// A definition, ":" and a space at the start of a line, is a container block of its own, read
// by the parser like a list item: the lines indented under it (up to four columns are taken)
// hold its paragraphs, lists and code blocks. It opens only after its terms: a paragraph just
// above, or a definition above that the terms already have.
// What the parser keeps on a definition, in its user data: the indentation its lines need,
// and whether the latest lines reached its paragraph lazily (without that indentation).
struct DefinitionState {
    int indent = 0;
    bool lazy = false;
    bool lazy_before = false;
};

DefinitionState state_of(cmark_node* definition)
{
    const auto bits = reinterpret_cast<std::intptr_t>(cmark_node_get_user_data(definition));
    return {static_cast<int>(bits & 0xff), (bits & 0x100) != 0, (bits & 0x200) != 0};
}

void set_state(cmark_node* definition, const DefinitionState& state)
{
    const std::intptr_t bits = state.indent | (state.lazy ? 0x100 : 0) | (state.lazy_before ? 0x200 : 0);
    cmark_node_set_user_data(definition, reinterpret_cast<void*>(bits));
}

// The paragraph "text\nlazy line" inside a definition, when a definition follows: its last
// line, which reached it lazily, is the next definition's term.
void split_lazy_term(cmark_node* definition)
{
    cmark_node* paragraph = cmark_node_last_child(definition);
    if (!paragraph || cmark_node_get_type(paragraph) != CMARK_NODE_PARAGRAPH)
        return;
    const char* content = cmark_node_get_string_content(paragraph);
    if (!content)
        return;
    std::string text(content);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const std::size_t cut = text.rfind('\n');
    if (cut == std::string::npos)
        return;
    const std::string term = text.substr(cut + 1);
    if (term.find_first_not_of(" \t\r") == std::string::npos)
        return;
    cmark_node_set_string_content(paragraph, (text.substr(0, cut + 1)).c_str());
    cmark_node* term_paragraph = new_node(CMARK_NODE_PARAGRAPH);
    cmark_node_set_string_content(term_paragraph, (term + '\n').c_str());
    cmark_node_insert_after(definition, term_paragraph);
}

cmark_node* open_definition(cmark_syntax_extension* self, int indented, cmark_parser* parser, cmark_node* parent,
                            unsigned char* input, int len)
{
    const int first = cmark_parser_get_first_nonspace(parser);
    if (indented || first + 1 >= len || input[first] != ':' || (input[first + 1] != ' ' && input[first + 1] != '\t'))
        return nullptr;
    int rest = first + 1;
    while (rest < len && (input[rest] == ' ' || input[rest] == '\t'))
        ++rest;
    if (rest >= len || input[rest] == '\n' || input[rest] == '\r')
        return nullptr;

    // The terms: the paragraph the line would continue, a paragraph just closed above, or the
    // definition above (whose lazily reached last line may be a new term).
    if (cmark_node_get_type(parent) != CMARK_NODE_PARAGRAPH) {
        cmark_node* above = cmark_node_last_child(parent);
        if (is_definition(above)) {
            if (state_of(above).lazy_before)
                split_lazy_term(above);
        } else if (!above || cmark_node_get_type(above) != CMARK_NODE_PARAGRAPH) {
            return nullptr;
        }
    }

    const int marker_indent = cmark_parser_get_indent(parser);
    cmark_node* definition = cmark_parser_add_child(parser, parent, definition_type, first + 1);
    cmark_node_set_syntax_extension(definition, self);
    // Past the colon, then past its spaces the way a list item's marker is: one to four
    // columns; more, and the text is indented code after one.
    cmark_parser_advance_offset(parser, reinterpret_cast<const char*>(input),
                                first + 1 - cmark_parser_get_offset(parser), 0);
    const int column = cmark_parser_get_column(parser);
    int spaces = 0;
    for (int i = first + 1; i < len && (input[i] == ' ' || input[i] == '\t'); ++i)
        spaces = input[i] == '\t' ? (column + spaces) / 4 * 4 + 4 - column : spaces + 1;
    const int padding = spaces <= 4 ? spaces : 1;
    cmark_parser_advance_offset(parser, reinterpret_cast<const char*>(input), padding, 1);
    set_state(definition, {marker_indent + 1 + padding, false, false});
    return definition;
}

int match_definition(cmark_syntax_extension*, cmark_parser* parser, unsigned char* input, int,
                     cmark_node* definition)
{
    DefinitionState state = state_of(definition);
    state.lazy_before = state.lazy;
    state.lazy = false;
    bool matched = true;
    const int indent = cmark_parser_get_indent(parser);
    if (cmark_parser_is_blank(parser)) {
        matched = cmark_node_first_child(definition) != nullptr;
        if (matched)
            cmark_parser_advance_offset(parser, reinterpret_cast<const char*>(input),
                                        cmark_parser_get_first_nonspace(parser) - cmark_parser_get_offset(parser), 0);
    } else if (indent >= std::min(state.indent, 4)) {
        cmark_parser_advance_offset(parser, reinterpret_cast<const char*>(input), std::min(indent, 4), 1);
    } else {
        // Not indented: the line either continues the paragraph lazily or ends the definition.
        matched = false;
        state.lazy = true;
    }
    set_state(definition, state);
    return matched ? 1 : 0;
}

int definition_can_contain(cmark_syntax_extension*, cmark_node*, cmark_node_type child)
{
    return (child & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK && child != CMARK_NODE_ITEM;
}

const char* definition_type_name(cmark_syntax_extension*, cmark_node*)
{
    return "definition";
}

bool is_definition_list(cmark_node* node)
{
    return node && cmark_node_get_type(node) == CMARK_NODE_CUSTOM_BLOCK &&
           qstrcmp(cmark_node_get_on_enter(node), "<dl>") == 0;
}

// The last source line of a block's own text: a container's trailing blank lines are not
// counted, only what its innermost last block holds.
int last_text_line(cmark_node* node)
{
    while (cmark_node* last = cmark_node_last_child(node)) {
        if (!is_block(last))
            break;
        node = last;
    }
    return cmark_node_get_end_line(node);
}

bool follows_blank_line(cmark_node* above, cmark_node* node)
{
    const int line = cmark_node_get_start_line(node);
    return above && line > 0 && cmark_node_get_start_line(above) > 0 && last_text_line(above) + 1 < line;
}

// A definition is loose, its paragraphs kept as paragraphs, when a blank line stands before it
// or between its blocks; a tight one shows its text directly.
bool is_loose(cmark_node* above, cmark_node* definition)
{
    if (follows_blank_line(above, definition))
        return true;
    for (cmark_node* child = cmark_node_first_child(definition); child; child = cmark_node_next(child))
        if (cmark_node* next = cmark_node_next(child); next && follows_blank_line(child, next))
            return true;
    return false;
}

// Turns the parser's definitions and the paragraphs of terms above them into <dl> lists with
// <dt> and <dd> (neighbouring lists join). True when there was any.
bool apply_definition_lists(const std::vector<cmark_node*>& definitions)
{
    // Read where the blank lines are before the blocks move.
    std::vector<bool> loose_ones;
    loose_ones.reserve(definitions.size());
    for (cmark_node* definition : definitions)
        loose_ones.push_back(is_loose(cmark_node_previous(definition), definition));
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        cmark_node* definition = definitions[i];
        const bool loose = loose_ones[i];
        cmark_node* above = cmark_node_previous(definition);
        cmark_node* list = nullptr;
        if (is_definition_list(above)) {
            list = above;
        } else {
            cmark_node* terms = above && cmark_node_get_type(above) == CMARK_NODE_PARAGRAPH ? above : nullptr;
            cmark_node* before_terms = terms ? cmark_node_previous(terms) : above;
            list = is_definition_list(before_terms) ? before_terms : nullptr;
            if (!list) {
                list = new_custom_block(QStringLiteral("<dl>"), QStringLiteral("</dl>"));
                cmark_node_insert_before(terms ? terms : definition, list);
            }
            if (terms) {
                own_texts(terms);
                for (Line& line : lines_of(terms)) {
                    if (line.nodes.empty())
                        continue;
                    cmark_node* term = new_text_block(QStringLiteral("<dt>"), QStringLiteral("</dt>"));
                    for (cmark_node* node : line.nodes)
                        cmark_node_append_child(content_of(term), node);
                    if (const std::optional<Attributes> attributes = take_attribute_list(content_of(term)))
                        cmark_node_set_on_enter(content_of(term),
                                                QStringLiteral("<dt%1>").arg(attributes->html()).toUtf8().constData());
                    cmark_node_append_child(list, term);
                }
                cmark_node_free(terms);
            }
        }

        own_texts(definition);
        cmark_node* first = cmark_node_first_child(definition);
        const bool only_text = first && !cmark_node_next(first) && cmark_node_get_type(first) == CMARK_NODE_PARAGRAPH;
        if (!loose && only_text) {
            cmark_node* item = new_text_block(QStringLiteral("<dd>"), QStringLiteral("</dd>"));
            move_children(first, content_of(item));
            cmark_node_append_child(list, item);
        } else {
            cmark_node* item = new_custom_block(QStringLiteral("<dd>"), QStringLiteral("</dd>"));
            cmark_node_append_child(list, item);
            while (cmark_node* child = cmark_node_first_child(definition)) {
                if (!loose && cmark_node_get_type(child) == CMARK_NODE_PARAGRAPH) {
                    cmark_node* text = new_text_block(QString(), QString());
                    move_children(child, content_of(text));
                    cmark_node_free(child);
                    child = text;
                }
                cmark_node_append_child(item, child);
            }
        }
        cmark_node_free(definition);
    }
    return !definitions.empty();
}

// --- Heading identifiers, table of contents ------------------------------------------

QString slug(const QString& text)
{
    QString out;
    bool dash = false;
    for (const QChar c : text.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_')) {
            if (dash && !out.isEmpty())
                out += QLatin1Char('-');
            dash = false;
            out += c;
        } else if (c.isSpace() || c == QLatin1Char('-')) {
            dash = true;
        }
    }
    return out.isEmpty() ? QStringLiteral("section") : out;
}

struct HeadingEntry {
    int level;
    QString id;
    QString text;
};

void apply_blocks_and_contents(Blocks& blocks)
{
    // Marker paragraphs are found first, so that the text of a heading "[TOC]" is not one.
    std::vector<cmark_node*> markers;
    for (cmark_node*& paragraph : blocks.paragraphs) {
        if (!paragraph || !starts_with_text(paragraph, "[TOC]"))
            continue;
        const std::optional<QString> text = bare_text(paragraph);
        if (text && text->trimmed() == QLatin1String("[TOC]")) {
            markers.push_back(paragraph);
            paragraph = nullptr;
        }
    }

    for (cmark_node* paragraph : blocks.paragraphs) {
        if (!paragraph)
            continue;
        const std::optional<Attributes> attributes = take_attribute_list(paragraph);
        if (!attributes)
            continue;
        if (in_tight_list(paragraph)) {
            // The item's text stands without a paragraph: the list is the item's.
            mark_element_attributes(paragraph, *attributes);
            continue;
        }
        cmark_node* block = new_text_block(QStringLiteral("<p%1>").arg(attributes->html()), QStringLiteral("</p>"));
        move_children(paragraph, content_of(block));
        replace_node(paragraph, block);
    }

    std::vector<HeadingEntry> headings;
    QSet<QString> used;
    QHash<QString, int> suffixes;
    for (cmark_node* heading : blocks.headings) {
        Attributes attributes = take_attribute_list(heading).value_or(Attributes{});
        const QString text = plain_text(heading).simplified();
        QString id = attributes.value(QStringLiteral("id"));
        if (id.isEmpty())
            id = slug(text);
        if (used.contains(id)) {
            // Counting on from the last suffix this id got keeps many equal headings linear.
            int& n = suffixes[id];
            QString numbered;
            do
                numbered = id + QLatin1Char('-') + QString::number(++n);
            while (used.contains(numbered));
            id = numbered;
        }
        used.insert(id);
        attributes.set_first(QStringLiteral("id"), id);
        const int level = cmark_node_get_heading_level(heading);
        headings.push_back({level, id, text});
        // The empty anchor gives the rich-text engine a name to scroll to.
        cmark_node* block = new_text_block(QStringLiteral("<h%1%2><a name=\"%3\"></a>")
                                               .arg(level)
                                               .arg(attributes.html(), id.toHtmlEscaped()),
                                           QStringLiteral("</h%1>").arg(level));
        move_children(heading, content_of(block));
        replace_node(heading, block);
    }

    if (markers.empty())
        return;
    QString contents = QStringLiteral("<div class=\"toc\">\n");
    if (!headings.empty()) {
        const int top = std::min_element(headings.begin(), headings.end(), [](const auto& a, const auto& b) {
                            return a.level < b.level;
                        })->level;
        int depth = 0;
        for (const HeadingEntry& h : headings) {
            const int wanted = h.level - top + 1;
            for (; depth < wanted; ++depth)
                contents += QStringLiteral("<ul>\n");
            for (; depth > wanted; --depth)
                contents += QStringLiteral("</ul>\n");
            contents += QStringLiteral("<li><a href=\"#%1\">%2</a></li>\n").arg(h.id.toHtmlEscaped(), h.text.toHtmlEscaped());
        }
        for (; depth > 0; --depth)
            contents += QStringLiteral("</ul>\n");
    }
    contents += QStringLiteral("</div>\n");
    // The contents stand at the first marker only: a copy at every marker makes a page that
    // grows with the square of the document (3,000 markers above 3,000 headings).
    replace_node(markers.front(), new_literal(CMARK_NODE_HTML_BLOCK, contents));
    for (auto later = markers.begin() + 1; later != markers.end(); ++later)
        cmark_node_free(*later);
}

// --- Footnotes -----------------------------------------------------------------------------

// The parser's footnotes, numbered in the order of their definitions, written as its own
// renderer would, with a way back to every reference and every definition listed.
// A footnote's anchor (its label as the parser writes it in an address), read from what the
// parser's renderer makes of a reference to it: the label is not to be had otherwise.
QString footnote_anchor(cmark_node* reference)
{
    char* rendered = cmark_render_html(reference, CMARK_OPT_DEFAULT, nullptr);
    const QString html = QString::fromUtf8(rendered);
    std::free(rendered);
    static const QLatin1String start("href=\"#fn-");
    const qsizetype at = html.indexOf(start);
    const qsizetype end = at < 0 ? -1 : html.indexOf(QLatin1Char('"'), at + start.size());
    return end < 0 ? QString() : html.mid(at + start.size(), end - at - start.size());
}

void apply_footnotes(cmark_node* document, cmark_node* footnote_line)
{
    std::vector<cmark_node*> notes;
    for (cmark_node* child = cmark_node_first_child(document); child; child = cmark_node_next(child))
        if (cmark_node_get_type(child) == CMARK_NODE_FOOTNOTE_DEFINITION)
            notes.push_back(child);
    // A note's number is its place among the notes, which is how the parser numbered them; the
    // line of references before the text (when there is one) numbered them in the order of
    // their definitions.
    std::vector<QString> anchors(notes.size());
    std::vector<int> references(notes.size(), 0);
    const auto number_of = [&](cmark_node* reference) {
        const int number = QString::fromUtf8(cmark_node_get_literal(reference)).toInt();
        if (number < 1 || number > static_cast<int>(notes.size()))
            return 0;
        QString& anchor = anchors[static_cast<std::size_t>(number - 1)];
        if (anchor.isEmpty())
            anchor = footnote_anchor(reference);
        return number;
    };
    if (footnote_line) {
        for (cmark_node* child = cmark_node_first_child(footnote_line); child; child = cmark_node_next(child))
            if (cmark_node_get_type(child) == CMARK_NODE_FOOTNOTE_REFERENCE)
                number_of(child);
        cmark_node_free(footnote_line);
    }
    if (notes.empty())
        return;
    for (cmark_node* reference : nodes_of(document, CMARK_NODE_FOOTNOTE_REFERENCE)) {
        const int number = number_of(reference);
        if (number == 0) {
            cmark_node_free(reference);
            continue;
        }
        const QString& anchor = anchors[static_cast<std::size_t>(number - 1)];
        const int nth = ++references[static_cast<std::size_t>(number - 1)];
        const QString id = nth > 1 ? QStringLiteral("%1-%2").arg(anchor).arg(nth) : anchor;
        replace_node(reference, new_literal(CMARK_NODE_HTML_INLINE,
                                            QStringLiteral("<sup class=\"footnote-ref\"><a href=\"#fn-%1\" "
                                                           "id=\"fnref-%2\" data-footnote-ref>%3</a></sup>")
                                                .arg(anchor, id)
                                                .arg(number)));
    }
    cmark_node* section = new_custom_block(QStringLiteral("<section class=\"footnotes\" data-footnotes>\n<ol>"),
                                           QStringLiteral("</ol>\n</section>"));
    cmark_node_append_child(document, section);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const QString& anchor = anchors[i];
        cmark_node* item = new_custom_block(QStringLiteral("<li id=\"fn-%1\">").arg(anchor), QStringLiteral("</li>"));
        QString back;
        for (int nth = 1; nth <= references[i]; ++nth) {
            const QString id = nth > 1 ? QStringLiteral("%1-%2").arg(anchor).arg(nth) : anchor;
            back += QStringLiteral("%1<a href=\"#fnref-%2\" class=\"footnote-backref\" data-footnote-backref "
                                   "aria-label=\"Back to footnote %3\">\u21a9%4</a>")
                        .arg(nth > 1 ? QStringLiteral(" ") : QString(), id)
                        .arg(i + 1)
                        .arg(nth > 1 ? QStringLiteral("<sup class=\"footnote-ref\">%1</sup>").arg(nth) : QString());
        }
        move_children(notes[i], item);
        if (!back.isEmpty()) {
            cmark_node* last = cmark_node_last_child(item);
            if (last && cmark_node_get_type(last) == CMARK_NODE_PARAGRAPH) {
                cmark_node_append_child(last, new_literal(CMARK_NODE_TEXT, QStringLiteral(" ")));
                cmark_node_append_child(last, new_literal(CMARK_NODE_HTML_INLINE, back));
            } else {
                cmark_node* paragraph = new_text_block(QStringLiteral("<p>"), QStringLiteral("</p>"));
                cmark_node_append_child(content_of(paragraph), new_literal(CMARK_NODE_HTML_INLINE, back));
                cmark_node_append_child(item, paragraph);
            }
        }
        cmark_node_append_child(section, item);
        cmark_node_free(notes[i]);
    }
}

// --- Code highlighting ---------------------------------------------------------------------

// A fence's info: its language, and the attribute list that may follow it or stand alone
// ("```python {#id}", "``` { .python #id }", whose first class names the language).
struct FenceInfo {
    QString language;
    std::optional<Attributes> attributes;
};

FenceInfo fence_info(const QString& info)
{
    FenceInfo fence;
    const QString trimmed = info.trimmed();
    const qsizetype brace = trimmed.indexOf(QLatin1Char('{'));
    if (brace >= 0 && trimmed.endsWith(QLatin1Char('}'))) {
        if (const auto list = read_attribute_list(trimmed, brace); list && list->second == trimmed.size()) {
            fence.attributes = list->first;
            fence.language = trimmed.left(brace).trimmed().section(QLatin1Char(' '), 0, 0);
            if (fence.language.isEmpty()) {
                QStringList classes = fence.attributes->value(QStringLiteral("class")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (!classes.isEmpty()) {
                    fence.language = classes.takeFirst();
                    fence.attributes->remove(QStringLiteral("class"));
                    if (!classes.isEmpty())
                        fence.attributes->add_class(classes.join(QLatin1Char(' ')));
                }
            }
            return fence;
        }
    }
    fence.language = trimmed.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    return fence;
}

void apply_code_highlighting(const Blocks& blocks)
{
    for (cmark_node* block : blocks.code_blocks) {
        const char* info = cmark_node_get_fence_info(block);
        if (!info || !*info)
            continue;
        const FenceInfo fence = fence_info(QString::fromUtf8(info));
        const QString code_text = literal(block);
        if (const std::optional<QString> code = highlight_code(fence.language, code_text)) {
            Attributes attributes;
            attributes.add_class(QLatin1String(code_block_class));
            if (fence.attributes)
                attributes.merge(*fence.attributes);
            replace_node(block, new_literal(CMARK_NODE_HTML_BLOCK,
                                            QStringLiteral("<div%1><pre>%2</pre></div>\n").arg(attributes.html(), *code)));
        } else if (fence.attributes) {
            const QString language =
                fence.language.isEmpty() ? QString() : attribute(QStringLiteral("class"), QStringLiteral("language-") + fence.language);
            replace_node(block, new_literal(CMARK_NODE_HTML_BLOCK, QStringLiteral("<pre%1><code%2>%3</code></pre>\n")
                                                                       .arg(fence.attributes->html(), language,
                                                                            code_text.toHtmlEscaped())));
        }
    }
}

} // namespace

cmark_syntax_extension* highlight_syntax_extension()
{
    static cmark_syntax_extension* const extension = [] {
        cmark_syntax_extension* ext = cmark_syntax_extension_new("kavrel_highlight");
        cmark_syntax_extension_set_match_inline_func(ext, match_highlight);
        cmark_syntax_extension_set_inline_from_delim_func(ext, insert_highlight);
        cmark_mem* mem = cmark_get_default_mem_allocator();
        cmark_llist* special = cmark_llist_append(mem, nullptr, reinterpret_cast<void*>(static_cast<std::intptr_t>('=')));
        cmark_syntax_extension_set_special_inline_chars(ext, special);
        cmark_syntax_extension_set_emphasis(ext, 1);
        return ext;
    }();
    return extension;
}

QString with_element_attributes(const QString& html)
{
    static const QLatin1String mark(element_attributes_mark);
    qsizetype at = html.indexOf(mark);
    if (at < 0)
        return html;
    QString out;
    qsizetype copied = 0;
    for (; at >= 0; at = html.indexOf(mark, at + 1)) {
        // The mark stands right after the tag it belongs to.
        const qsizetype tag_end = at - 1;
        if (tag_end < 0 || html.at(tag_end) != QLatin1Char('>'))
            continue;
        const qsizetype mark_end = html.indexOf(QLatin1String("-->"), at);
        if (mark_end < 0)
            break;
        out.append(QStringView(html).sliced(copied, tag_end - copied));
        out.append(QStringView(html).sliced(at + mark.size(), mark_end - at - mark.size()));
        out.append(QLatin1Char('>'));
        copied = mark_end + 3;
        at = copied - 1;
    }
    out.append(QStringView(html).sliced(copied));
    return out;
}

void take_borrowed_texts(cmark_node* document)
{
    own_texts(document);
}

void expand_markdown_in_html(cmark_node* document, const MarkdownParse& parse, qsizetype budget)
{
    HtmlExpansion expansion{parse, budget};
    expand_html_blocks(document, 0, expansion);
}

cmark_syntax_extension* definition_syntax_extension()
{
    static cmark_syntax_extension* const extension = [] {
        cmark_syntax_extension* ext = cmark_syntax_extension_new("kavrel_definition");
        definition_type = cmark_syntax_extension_add_node(0);
        cmark_syntax_extension_set_open_block_func(ext, open_definition);
        cmark_syntax_extension_set_match_block_func(ext, match_definition);
        cmark_syntax_extension_set_can_contain_func(ext, definition_can_contain);
        cmark_syntax_extension_set_get_type_string_func(ext, definition_type_name);
        return ext;
    }();
    return extension;
}

void apply_markdown_passes(cmark_node* document, cmark_node* footnote_line)
{
    // First, before any pass collects blocks: it takes the line of references out.
    apply_footnotes(document, footnote_line);
    flatten_deep_nesting(document);
    // The passes read whole texts; the parser leaves them cut at every special character.
    cmark_consolidate_text_nodes(document);
    Blocks blocks;
    collect_blocks(document, blocks);
    apply_abbreviations(document, blocks);
    if (apply_definition_lists(blocks.definitions)) {
        // Terms and definitions became new blocks: look again.
        blocks = Blocks{};
        collect_blocks(document, blocks);
    }
    apply_inline_and_cell_attribute_lists(document);
    apply_blocks_and_contents(blocks);
    apply_code_highlighting(blocks);
}

} // namespace kavrel
