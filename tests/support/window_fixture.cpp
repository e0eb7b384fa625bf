// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/window_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kavrel::test {

QString WindowFixture::write_file(const QString& name, const QByteArray& bytes) const
{
    const QString path = QDir(home.path()).filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("could not write test file %s", qPrintable(path));
    return path;
}

} // namespace kavrel::test
