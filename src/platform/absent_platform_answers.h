// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The answers of a platform that has no package identity (all but Windows) or no Launch
// Services (all but macOS): empty text, zero and false.

#include "platform/platform_integration.h"

namespace kavrel {

class NoPackageIdentity final : public PackageIdentityPlatform {
public:
    QString package_full_name() override { return {}; }
    QString package_aumid() override { return {}; }
    int repair_orphaned_associations() override { return 0; }
    bool open_default_apps_settings() override { return false; }
};

class NoDefaultHandler final : public DefaultHandlerPlatform {
public:
    QString bundle_identifier() override { return {}; }
    QString default_handler(const QString&) override { return {}; }
    bool set_default_handler(const QString&, const QString&) override { return false; }
};

} // namespace kavrel
