// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/markdown_convert.h"

#ifdef KAVREL_HAVE_CMARK_GFM
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <memory>
#endif

namespace kavrel {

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

} // namespace

std::optional<QString> markdown_to_html(const QString& markdown)
{
    static const bool registered = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    (void)registered;

    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(parse_options));
    for (const char* name : {"table", "strikethrough", "autolink", "tagfilter"})
        attach(parser.get(), name);
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(parser.get(), utf8.constData(), static_cast<size_t>(utf8.size()));
    std::unique_ptr<cmark_node, NodeDeleter> document(cmark_parser_finish(parser.get()));
    if (!document)
        return QString();
    char* html = cmark_render_html(document.get(), render_options, cmark_parser_get_syntax_extensions(parser.get()));
    QString out = QString::fromUtf8(html);
    std::free(html);
    return out;
}

#else

std::optional<QString> markdown_to_html(const QString&)
{
    return std::nullopt;
}

#endif

} // namespace kavrel
