// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/macos_launch_services.h"

#include "platform/macos_core_foundation.h"

#include <QScopeGuard>

#include <dlfcn.h>

namespace kavrel {
namespace {

using namespace macos_cf;

// The bundle and Launch Services types, as far as this file handles them.
struct OpaqueCFBundle;
using CFBundleRef = OpaqueCFBundle*;
using CFAllocatorRef = const void*;
using LSRolesMask = std::uint32_t;

template <typename Function> bool look_up(void* library, const char* name, Function& into)
{
    // dlsym answers an untyped address, cast here to the member's function-pointer type; false
    // when the symbol is not found.
    into = reinterpret_cast<Function>(dlsym(library, name));
    return into != nullptr;
}

} // namespace

// Function pointers into the two libraries. An instance is only handed out once all seven were
// found, so the helpers call them without checks.
struct MacosDefaultHandler::Libraries {
    CFStringRef (*CFStringCreateWithCString)(CFAllocatorRef, const char*, CFStringEncoding);
    Boolean (*CFStringGetCString)(CFStringRef, char*, CFIndex, CFStringEncoding);
    void (*CFRelease)(CFTypeRef);
    CFBundleRef (*CFBundleGetMainBundle)();
    CFStringRef (*CFBundleGetIdentifier)(CFBundleRef);
    CFStringRef (*LSCopyDefaultRoleHandlerForContentType)(CFStringRef, LSRolesMask);
    OSStatus (*LSSetDefaultRoleHandlerForContentType)(CFStringRef, LSRolesMask, CFStringRef);

    // The text of a string reference; empty for none, or when it does not fit the buffer.
    QString text(CFStringRef string) const { return cf_string_text(CFStringGetCString, string); }

    // A new string with `text`, owned by the caller; null when it could not be made.
    CFStringRef create(const QString& text) const
    {
        // A null allocator means the default one; the UTF-8 bytes live until the end of this
        // statement, long enough for the string to be made from them.
        return CFStringCreateWithCString(nullptr, text.toUtf8().constData(), kCFStringEncodingUTF8);
    }

    void release(CFTypeRef object) const
    {
        // Lets callers release references that may still be null.
        if (object)
            CFRelease(object);
    }
};

MacosLaunchServicesPaths default_macos_launch_services_paths()
{
    // Bare names first, so the library search decides, then the fixed framework paths.
    return {{QStringLiteral("CoreFoundation"),
             QStringLiteral("/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation")},
            {QStringLiteral("CoreServices"),
             QStringLiteral("/System/Library/Frameworks/CoreServices.framework/CoreServices")}};
}

// A null is_sandboxed counts as not sandboxed, as the check in _macos_set_default_handler shows.
MacosDefaultHandler::MacosDefaultHandler(std::function<bool()> is_sandboxed, MacosLaunchServicesPaths paths)
    : _is_sandboxed(std::move(is_sandboxed))
    , _paths(std::move(paths))
{
}

// The libraries stay loaded for the life of the process.
MacosDefaultHandler::~MacosDefaultHandler() = default;

std::optional<MacosDefaultHandler::Libraries> MacosDefaultHandler::_macos_launch_services() const
{
    // Both libraries are opened even when the first fails; the && chain below stops at the first
    // symbol not found.
    void* core = open_first_library(_paths.core_foundation);
    void* services = open_first_library(_paths.core_services);
    if (!core || !services)
        return std::nullopt;
    // Value-initialized, so every pointer starts null.
    Libraries libs{};
    const bool complete = look_up(core, "CFStringCreateWithCString", libs.CFStringCreateWithCString)
        && look_up(core, "CFStringGetCString", libs.CFStringGetCString) && look_up(core, "CFRelease", libs.CFRelease)
        && look_up(core, "CFBundleGetMainBundle", libs.CFBundleGetMainBundle)
        && look_up(core, "CFBundleGetIdentifier", libs.CFBundleGetIdentifier)
        && look_up(services, "LSCopyDefaultRoleHandlerForContentType", libs.LSCopyDefaultRoleHandlerForContentType)
        && look_up(services, "LSSetDefaultRoleHandlerForContentType", libs.LSSetDefaultRoleHandlerForContentType);
    if (!complete)
        return std::nullopt;
    return libs;
}

QString MacosDefaultHandler::_macos_bundle_identifier()
{
    // Any exception, an allocation failure for one, turns into the empty answer the interface
    // promises.
    try {
        const std::optional<Libraries> libs = _macos_launch_services();
        if (!libs)
            return {};
        const CFBundleRef bundle = libs->CFBundleGetMainBundle();
        if (!bundle)
            return {};
        // Neither the bundle nor its identifier belongs to the caller: nothing to release.
        return libs->text(libs->CFBundleGetIdentifier(bundle));
    } catch (...) {
        return {};
    }
}

QString MacosDefaultHandler::_macos_default_handler(const QString& type)
{
    try {
        const std::optional<Libraries> libs = _macos_launch_services();
        if (!libs)
            return {};
        const CFStringRef content_type = libs->create(type);
        CFStringRef handler = nullptr;
        // The guard exists before the null check, so every return releases what was made; handler
        // stays null until the lookup, and release skips null.
        const auto release = qScopeGuard([&] {
            libs->release(handler);
            libs->release(content_type);
        });
        if (!content_type)
            return {};
        handler = libs->LSCopyDefaultRoleHandlerForContentType(content_type, _LS_ROLES_ALL);
        // The handler returned by the copy belongs to the caller; its text is copied into the
        // result before the guard releases it on return.
        return libs->text(handler);
    } catch (...) {
        return {};
    }
}

bool MacosDefaultHandler::_macos_set_default_handler(const QString& type, const QString& bundle_id)
{
    try {
        // The sandbox may not write the handler database; asking would only be refused.
        if (_is_sandboxed && _is_sandboxed())
            return false;
        // An empty bundle identifier is refused before anything is loaded.
        if (bundle_id.isEmpty())
            return false;
        const std::optional<Libraries> libs = _macos_launch_services();
        if (!libs)
            return false;
        const CFStringRef content_type = libs->create(type);
        const CFStringRef handler = libs->create(bundle_id);
        // Both strings are released on every return, including when only one of them could be
        // made.
        const auto release = qScopeGuard([&] {
            libs->release(handler);
            libs->release(content_type);
        });
        if (!content_type || !handler)
            return false;
        // Launch Services reports success as status 0.
        return libs->LSSetDefaultRoleHandlerForContentType(content_type, _LS_ROLES_ALL, handler) == 0;
    } catch (...) {
        return false;
    }
}

} // namespace kavrel
