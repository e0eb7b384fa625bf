// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/platform_integration.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace kavrel {

// The Launch Services mask of all roles (kLSRolesAll).
inline constexpr std::uint32_t _LS_ROLES_ALL = 0xFFFFFFFFu;

// Where the default-handler code finds its two libraries: for each, the names tried in order
// (a bare name goes through the platform's library search, a path is opened as it is).
struct MacosLaunchServicesPaths {
    QStringList core_foundation;
    QStringList core_services;
};

// "CoreFoundation" and "CoreServices", then their framework paths under /System/Library/Frameworks.
MacosLaunchServicesPaths default_macos_launch_services_paths();

// macOS: the main bundle's identifier and the default handler of a content type through
// Launch Services, with CoreFoundation and CoreServices loaded at run time by name, so nothing
// of them is needed to build. Every call answers empty text or false on any failure.
class MacosDefaultHandler final : public DefaultHandlerPlatform {
public:
    // `is_sandboxed` tells whether the process runs inside the App Sandbox, where setting a
    // handler is refused before Launch Services is asked anything.
    MacosDefaultHandler(std::function<bool()> is_sandboxed,
                        MacosLaunchServicesPaths paths = default_macos_launch_services_paths());
    ~MacosDefaultHandler() override;

    QString bundle_identifier() override { return _macos_bundle_identifier(); }
    QString default_handler(const QString& type) override { return _macos_default_handler(type); }
    bool set_default_handler(const QString& type, const QString& bundle_id) override
    {
        return _macos_set_default_handler(type, bundle_id);
    }

    QString _macos_bundle_identifier();
    QString _macos_default_handler(const QString& type);
    bool _macos_set_default_handler(const QString& type, const QString& bundle_id);

    struct Libraries;

private:
    // The two libraries' functions, looked up anew on each call; none when they do not load.
    std::optional<Libraries> _macos_launch_services() const;

    std::function<bool()> _is_sandboxed;
    MacosLaunchServicesPaths _paths;
};

} // namespace kavrel
