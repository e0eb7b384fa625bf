// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/code_highlight.h"

#include <QCache>
#include <QHash>
#include <QMutex>
#include <QStringList>

#ifdef KAVREL_HAVE_SOURCE_HIGHLIGHT
#include <boost/make_shared.hpp>
#include <srchilite/formatter.h>
#include <srchilite/formattermanager.h>
#include <srchilite/langdefmanager.h>
#include <srchilite/langmap.h>
#include <srchilite/regexrulefactory.h>
#include <srchilite/settings.h>
#include <srchilite/sourcehighlighter.h>

#include <map>
#include <memory>
#include <string>
#endif

namespace kavrel {

namespace {

#ifdef KAVREL_HAVE_SOURCE_HIGHLIGHT

// A token kind, as the language definitions name it, paired with the CSS declarations for its
// text.
struct TokenColour {
    const char* kind;
    const char* declarations;
};

// Our own tables for the token kinds the language definitions name.
constexpr TokenColour monokai[] = {
    {"keyword", "color: #66d9ef"},   {"type", "color: #66d9ef"},      {"usertype", "color: #a6e22e"},
    {"classname", "color: #a6e22e"}, {"function", "color: #a6e22e"},  {"string", "color: #e6db74"},
    {"regexp", "color: #e6db74"},    {"specialchar", "color: #ae81ff"}, {"number", "color: #ae81ff"},
    {"comment", "color: #75715e"},   {"preproc", "color: #f92672"},   {"symbol", "color: #f92672"},
    {"variable", "color: #f8f8f2"},  {"label", "color: #e6db74"},     {"property", "color: #a6e22e"},
    {"value", "color: #e6db74"},     {"selector", "color: #f92672"},  {"todo", "color: #e6db74; font-weight: bold"},
    {"url", "color: #66d9ef"},       {"attribute", "color: #a6e22e"},
};
// Both tables list the same kinds. Only monokai's list registers formatters, so the class names
// written do not depend on the style; the style matters only in the CSS rules and the direct tags.
constexpr TokenColour default_style[] = {
    {"keyword", "color: #008000; font-weight: bold"}, {"type", "color: #b00040"},
    {"usertype", "color: #0000ff"},                  {"classname", "color: #0000ff; font-weight: bold"},
    {"function", "color: #0000ff"},                  {"string", "color: #ba2121"},
    {"regexp", "color: #bb6688"},                    {"specialchar", "color: #bb6622; font-weight: bold"},
    {"number", "color: #666666"},                    {"comment", "color: #3d7b7b; font-style: italic"},
    {"preproc", "color: #9c6500"},                   {"symbol", "color: #666666"},
    {"variable", "color: #19177c"},                  {"label", "color: #a0a000"},
    {"property", "color: #687822"},                  {"value", "color: #ba2121"},
    {"selector", "color: #008000; font-weight: bold"}, {"todo", "font-weight: bold"},
    {"url", "color: #1a73e8"},                       {"attribute", "color: #687822"},
};

// The four characters that could end text or a double-quoted attribute are escaped, and every
// other byte, including a single quote, is copied as is.
void append_escaped(std::string& out, const std::string& text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

// Writes each token the highlighter hands over as a span of its kind's class.
class SpanFormatter : public srchilite::Formatter {
public:
    // _out refers to the buffer the Highlighter owns; each formatter must not outlive it.
    SpanFormatter(std::string& out, std::string kind) : _out(out), _kind(std::move(kind)) {}
    void format(const std::string& s, const srchilite::FormatterParams*) override
    {
        // When _kind is empty this is the default formatter, for text of no named kind, written
        // escaped without a span.
        if (s.empty())
            return;
        if (_kind.empty()) {
            append_escaped(_out, s);
            return;
        }
        _out += "<span class=\"" + _kind + "\">";
        append_escaped(_out, s);
        _out += "</span>";
    }

private:
    std::string& _out;
    std::string _kind;
};

// Fence names the language map misses.
const std::map<std::string, std::string>& language_aliases()
{
    // These names go straight to a definition file and are checked before lang.map, so they take
    // precedence over it.
    static const std::map<std::string, std::string> aliases{
        {"c++", "cpp.lang"},         {"hpp", "cpp.lang"},      {"ts", "javascript.lang"},
        {"typescript", "javascript.lang"}, {"jsx", "javascript.lang"}, {"tsx", "javascript.lang"},
        {"yaml", "conf.lang"},       {"yml", "conf.lang"},     {"toml", "conf.lang"},
        {"ini", "conf.lang"},        {"shell", "sh.lang"},     {"console", "sh.lang"},
        {"golang", "go.lang"},       {"rust", "rust.lang"},    {"markdown", "nohilite.lang"},
        {"cs", "csharp.lang"},       {"kotlin", "java.lang"},  {"py3", "python.lang"},
    };
    return aliases;
}

class Highlighter {
public:
    // Members are built in declaration order: _data_dir before _languages, which reads lang.map
    // from it, and _rules before _definitions, which takes its address. A failure throws, and
    // highlight_code catches it.
    Highlighter()
        : _data_dir(srchilite::Settings::retrieveDataDir()), _languages(_data_dir, "lang.map"),
          _definitions(&_rules), _formatters(boost::make_shared<SpanFormatter>(_out, std::string()))
    {
        // One formatter per kind, each writing a span whose class is the kind's name into the
        // shared buffer.
        for (const TokenColour& colour : monokai)
            _formatters.addFormatter(colour.kind, boost::make_shared<SpanFormatter>(_out, colour.kind));
    }

    std::optional<QString> highlight(const QString& language, const QString& code)
    {
        // The fence name is trimmed and lower-cased before lookup, so " C++ " is found as "c++"
        // and maps to cpp.lang.
        const std::string file = definition_file(language.trimmed().toLower().toStdString());
        if (file.empty())
            return std::nullopt;
        try {
            srchilite::SourceHighlighter highlighter(_definitions.getHighlightState(_data_dir, file));
            highlighter.setFormatterManager(&_formatters);
            // The formatters append to _out, so it is emptied before each block; the mutex in
            // highlight_code keeps one block at a time in it.
            _out.clear();
            const std::string text = code.toStdString();
            std::size_t start = 0;
            // Each line is highlighted on its own and followed by '\n'. The highlighter keeps its
            // state across lines, so a multi-line comment stays coloured. For example, "a\nb"
            // gives "a\nb\n", "a\n" gives "a\n", and empty code gives empty text rather than none.
            while (start < text.size()) {
                std::size_t end = text.find('\n', start);
                if (end == std::string::npos)
                    end = text.size();
                highlighter.highlightParagraph(text.substr(start, end - start));
                _out += '\n';
                start = end + 1;
            }
            return QString::fromStdString(_out);
        } catch (...) {
            // A definition that does not load, or a pattern that gives up on this text: the
            // block is shown plain.
            return std::nullopt;
        }
    }

private:
    // An empty result means no definition is known and the block is shown plain. An exception from
    // the map lookup counts the same as an unknown name.
    std::string definition_file(const std::string& language)
    {
        if (language.empty())
            return {};
        const auto alias = language_aliases().find(language);
        if (alias != language_aliases().end())
            return alias->second;
        try {
            return _languages.getMappedFileName(language);
        } catch (...) {
            return {};
        }
    }

    // The one buffer that every SpanFormatter writes into.
    std::string _out;
    std::string _data_dir;
    srchilite::LangMap _languages;
    srchilite::RegexRuleFactory _rules;
    srchilite::LangDefManager _definitions;
    srchilite::FormatterManager _formatters;
};

// The highlighter's state is shared by the whole process, and the library keeps state of its
// own while it reads a language's definition: one caller at a time.
QMutex highlight_mutex;

// The cost unit is bytes, as highlight_code computes them. The cache is a function-local static,
// and callers hold highlight_mutex while they use it.
QCache<QString, std::optional<QString>>& highlight_cache()
{
    static QCache<QString, std::optional<QString>> cache(CODE_HIGHLIGHT_CACHE_BYTES);
    return cache;
}

#endif

} // namespace

qsizetype code_highlight_cache_bytes()
{
#ifdef KAVREL_HAVE_SOURCE_HIGHLIGHT
    // QCache is not thread-safe, so even reading its total takes the same mutex as highlight_code.
    const QMutexLocker lock(&highlight_mutex);
    return highlight_cache().totalCost();
#else
    // Without the library nothing is ever cached.
    return 0;
#endif
}

std::optional<QString> highlight_code(const QString& language, const QString& code)
{
#ifdef KAVREL_HAVE_SOURCE_HIGHLIGHT
    // Built once: loading the language map reads the data folder.
    static const std::unique_ptr<Highlighter> highlighter = []() -> std::unique_ptr<Highlighter> {
        try {
            return std::make_unique<Highlighter>();
        } catch (...) {
            return nullptr;
        }
    }();
    // A failed construction is kept as null, so later calls return none at once instead of
    // retrying.
    if (!highlighter)
        return std::nullopt;
    // The preview renders the whole document after every pause in typing, and most code blocks
    // are the same each time: their highlighting is kept, the least recently used going first
    // once the texts kept pass CODE_HIGHLIGHT_CACHE_BYTES (a block edited key by key makes a new
    // entry at each rendering, each as large as the block).
    const QMutexLocker lock(&highlight_mutex);
    // The language is used untrimmed, so "cpp" and " cpp" are separate entries.
    const QString key = language + QLatin1Char('\n') + code;
    // Results of none are cached too, so a language with no definition is not looked up again for
    // the same text.
    if (const std::optional<QString>* kept = highlight_cache().object(key))
        return *kept;
    auto html = std::make_unique<std::optional<QString>>(highlighter->highlight(language, code));
    // QString sizes count UTF-16 units, so the cost is twice their sum. For example, a
    // 10-character key and 40 characters of HTML cost (10 + 40) * 2 = 100.
    const qsizetype bytes = (key.size() + (*html ? (*html)->size() : 0)) * qsizetype(sizeof(QChar));
    // The pointer is taken before release, since insert takes ownership of the object.
    const std::optional<QString>* kept = html.get();
    // An entry larger than the whole cache is not kept: QCache deletes it at once.
    if (bytes > highlight_cache().maxCost())
        return *html;
    // Inserting may evict the least recently used entries, but never the new one, because its cost
    // fits. The copy returned below is made while the lock is still held.
    highlight_cache().insert(key, html.release(), bytes);
    return *kept;
#else
    Q_UNUSED(language);
    Q_UNUSED(code);
    // Without the library every block is shown plain.
    return std::nullopt;
#endif
}

// Each highlighter span inside a code block is turned into font, b and i tags taken from the
// style's table. Text between replacements is copied through unchanged.
QString with_direct_token_formats(const QString& html, CodeStyle style)
{
#ifdef KAVREL_HAVE_SOURCE_HIGHLIGHT
    struct Tags {
        QString open;
        QString close;
    };
    // For example, "color: #008000; font-weight: bold" opens with <font color="#008000"><b> and
    // closes with </b></font>, because close tags are prepended to mirror the nesting. Any other
    // declaration is ignored.
    static const auto tags_of = [](const auto& table) {
        QHash<QString, Tags> tags;
        for (const TokenColour& colour : table) {
            Tags t;
            for (const QString& declaration : QString::fromLatin1(colour.declarations).split(QLatin1Char(';'))) {
                const QString name = declaration.section(QLatin1Char(':'), 0, 0).trimmed();
                const QString value = declaration.section(QLatin1Char(':'), 1).trimmed();
                const auto add = [&t](const QString& open, const QString& close) {
                    t.open += open;
                    t.close.prepend(close);
                };
                if (name == QLatin1String("color"))
                    add(QStringLiteral("<font color=\"%1\">").arg(value), QStringLiteral("</font>"));
                else if (name == QLatin1String("font-weight") && value == QLatin1String("bold"))
                    add(QStringLiteral("<b>"), QStringLiteral("</b>"));
                else if (name == QLatin1String("font-style") && value == QLatin1String("italic"))
                    add(QStringLiteral("<i>"), QStringLiteral("</i>"));
            }
            tags.insert(QString::fromLatin1(colour.kind), t);
        }
        return tags;
    };
    static const QHash<QString, Tags> monokai_tags = tags_of(monokai);
    static const QHash<QString, Tags> default_tags = tags_of(default_style);
    const QHash<QString, Tags>& tags = style == CodeStyle::Monokai ? monokai_tags : default_tags;

    static const QString block_start = QStringLiteral("<div class=\"%1\"><pre>").arg(QLatin1String(code_block_class));
    static const QLatin1String block_end("</pre></div>");
    static const QLatin1String span_start("<span class=\"");
    static const QLatin1String span_end("</span>");
    QString out;
    qsizetype copied = 0;
    // The search resumes past each block's end, because block is moved beyond block_end once its
    // spans are done.
    for (qsizetype block = html.indexOf(block_start); block >= 0; block = html.indexOf(block_start, block)) {
        const qsizetype end = html.indexOf(block_end, block);
        if (end < 0)
            break;
        // The highlighter's spans are never nested and hold escaped text only.
        for (qsizetype span = html.indexOf(span_start, block); span >= 0 && span < end;
             span = html.indexOf(span_start, span)) {
            const qsizetype kind_start = span + span_start.size();
            const qsizetype kind_end = html.indexOf(QLatin1String("\">"), kind_start);
            const qsizetype close = kind_end < 0 ? -1 : html.indexOf(span_end, kind_end);
            // An unterminated tag, or a span whose close lies past the block's end, stops work on
            // this block and leaves its remaining spans as they are.
            if (close < 0 || close > end)
                break;
            const auto found = tags.constFind(html.sliced(kind_start, kind_end - kind_start));
            const qsizetype inner = html.indexOf(span_start, kind_end);
            // An unknown kind, or a span with another opening inside it, is left as it stands, and
            // the search moves on from its tag.
            if (found == tags.constEnd() || (inner >= 0 && inner < close)) {
                span = kind_end;
                continue;
            }
            // The untouched text since the last replacement is copied, then the open tags; the
            // inner text starts two characters after the kind, past the '">'.
            out.append(QStringView(html).sliced(copied, span - copied)).append(found->open);
            out.append(QStringView(html).sliced(kind_end + 2, close - kind_end - 2)).append(found->close);
            copied = span = close + span_end.size();
        }
        block = end + block_end.size();
    }
    // When nothing was rewritten, the input is returned as is, without a copy.
    if (copied == 0)
        return html;
    out.append(QStringView(html).sliced(copied));
    return out;
#else
    Q_UNUSED(style);
    return html;
#endif
}

// One rule per kind, such as ".<code_block_class> span.keyword { color: #66d9ef; }" for Monokai,
// joined by newlines. Every other style value falls back to default_style.
QString code_highlight_rules(CodeStyle style)
{
#ifdef KAVREL_HAVE_SOURCE_HIGHLIGHT
    QStringList rules;
    // "span." lets the rich-text engine try each rule on spans only, not on every element of
    // the page.
    const auto add = [&rules](const auto& table) {
        for (const TokenColour& colour : table)
            rules << QStringLiteral(".%1 span.%2 { %3; }")
                         .arg(QLatin1String(code_block_class), QLatin1String(colour.kind),
                              QLatin1String(colour.declarations));
    };
    if (style == CodeStyle::Monokai)
        add(monokai);
    else
        add(default_style);
    return rules.join(QLatin1Char('\n'));
#else
    Q_UNUSED(style);
    return QString();
#endif
}

} // namespace kavrel
