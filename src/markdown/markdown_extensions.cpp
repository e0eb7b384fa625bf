// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/markdown_extensions.h"

#include "markdown/code_highlight.h"
#include "markdown/markdown_convert.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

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
        else if ((type & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK)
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
    return type == CMARK_NODE_BLOCK_QUOTE || type == CMARK_NODE_LIST;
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

// --- Abbreviations -------------------------------------------------------------------------

void apply_abbreviations(cmark_node* document, Blocks& blocks)
{
    static const QRegularExpression definition(QStringLiteral(R"(^\*\[([^\]\n]+)\]:[ \t]*(.*)$)"));
    QHash<QString, QString> titles;
    for (cmark_node*& paragraph : blocks.paragraphs) {
        if (!starts_with_text(paragraph, "*["))
            continue;
        const std::optional<QString> text = bare_text(paragraph);
        if (!text)
            continue;
        QHash<QString, QString> found;
        bool all = true;
        for (const QString& line : text->split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = definition.match(line);
            if (!m.hasMatch() || m.captured(1).trimmed().isEmpty()) {
                all = false;
                break;
            }
            found.insert(m.captured(1).trimmed(), m.captured(2).trimmed());
        }
        if (!all)
            continue;
        titles.insert(found);
        cmark_node_free(paragraph);
        paragraph = nullptr;
    }
    if (titles.isEmpty())
        return;

    QStringList names = titles.keys();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (QString& name : names)
        name = QRegularExpression::escape(name);
    const QRegularExpression uses(QStringLiteral("(?<![\\w])(%1)(?![\\w])").arg(names.join(QLatin1Char('|'))),
                                  QRegularExpression::UseUnicodePropertiesOption);

    for (cmark_node* text_node : nodes_of(document, CMARK_NODE_TEXT)) {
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

// --- Definition lists ----------------------------------------------------------------------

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

bool starts_definition(const Line& line)
{
    if (line.nodes.empty() || cmark_node_get_type(line.nodes.front()) != CMARK_NODE_TEXT)
        return false;
    const char* text = cmark_node_get_literal(line.nodes.front());
    return text && text[0] == ':' && (text[1] == ' ' || text[1] == '\t');
}

bool is_definition_list(cmark_node* node)
{
    return cmark_node_get_type(node) == CMARK_NODE_CUSTOM_BLOCK &&
           qstrcmp(cmark_node_get_on_enter(node), "<dl>") == 0;
}

void apply_definition_lists(Blocks& blocks)
{
    for (cmark_node*& paragraph : blocks.paragraphs) {
        if (!paragraph)
            continue;
        std::vector<Line> lines = lines_of(paragraph);
        const auto first_definition = std::find_if(lines.begin(), lines.end(), starts_definition);
        if (first_definition == lines.begin() || first_definition == lines.end())
            continue;
        if (std::any_of(lines.begin(), first_definition, [](const Line& l) { return l.nodes.empty(); }))
            continue;

        own_texts(paragraph);
        cmark_node* previous = cmark_node_previous(paragraph);
        const bool join = previous && is_definition_list(previous);
        cmark_node* list = join ? previous : new_custom_block(QStringLiteral("<dl>"), QStringLiteral("</dl>"));
        cmark_node* item = nullptr;
        for (auto line = lines.begin(); line != lines.end(); ++line) {
            // Every line before the first definition is a term; later, a line is a term when
            // a definition follows it, else it continues the definition above.
            const bool term = line < first_definition ||
                              (!starts_definition(*line) && line + 1 != lines.end() && starts_definition(*(line + 1)));
            if (term || starts_definition(*line)) {
                cmark_node* block = term ? new_text_block(QStringLiteral("<dt>"), QStringLiteral("</dt>"))
                                         : new_text_block(QStringLiteral("<dd>"), QStringLiteral("</dd>"));
                cmark_node_append_child(list, block);
                item = content_of(block);
                if (!term) {
                    cmark_node* marker = line->nodes.front();
                    const QString rest = literal(marker).mid(2).trimmed();
                    if (rest.isEmpty() && line->nodes.size() > 1) {
                        cmark_node_free(marker);
                        line->nodes.erase(line->nodes.begin());
                    } else {
                        set_literal(marker, rest);
                    }
                }
            } else if (line->break_before) {
                // A continuation line of the definition above.
                cmark_node_append_child(item, line->break_before);
            }
            for (cmark_node* node : line->nodes)
                cmark_node_append_child(item, node);
        }
        if (join)
            cmark_node_free(paragraph);
        else
            replace_node(paragraph, list);
        paragraph = nullptr;
    }
}

// --- Attribute lists, heading identifiers, table of contents ----------------------------

struct Attributes {
    QString id;
    QStringList classes;
    QList<std::pair<QString, QString>> others;

    QString html() const
    {
        QString out;
        if (!id.isEmpty())
            out += attribute(QStringLiteral("id"), id);
        if (!classes.isEmpty())
            out += attribute(QStringLiteral("class"), classes.join(QLatin1Char(' ')));
        for (const auto& [name, value] : others)
            out += attribute(name, value);
        return out;
    }
};

// Takes a trailing "{#id .class key=value}" off the block's last text; nothing when there is none.
std::optional<Attributes> take_attribute_list(cmark_node* block)
{
    static const QRegularExpression list(QStringLiteral(R"(\s*\{:?\s*([^{}\n]*?)\s*\}\s*$)"));
    static const QRegularExpression token(
        QStringLiteral(R"re(\G\s*(?:#([\w-]+)|\.([\w-]+)|([A-Za-z_][\w.:-]*)=(?:"([^"]*)"|'([^']*)'|([^\s"'{}]+))))re"),
        QRegularExpression::UseUnicodePropertiesOption);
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
    const QRegularExpressionMatch m = list.match(text);
    if (!m.hasMatch() || m.captured(1).isEmpty())
        return std::nullopt;
    const QString inside = m.captured(1);
    Attributes attributes;
    qsizetype at = 0;
    while (at < inside.size()) {
        const QRegularExpressionMatch t = token.match(inside, at);
        if (!t.hasMatch() || t.capturedLength() == 0)
            return std::nullopt;
        if (t.hasCaptured(1))
            attributes.id = t.captured(1);
        else if (t.hasCaptured(2))
            attributes.classes << t.captured(2);
        else if (!t.captured(3).startsWith(QLatin1String("on"), Qt::CaseInsensitive))
            // Event handlers are left out: the page never runs script.
            attributes.others.append({t.captured(3), t.captured(4) + t.captured(5) + t.captured(6)});
        at = t.capturedEnd();
    }
    const QString kept = text.left(m.capturedStart());
    if (kept.isEmpty() && cmark_node_previous(last) == nullptr && cmark_node_get_type(block) == CMARK_NODE_PARAGRAPH)
        return std::nullopt;
    if (kept.isEmpty())
        cmark_node_free(last);
    else
        set_literal(last, kept);
    return attributes;
}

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
        QString id = attributes.id.isEmpty() ? slug(text) : attributes.id;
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
        attributes.id = id;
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

// --- Code highlighting ---------------------------------------------------------------------

void apply_code_highlighting(const Blocks& blocks)
{
    for (cmark_node* block : blocks.code_blocks) {
        const char* info = cmark_node_get_fence_info(block);
        if (!info || !*info)
            continue;
        const QString language = QString::fromUtf8(info).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        const std::optional<QString> code = highlight_code(language, literal(block));
        if (!code)
            continue;
        replace_node(block, new_literal(CMARK_NODE_HTML_BLOCK,
                                        QStringLiteral("<div class=\"%1\"><pre>%2</pre></div>\n")
                                            .arg(QLatin1String(code_block_class), *code)));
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

void apply_markdown_passes(cmark_node* document)
{
    flatten_deep_nesting(document);
    // The passes read whole texts; the parser leaves them cut at every special character.
    cmark_consolidate_text_nodes(document);
    Blocks blocks;
    collect_blocks(document, blocks);
    apply_abbreviations(document, blocks);
    apply_definition_lists(blocks);
    apply_blocks_and_contents(blocks);
    apply_code_highlighting(blocks);
}

} // namespace kavrel
