// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/about_info.h"

#include <QDir>
#include <QImageReader>

namespace kavrel {

QUrl project_page_url()
{
    // The macro must expand to a string literal, since QStringLiteral accepts nothing else.
    return QUrl(QStringLiteral(KAVREL_PROJECT_URL));
}

QUrl readme_url()
{
    return QUrl(QStringLiteral(KAVREL_README_URL));
}

QUrl privacy_url()
{
    return QUrl(QStringLiteral(KAVREL_PRIVACY_URL));
}

QString about_text(const QString& version)
{
    // %1 takes the version and %2 and %3 the fully encoded addresses. Each is HTML-escaped, so a
    // "&" in a query string cannot break the markup or the href attribute.
    return QStringLiteral("<b>Kavrel v%1</b><br><br>"
                          "A text editor made for writers who write in Tamil and English, on Windows and macOS."
                          "<br><br>"
                          "<span style=\"color: #666;\">Provided AS IS. No warranty of performance, accuracy, "
                          "or fitness for a particular purpose.</span><br><br>"
                          "<span style=\"color: #666;\">Full details: <a href=\"%2\">README</a> | "
                          "<a href=\"%3\">Privacy</a></span>")
        .arg(version.toHtmlEscaped(), readme_url().toString(QUrl::FullyEncoded).toHtmlEscaped(),
             privacy_url().toString(QUrl::FullyEncoded).toHtmlEscaped());
}

QStringList about_icon_candidates(const QString& program_dir, HostOs os)
{
    const QDir program(program_dir);
    QStringList candidates;
    // cleanPath folds the "..": for a program folder "/X.app/Contents/MacOS" the candidate becomes
    // "/X.app/Contents/Resources/kavrel.icns".
    if (os == HostOs::MacOS)
        candidates.append(QDir::cleanPath(program.filePath(QStringLiteral("../Resources/kavrel.icns"))));
    candidates.append(program.filePath(QStringLiteral("kavrel.icns")));
    candidates.append(program.filePath(QStringLiteral("kavrel.ico")));
    return candidates;
}

QString find_about_icon(const QString& program_dir, HostOs os)
{
    for (const QString& candidate : about_icon_candidates(program_dir, os)) {
        // Decoding the whole image, not just checking that the file exists, passes over a file
        // that is missing, damaged or in a format no image plugin reads.
        QImageReader reader(candidate);
        if (!reader.read().isNull())
            return candidate;
    }
    // An empty string when no candidate decodes, so the caller goes without an icon.
    return QString();
}

} // namespace kavrel
