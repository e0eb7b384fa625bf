// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/window_fixture.h"

#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kavrel::test {

QString WindowFixture::write_file(const QString& name, const QByteArray& bytes) const
{
    const QString path = QDir(home.path()).filePath(name);
    write_bytes(path, bytes);
    return path;
}

} // namespace kavrel::test
