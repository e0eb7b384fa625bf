// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/xkb_layouts.h"

#include <QRegularExpression>

namespace kavrel::xkb {
namespace {

// For example, "in" with "tam" gives "in(tam)", and "in" with no variant gives "in".
QString layout_id(const QString& layout, const QString& variant)
{
    return variant.isEmpty() ? layout : layout + QLatin1Char('(') + variant + QLatin1Char(')');
}

} // namespace

// Layouts and variants are paired by position, and a missing variant means none. For example,
// "us,in" with ",tam" gives "us" and "in(tam)".
QStringList layout_ids_from_rules(const QString& layouts, const QString& variants)
{
    const QStringList layout_list = layouts.split(QLatin1Char(','));
    const QStringList variant_list = variants.split(QLatin1Char(','));
    QStringList ids;
    for (qsizetype i = 0; i < layout_list.size(); ++i) {
        const QString layout = layout_list.at(i).trimmed();
        // Stopping at the first empty layout keeps positions aligned with groups; "us,,in" gives
        // only "us".
        if (layout.isEmpty())
            break;
        ids.append(layout_id(layout, i < variant_list.size() ? variant_list.at(i).trimmed() : QString()));
    }
    return ids;
}

// Trace of "pc+us+in(tam):2+inet(evdev)": "pc" first gets group 0 and is skipped, "us" becomes
// group 1, "in(tam)" becomes group 2, and "inet(evdev)" comes after group 1 with no number, so it
// gets 0 and is skipped. The result is "us" and "in(tam)".
QStringList layout_ids_from_symbols(const QString& symbols)
{
    // "name", "name(variant)", either followed by ":N".
    static const QRegularExpression part(QStringLiteral("^([A-Za-z0-9_-]+)(?:\\(([^)]*)\\))?(?::(\\d+))?$"));
    QStringList ids;
    bool first_group_seen = false;
    const QStringList parts = symbols.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QRegularExpressionMatch m = part.match(parts.at(i).trimmed());
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1);
        int group = 0;
        if (m.hasCaptured(3)) {
            // A number that does not parse gives 0, which the range check below drops, as it does
            // any group outside XKB's four.
            group = m.captured(3).toInt();
        } else if (!first_group_seen && !(i == 0 && name == u"pc")) {
            group = 1;
        }
        if (group < 1 || group > 4)
            continue;
        if (group == 1)
            first_group_seen = true;
        // Padding with empty entries puts group N at index N-1 even when the numbers arrive out of
        // order. A later part with the same number overwrites the earlier one.
        while (ids.size() < group)
            ids.append(QString());
        ids[group - 1] = layout_id(name, m.captured(2));
    }
    // A group without a layout ends the list: later groups could not be told apart.
    const qsizetype gap = ids.indexOf(QString());
    // For example, "us:1+in:3" first gives "us", "", "in", which is then cut to "us".
    if (gap >= 0)
        ids.resize(gap);
    return ids;
}

QString layout_of(const QString& id)
{
    const qsizetype open = id.indexOf(QLatin1Char('('));
    return open < 0 ? id : id.left(open);
}

// For example, "in(tam)" gives "tam". An ID without "(" or without a closing ")" at its end gives
// empty text.
QString variant_of(const QString& id)
{
    const qsizetype open = id.indexOf(QLatin1Char('('));
    if (open < 0 || !id.endsWith(QLatin1Char(')')))
        return {};
    return id.mid(open + 1, id.size() - open - 2);
}

bool is_tamil_layout(const QString& id, const QString& group_name)
{
    // The prefix test accepts "tam", "tamilnet" and "tam_tamilnet". Failing that, any group name
    // containing "tamil" in any case counts.
    if (layout_of(id) == u"in" && variant_of(id).startsWith(u"tam"))
        return true;
    return group_name.contains(QLatin1String("tamil"), Qt::CaseInsensitive);
}

bool is_english_layout(const QString& id)
{
    const QString layout = layout_of(id);
    // Only the layout part is compared, so "us(intl)" and "gb(extd)" both count as English.
    return layout == u"us" || layout == u"gb";
}

} // namespace kavrel::xkb
