// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the macOS code that loads CoreFoundation at run time shares: the types it hands
// around (opaque references and plain numbers), opening a library by the first name that
// loads, and reading a string through a fixed buffer. Header only; needs <dlfcn.h>.

#include <QString>
#include <QStringList>

#include <dlfcn.h>

#include <cstdint>

namespace kavrel::macos_cf {

struct OpaqueCFString;
using CFTypeRef = const void*;
using CFStringRef = const OpaqueCFString*;
using CFIndex = long;
using Boolean = unsigned char;
using CFStringEncoding = std::uint32_t;
using OSStatus = std::int32_t;

// kCFStringEncodingUTF8, used for every conversion between text and strings.
inline constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100; // 134217984
// Texts read from strings go through a buffer of this many bytes; longer ones read as empty.
inline constexpr CFIndex CF_STRING_BUFFER_SIZE = 512;

using CFStringGetCStringFunction = Boolean (*)(CFStringRef, char*, CFIndex, CFStringEncoding);

// The first of `names` that loads (a bare name through the platform's library search, a path
// as it is); null when none does. Libraries stay loaded for the life of the process.
inline void* open_first_library(const QStringList& names)
{
    for (const QString& name : names) {
        if (void* handle = dlopen(name.toUtf8().constData(), RTLD_NOW | RTLD_GLOBAL))
            return handle;
    }
    return nullptr;
}

// The text of `string` through CFStringGetCString; empty for none, or when it does not fit.
inline QString cf_string_text(CFStringGetCStringFunction get_c_string, CFStringRef string)
{
    if (!string)
        return {};
    char buffer[CF_STRING_BUFFER_SIZE] = {};
    if (!get_c_string(string, buffer, CF_STRING_BUFFER_SIZE, kCFStringEncodingUTF8))
        return {};
    return QString::fromUtf8(buffer);
}

} // namespace kavrel::macos_cf
