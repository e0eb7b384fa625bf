// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/detached_process.h"
#include "ui/desktop.h"

#include <QDesktopServices>

namespace kavrel {

bool SystemDesktop::open_url(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

std::optional<QString> SystemDesktop::start_detached(const QString& program, const QStringList& arguments)
{
    return start_detached_process(program, arguments);
}

} // namespace kavrel
