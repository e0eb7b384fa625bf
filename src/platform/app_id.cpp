// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/app_id.h"

namespace kavrel {

QString app_id()
{
    // KAVREL_APP_ID must be a string literal defined by the build.
    return QStringLiteral(KAVREL_APP_ID);
}

QString desktop_file_name()
{
    return app_id() + QStringLiteral(".desktop");
}

} // namespace kavrel
