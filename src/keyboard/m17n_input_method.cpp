// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/m17n_input_method.h"

#include <m17n.h>
#include <m17n-misc.h>

#include <algorithm>

namespace kavrel {
namespace {

// The library is started once per process, the first time a keyboard needs it, and stays up:
// its symbols and database are shared by every method opened afterwards.
bool m17n_ready()
{
    static const bool ready = [] {
        m17n_init();
        return merror_code == MERROR_NONE;
    }();
    return ready;
}

QString to_qstring(MText* text)
{
    QString result;
    if (!text)
        return result;
    const int length = mtext_len(text);
    result.reserve(length);
    for (int i = 0; i < length; ++i) {
        const int c = mtext_ref_char(text, i);
        if (c >= 0) {
            const char32_t character = char32_t(c);
            result.append(QString::fromUcs4(&character, 1));
        }
    }
    return result;
}

MSymbol symbol(const QString& text)
{
    return msymbol(text.toUtf8().constData());
}

} // namespace

QStringList m17n_input_methods(const QString& language)
{
    QStringList names;
    if (!m17n_ready())
        return names;
    MPlist* list = mdatabase_list(msymbol("input-method"), symbol(language), Mnil, Mnil);
    for (MPlist* p = list; p && mplist_key(p) != Mnil; p = mplist_next(p)) {
        auto* database = static_cast<MDatabase*>(mplist_value(p));
        const MSymbol* tags = database ? mdatabase_tag(database) : nullptr;
        if (!tags || tags[2] == Mnil)
            continue;
        const QString name = QString::fromUtf8(msymbol_name(tags[2]));
        if (!names.contains(name))
            names.append(name);
    }
    if (list)
        m17n_object_unref(list);
    std::sort(names.begin(), names.end());
    return names;
}

struct M17nInputContext::Method {
    MInputMethod* im = nullptr;
    ~Method()
    {
        if (im)
            minput_close_im(im);
    }
};

std::unique_ptr<M17nInputContext> M17nInputContext::open(const QString& language, const QString& name)
{
    if (!m17n_ready())
        return nullptr;
    auto method = std::make_shared<Method>();
    method->im = minput_open_im(symbol(language), symbol(name), nullptr);
    if (!method->im)
        return nullptr;
    MInputContext* context = minput_create_ic(method->im, nullptr);
    if (!context)
        return nullptr;
    return std::unique_ptr<M17nInputContext>(new M17nInputContext(std::move(method), context));
}

M17nInputContext::M17nInputContext(std::shared_ptr<Method> method, MInputContext* context)
    : _method(std::move(method)), _context(context)
{
}

M17nInputContext::~M17nInputContext()
{
    minput_destroy_ic(_context);
}

void M17nInputContext::_read_preedit()
{
    _preedit = to_qstring(_context->preedit);
    // m17n counts characters; the editor counts UTF-16 units. Tamil lies in the BMP, but a
    // method may put any character in its pre-edit.
    const int characters = std::clamp(_context->cursor_pos, 0, int(_preedit.toUcs4().size()));
    int units = 0;
    for (int seen = 0; seen < characters && units < _preedit.size(); ++seen)
        units += _preedit.at(units).isHighSurrogate() && units + 1 < _preedit.size() ? 2 : 1;
    _preedit_cursor = units;
}

M17nKeyResult M17nInputContext::filter(const QString& key)
{
    const MSymbol key_symbol = key.isEmpty() ? Mnil : symbol(key);
    // As m17n's own front ends do: filter, which may take the key up into the pre-edit, then
    // look up, which hands over the text the method finished and says whether the key itself
    // is still to be typed. A null key makes the method finish what it composes.
    const bool taken = minput_filter(_context, key_symbol, nullptr) != 0;
    MText* produced = mtext();
    const int unused = minput_lookup(_context, key_symbol, nullptr, produced);
    M17nKeyResult result;
    result.committed = to_qstring(produced);
    result.consumed = taken || unused == 0;
    m17n_object_unref(produced);
    _read_preedit();
    return result;
}

QString M17nInputContext::commit()
{
    if (_preedit.isEmpty())
        return {};
    const QString text = filter(QString()).committed;
    // m17n's reset alone would drop the composition; here it only clears what is left.
    reset();
    return text;
}

void M17nInputContext::reset()
{
    minput_reset_ic(_context);
    _preedit.clear();
    _preedit_cursor = 0;
}

} // namespace kavrel
