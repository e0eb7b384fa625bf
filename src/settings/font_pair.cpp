// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/font_pair.h"

#include <array>

namespace kavrel {

namespace {

// `name` as spelled in `families`, matched ignoring case; empty when absent.
QString installed_as(const QStringList& families, QStringView name)
{
    // The first match in list order wins, and the list's own spelling is returned, so "noto sans"
    // finds and yields "Noto Sans".
    for (const QString& family : families) {
        if (family.compare(name, Qt::CaseInsensitive) == 0)
            return family;
    }
    return {};
}

bool is_serif_design(const QString& latin)
{
    // This is a plain substring test: "Noto Serif" counts as serif, while a name holding both
    // words, such as "Sans Serif", counts as sans.
    return latin.contains(QLatin1String("serif"), Qt::CaseInsensitive)
           && !latin.contains(QLatin1String("sans"), Qt::CaseInsensitive);
}

// Where an installed Tamil family stands when no design or platform rule chose one: the
// families made as companions of a Latin design first, the thin and differently proportioned
// Lohit last of all.
int fallback_rank(const QString& family)
{
    static constexpr std::array<const char*, 9> preferred{
        "Noto Sans Tamil", "Noto Serif Tamil", "Nirmala UI", "Tamil Sangam MN", "Tamil MN",
        "Noto Sans Tamil UI", "Latha", "Vijaya", "Mukta Malar",
    };
    // Listed families rank 0 to 8 by position, below the 100 of an unlisted upright family, so any
    // listed one beats it.
    for (std::size_t i = 0; i < preferred.size(); ++i) {
        if (family.compare(QLatin1String(preferred[i]), Qt::CaseInsensitive) == 0)
            return int(i);
    }
    // Lohit is tested before the slant words, so a slanted Lohit face still ranks 1000.
    if (family.contains(QLatin1String("lohit"), Qt::CaseInsensitive))
        return 1000;
    if (family.contains(QLatin1String("slanted"), Qt::CaseInsensitive)
        || family.contains(QLatin1String("italic"), Qt::CaseInsensitive))
        return 500;
    return 100;
}

} // namespace

QString default_latin_family(HostOs os, const QStringList& installed, const QString& toolkit_default)
{
    switch (os) {
    case HostOs::Windows:
        return QStringLiteral("Segoe UI");
    case HostOs::MacOS:
        return QStringLiteral(".AppleSystemUIFont");
    case HostOs::Other:
        break;
    }
    const QString noto = installed_as(installed, u"Noto Sans");
    return noto.isEmpty() ? toolkit_default : noto;
}

QString serif_latin_family(const QStringList& installed)
{
    const QString serif = installed_as(installed, u"Noto Serif");
    // Both are required so that choosing the serif pair always has its matching Tamil family; the
    // installed spelling is returned.
    if (serif.isEmpty() || installed_as(installed, u"Noto Serif Tamil").isEmpty())
        return {};
    return serif;
}

QString automatic_tamil_family(HostOs os, const QString& latin, const QStringList& tamil_capable)
{
    if (!latin.isEmpty()) {
        if (QString same = installed_as(tamil_capable, latin); !same.isEmpty())
            return same;
        // For latin "Noto Serif", this finds "Noto Serif Tamil" when it is installed.
        if (QString companion = installed_as(tamil_capable, QString(latin + QLatin1String(" Tamil")));
            !companion.isEmpty())
            return companion;
        const QStringView design = is_serif_design(latin) ? u"Noto Serif Tamil" : u"Noto Sans Tamil";
        // Only Noto or serif Latin families take the Noto design match; a non-Noto sans family
        // such as "Segoe UI" goes on to the platform rule.
        if (latin.startsWith(QLatin1String("Noto"), Qt::CaseInsensitive) || is_serif_design(latin)) {
            if (QString noto = installed_as(tamil_capable, design); !noto.isEmpty())
                return noto;
        }
    }
    // This step is also reached with an empty latin, which skips every design rule.
    const QStringView own = os == HostOs::Windows ? QStringView(u"Nirmala UI")
                            : os == HostOs::MacOS ? QStringView(u"Tamil Sangam MN")
                                                  : QStringView(u"Noto Sans Tamil");
    if (QString platform = installed_as(tamil_capable, own); !platform.isEmpty())
        return platform;
    QString best;
    int best_rank = 0;
    for (const QString& family : tamil_capable) {
        const int rank = fallback_rank(family);
        // An empty best means none chosen yet. The strict < keeps the earlier of equally ranked
        // families in tamil_capable order, so with two unlisted upright families at 100 the first
        // one stays.
        if (best.isEmpty() || rank < best_rank) {
            best = family;
            best_rank = rank;
        }
    }
    return best;
}

QStringList font_pair_families(HostOs os, const QString& latin, const QString& tamil_choice,
                               const QStringList& tamil_capable)
{
    // A choice that is blank, or not found among tamil_capable, falls back to the automatic
    // choice.
    QString tamil = tamil_choice.trimmed().isEmpty() ? QString() : installed_as(tamil_capable, tamil_choice.trimmed());
    if (tamil.isEmpty())
        tamil = automatic_tamil_family(os, latin, tamil_capable);
    QStringList families;
    if (!latin.isEmpty())
        families << latin;
    // The case-insensitive test lists a Latin family that covers Tamil only once; with an empty
    // latin, the list holds only the Tamil family.
    if (!tamil.isEmpty() && tamil.compare(latin, Qt::CaseInsensitive) != 0)
        families << tamil;
    return families;
}

QString font_pair_name(const QStringList& families)
{
    // An empty list gives an empty name.
    return families.join(QLatin1String(" + "));
}

} // namespace kavrel
