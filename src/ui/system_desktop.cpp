// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_error.h"
#include "platform/detached_process.h"
#include "platform/host_os.h"
#include "ui/desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>

namespace kavrel {

bool SystemDesktop::open_url(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

std::optional<QString> SystemDesktop::start_detached(const QString& program, const QStringList& arguments)
{
    return start_detached_process(program, arguments);
}

bool SystemDesktop::open_folder(const QString& folder)
{
    // Only macOS and Windows are handled. On any other host the function returns false.
    switch (host_os()) {
    case HostOs::MacOS:
        return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    case HostOs::Windows: {
        // Explorer's exit status says nothing about whether the window opened.
        const int status = QProcess::execute(QStringLiteral("explorer"), {QDir::toNativeSeparators(folder)});
        // QProcess::execute returns -2 only when the program cannot be started. That case throws a
        // FileError instead of returning false, and any other status counts as opened.
        if (status == -2)
            throw FileError(FileError::Kind::Other, QStringLiteral("explorer could not be started"), folder);
        return true;
    }
    case HostOs::Other:
        break;
    }
    return false;
}

} // namespace kavrel
