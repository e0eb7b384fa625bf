// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kavrel::test {

// What a poppler tool prints for `arguments` (UTF-8), or "<tool failed>" when it did not run
// or failed.
inline QString poppler_output(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(tool);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text layer of the PDF at `path` as pdftotext reads it, pages parted by form feeds. With
// `layout`, lines keep their places on the page (an empty line stays an empty line).
inline QString pdf_text(const QString& path, bool layout = false)
{
    QStringList arguments{QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")};
    if (layout)
        arguments.prepend(QStringLiteral("-layout"));
    return poppler_output(QStringLiteral("pdftotext"), arguments);
}

} // namespace kavrel::test
