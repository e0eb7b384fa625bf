// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What our converter adds to cmark-gfm. Only the converter includes this (and only in a build
// with cmark-gfm).
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <QByteArray>

#include <functional>

namespace kavrel {

// The inline syntax "==text==", a delimiter run like strikethrough's, rendered as <mark>.
cmark_syntax_extension* highlight_syntax_extension();

// Definitions, the block syntax ":" and a space at the start of a line under its terms (a
// paragraph, each of whose lines is one term). A definition holds the blocks indented under it,
// like a list item; the definition-list pass below makes <dl> of it.
cmark_syntax_extension* definition_syntax_extension();

// The rendered page with the attributes that the passes left in a mark at the start of a cell
// or a list item moved into the cell's or the item's tag.
QString with_element_attributes(const QString& html);

// Gives every node of a parsed document its own copy of the texts it borrows from its parser
// (the addresses of reference links): needed before that parser is freed.
void take_borrowed_texts(cmark_node* document);

// Reads a Markdown text (UTF-8) into a new document the caller owns, which no longer needs
// its parser; null on failure.
using MarkdownParse = std::function<cmark_node*(const QByteArray&)>;

// Markdown inside HTML blocks: an HTML block that opens an element with markdown="1",
// markdown="block" or markdown="span" has the element's content read as Markdown with `parse`
// (blocks, or inline text for "span" and for elements of text such as <p>, <h1>, <li>, <td>),
// nested elements in turn; the attribute is dropped. markdown="0" keeps the content raw.
// At most `budget` characters are read again in all, and nesting stops at
// MARKDOWN_NESTING_LIMIT levels: what lies beyond stays raw HTML.
void expand_markdown_in_html(cmark_node* document, const MarkdownParse& parse, qsizetype budget);

// The passes over a parsed document, in this order:
// - nesting: quotes and lists deeper than MARKDOWN_NESTING_LIMIT give their content to the
//   deepest level kept;
// - abbreviations: paragraphs of "*[HTML]: Hyper Text Markup Language" lines are taken out,
//   and every whole-word use of an abbreviation in the text becomes <abbr title="...">;
// - definition lists: the definitions with the paragraphs of terms above them become <dl> with
//   <dt> and <dd> (neighbouring lists join); a definition after a blank line, or with blank
//   lines between its blocks, keeps its paragraphs, a tight one shows its text directly;
// - attribute lists, "{#id .class key=value key='quoted value'}" (or "{: ...}"): at the end of
//   a heading, a paragraph (on its last line or a line of its own), a table cell or the text of
//   a tight list item, that element carries them; right after emphasis, strong text, code, a
//   link or an image, that element does. A repeated id or class="..." replaces the earlier one;
//   ".name" adds a class;
// - heading identifiers: every heading gets an id from its text ("Getting started" →
//   "getting-started"), made unique with "-1", "-2", ...; "{#id}" overrides;
// - table of contents: the first paragraph holding only "[TOC]" becomes the nested list of
//   links to the headings; later ones are dropped;
// - footnotes: numbered in the order of their definitions, every definition listed with a
//   way back to each of its references;
// - code highlighting: a fenced block in a known language becomes
//   <div class="codehilite"><pre>...</pre></div> with token spans.
// `footnote_line` is the paragraph of references to every footnote, in the order of their
// definitions, read before the document's text so that the parser numbers and keeps them so;
// the footnote pass takes it out. Null when there is none.
void apply_markdown_passes(cmark_node* document, cmark_node* footnote_line);

} // namespace kavrel
