// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/macos_keyboard_backend.h"

#include "platform/macos_core_foundation.h"

#include <dlfcn.h>

#include <cstdint>
#include <stdexcept>

namespace kavrel {
namespace {

using namespace macos_cf;

// The Text Input Sources types, as far as this file handles them: opaque references.
struct OpaqueCFArray;
struct OpaqueCFDictionary;
struct OpaqueInputSource;
using CFArrayRef = const OpaqueCFArray*;
using CFDictionaryRef = const OpaqueCFDictionary*;
using TISInputSourceRef = OpaqueInputSource*;

// The exception carries every name tried, and each public backend call's `catch (...)` turns it
// into an empty result.
void* open_first(const QStringList& names)
{
    if (void* handle = open_first_library(names))
        return handle;
    throw std::runtime_error("library not found: " + names.join(QStringLiteral(", ")).toStdString());
}

// Throws on a missing symbol, so `_macos_libs` never stores a half-filled `Libraries`: the local
// `unique_ptr` is dropped during unwinding.
template <typename Function> Function symbol(void* library, const char* name)
{
    void* address = dlsym(library, name);
    if (!address)
        throw std::runtime_error(std::string("missing symbol ") + name);
    return reinterpret_cast<Function>(address);
}

} // namespace

// Function pointers resolved by name from the two libraries; the Carbon handle is kept for the
// property-key constants looked up later.
struct MacosKeyboardBackend::Libraries {
    CFIndex (*CFArrayGetCount)(CFArrayRef);
    const void* (*CFArrayGetValueAtIndex)(CFArrayRef, CFIndex);
    Boolean (*CFStringGetCString)(CFStringRef, char*, CFIndex, CFStringEncoding);
    void (*CFRelease)(CFTypeRef);
    CFArrayRef (*TISCreateInputSourceList)(CFDictionaryRef, Boolean);
    OSStatus (*TISSelectInputSource)(TISInputSourceRef);
    void* (*TISGetInputSourceProperty)(TISInputSourceRef, CFStringRef);
    TISInputSourceRef (*TISCopyCurrentKeyboardInputSource)();
    void* carbon;

    // The exported string constant `name` of Carbon; null when there is none.
    CFStringRef constant(const char* name) const
    {
        // Carbon exports each key as a variable holding a string reference, so `dlsym` yields the
        // variable's address and it is dereferenced.
        const auto* address = static_cast<const CFStringRef*>(dlsym(carbon, name));
        return address ? *address : nullptr;
    }

    // The text of a string reference; empty for none, or when it does not fit the buffer.
    QString text(CFStringRef string) const { return cf_string_text(CFStringGetCString, string); }

    // The text of the property `key` ("kTISPropertyInputSourceID"...) of `source`. The
    // property belongs to the source and is not released.
    QString property(TISInputSourceRef source, const char* key) const
    {
        const CFStringRef name = constant(key);
        if (!name)
            return {};
        return text(static_cast<CFStringRef>(TISGetInputSourceProperty(source, name)));
    }

    // Calls `visit` with each non-null source of a new input source list, then releases it.
    // False when no list came.
    template <typename Visit> bool for_each_source(bool include_all_installed, Visit visit) const
    {
        // The list is created for this call and must be released. A null filter asks for every
        // source; the flag chooses between all installed sources and only enabled ones.
        const CFArrayRef list = TISCreateInputSourceList(nullptr, include_all_installed ? 1 : 0);
        if (!list)
            return false;
        // The guard releases the list even when `visit` throws.
        struct Release {
            const Libraries& libs;
            CFArrayRef list;
            ~Release() { libs.CFRelease(list); }
        } release{*this, list};
        const CFIndex count = CFArrayGetCount(list);
        for (CFIndex i = 0; i < count; ++i) {
            auto* source = static_cast<TISInputSourceRef>(const_cast<void*>(CFArrayGetValueAtIndex(list, i)));
            // A `visit` returning false stops the walk; selection uses this to stop at the first
            // match.
            if (source && !visit(source))
                break;
        }
        return true;
    }
};

MacosLibraryPaths default_macos_library_paths()
{
    return {{QStringLiteral("CoreFoundation"),
             QStringLiteral("/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation")},
            {QStringLiteral("Carbon"), QStringLiteral("/System/Library/Frameworks/Carbon.framework/Carbon")}};
}

MacosKeyboardBackend::MacosKeyboardBackend(MacosLibraryPaths paths)
    : _paths(std::move(paths))
{
}

// The libraries stay loaded for the life of the process.
MacosKeyboardBackend::~MacosKeyboardBackend() = default;

// Cached after the first success. On failure nothing is stored, so each later call retries the
// loading and throws again. The opened handles are never closed.
const MacosKeyboardBackend::Libraries& MacosKeyboardBackend::_macos_libs()
{
    if (_libs)
        return *_libs;
    void* core = open_first(_paths.core_foundation);
    void* carbon = open_first(_paths.carbon);
    auto libs = std::make_unique<Libraries>();
    using L = Libraries;
    libs->CFArrayGetCount = symbol<decltype(L::CFArrayGetCount)>(core, "CFArrayGetCount");
    libs->CFArrayGetValueAtIndex = symbol<decltype(L::CFArrayGetValueAtIndex)>(core, "CFArrayGetValueAtIndex");
    libs->CFStringGetCString = symbol<decltype(L::CFStringGetCString)>(core, "CFStringGetCString");
    libs->CFRelease = symbol<decltype(L::CFRelease)>(core, "CFRelease");
    libs->TISCreateInputSourceList = symbol<decltype(L::TISCreateInputSourceList)>(carbon, "TISCreateInputSourceList");
    libs->TISSelectInputSource = symbol<decltype(L::TISSelectInputSource)>(carbon, "TISSelectInputSource");
    libs->TISGetInputSourceProperty =
        symbol<decltype(L::TISGetInputSourceProperty)>(carbon, "TISGetInputSourceProperty");
    libs->TISCopyCurrentKeyboardInputSource =
        symbol<decltype(L::TISCopyCurrentKeyboardInputSource)>(carbon, "TISCopyCurrentKeyboardInputSource");
    libs->carbon = carbon;
    _libs = std::move(libs);
    return *_libs;
}

// Any failure, including libraries that will not load, gives an empty list rather than `nullopt`.
// A list call that returns nothing also ends with an empty list.
std::optional<InstalledLayouts> MacosKeyboardBackend::get_installed_ime_list()
{
    try {
        const Libraries& libs = _macos_libs();
        InstalledLayouts layouts;
        libs.for_each_source(false, [&](TISInputSourceRef source) {
            const QString id = libs.property(source, "kTISPropertyInputSourceID");
            if (!id.isEmpty()) {
                const QString name = libs.property(source, "kTISPropertyLocalizedName");
                layouts.append({id, name.isEmpty() ? id : name});
            }
            return true;
        });
        return layouts;
    } catch (...) {
        return InstalledLayouts{};
    }
}

QString MacosKeyboardBackend::_get_current_klid()
{
    try {
        const Libraries& libs = _macos_libs();
        // The copied source is retained for this call; its ID is read before the release because
        // the property belongs to the source.
        const TISInputSourceRef source = libs.TISCopyCurrentKeyboardInputSource();
        if (!source)
            return {};
        const QString id = libs.property(source, "kTISPropertyInputSourceID");
        libs.CFRelease(source);
        return id;
    } catch (...) {
        return {};
    }
}

bool MacosKeyboardBackend::_macos_select_source(const QString& id)
{
    try {
        const Libraries& libs = _macos_libs();
        bool found = false;
        // Searches all installed sources, enabled or not, and stops at the first exact ID match.
        // The status returned by `TISSelectInputSource` is not examined.
        libs.for_each_source(true, [&](TISInputSourceRef source) {
            if (libs.property(source, "kTISPropertyInputSourceID") != id)
                return true;
            libs.TISSelectInputSource(source);
            found = true;
            return false;
        });
        return found;
    } catch (...) {
        return false;
    }
}

bool MacosKeyboardBackend::_is_tamil_ime(const QString& id) const
{
    // A case-insensitive substring test, so any ID containing "Tamil", "TAMIL" or "tamil" matches.
    return id.contains(QLatin1String("tamil"), Qt::CaseInsensitive);
}

} // namespace kavrel
