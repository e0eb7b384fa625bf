// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers the installation and package tests share: running a tool and reading what the
// installed files say.
#pragma once

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

struct ToolResult {
    bool ran = false;
    int exit_code = -1;
    QString output; // standard output and error together
};

inline ToolResult run_tool(const QString& program, const QStringList& arguments, int timeout_ms = 120000)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    ToolResult result;
    if (!tool.waitForStarted(10000))
        return result;
    if (!tool.waitForFinished(timeout_ms)) {
        tool.kill();
        tool.waitForFinished(2000);
        return result;
    }
    result.ran = tool.exitStatus() == QProcess::NormalExit;
    result.exit_code = tool.exitCode();
    result.output = QString::fromUtf8(tool.readAll());
    return result;
}

// The value of `key` in the [Desktop Entry] group of a desktop file, or a null string.
inline QString desktop_entry_value(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool in_entry = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')))
            in_entry = line == QLatin1String("[Desktop Entry]");
        else if (in_entry && line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return {};
}

// The RPATH and RUNPATH entries of an ELF program, as readelf shows them.
inline QStringList elf_search_paths(const QString& program)
{
    const ToolResult dynamic = run_tool(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
    QStringList paths;
    static const QRegularExpression entry(QStringLiteral("\\((?:RPATH|RUNPATH)\\)[^\\[]*\\[([^\\]]*)\\]"));
    for (auto it = entry.globalMatch(dynamic.output); it.hasNext();)
        paths += it.next().captured(1).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return paths;
}

// The libraries an ELF program names as NEEDED.
inline QStringList elf_needed_libraries(const QString& program)
{
    const ToolResult dynamic = run_tool(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
    QStringList libraries;
    static const QRegularExpression entry(QStringLiteral("\\(NEEDED\\)[^\\[]*\\[([^\\]]*)\\]"));
    for (auto it = entry.globalMatch(dynamic.output); it.hasNext();)
        libraries << it.next().captured(1);
    return libraries;
}
