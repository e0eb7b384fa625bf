// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/window_fixture.h"

#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kavrel::test {

// home_dir is the home itself, and program_dir is its "program" subfolder, created here with
// mkpath. The shared prompts and desktop are moved into the environment.
NotepadEnvironment home_environment(const QString& home, std::shared_ptr<Prompts> prompts,
                                    std::shared_ptr<Desktop> desktop)
{
    NotepadEnvironment env;
    env.prompts = std::move(prompts);
    env.desktop = std::move(desktop);
    env.home_dir = home;
    QDir(home).mkpath(QStringLiteral("program"));
    env.program_dir = QDir(home).filePath(QStringLiteral("program"));
    return env;
}

QString WindowFixture::write_file(const QString& name, const QByteArray& bytes) const
{
    // The name is relative to the temporary home, for example "program/settings.json". write_bytes
    // creates any missing folders and aborts the test through qFatal if writing fails.
    const QString path = QDir(home.path()).filePath(name);
    write_bytes(path, bytes);
    return path;
}

} // namespace kavrel::test
