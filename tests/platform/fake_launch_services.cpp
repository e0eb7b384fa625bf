// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the CoreFoundation and Launch Services calls the macOS default-handler code
// makes, so that its dynamic loading and its calls run on this machine. Built as a shared
// library in the test tree only. Its own `fake_ls_*` functions let a test set up the main
// bundle and the handlers and see what the code did.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>


namespace {

struct String {
    std::string text;
};

struct Bundle {
};

constexpr std::uint32_t UTF8 = 0x08000100;

struct State {
    bool has_bundle = false;
    bool has_identifier = false;
    String identifier;
    Bundle bundle;
    std::map<std::string, std::string> handlers;
    std::int32_t set_status = 0;
    int ls_calls = 0;
    int live_strings = 0;
    std::uint32_t last_role = 0;
} state;

} // namespace

extern "C" __attribute__((visibility("default"))) const void* CFStringCreateWithCString(const void* /*allocator*/, const char* text, std::uint32_t encoding)
{
    if (!text || encoding != UTF8)
        return nullptr;
    ++state.live_strings;
    return new String{text};
}

extern "C" __attribute__((visibility("default"))) unsigned char CFStringGetCString(const void* string, char* buffer, long size, std::uint32_t encoding)
{
    const std::string& text = static_cast<const String*>(string)->text;
    if (encoding != UTF8 || static_cast<long>(text.size()) + 1 > size)
        return 0;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 1;
}

extern "C" __attribute__((visibility("default"))) void CFRelease(const void* object)
{
    // Only strings are ever owned by the caller here; the bundle and its identifier are not.
    if (object == &state.identifier || object == &state.bundle) {
        state.live_strings = -1000; // releasing what was not owned shows up as a leak count
        return;
    }
    --state.live_strings;
    delete static_cast<const String*>(object);
}

extern "C" __attribute__((visibility("default"))) void* CFBundleGetMainBundle()
{
    return state.has_bundle ? &state.bundle : nullptr;
}

extern "C" __attribute__((visibility("default"))) const void* CFBundleGetIdentifier(void* /*bundle*/)
{
    return state.has_identifier ? &state.identifier : nullptr;
}

extern "C" __attribute__((visibility("default"))) const void* LSCopyDefaultRoleHandlerForContentType(const void* type, std::uint32_t role)
{
    ++state.ls_calls;
    state.last_role = role;
    const auto found = state.handlers.find(static_cast<const String*>(type)->text);
    if (found == state.handlers.end())
        return nullptr;
    ++state.live_strings;
    return new String{found->second};
}

extern "C" __attribute__((visibility("default"))) std::int32_t LSSetDefaultRoleHandlerForContentType(const void* type, std::uint32_t role, const void* handler)
{
    ++state.ls_calls;
    state.last_role = role;
    if (state.set_status == 0)
        state.handlers[static_cast<const String*>(type)->text] = static_cast<const String*>(handler)->text;
    return state.set_status;
}

// --- The test's side

extern "C" __attribute__((visibility("default"))) void fake_ls_reset()
{
    state.has_bundle = false;
    state.has_identifier = false;
    state.handlers.clear();
    state.set_status = 0;
    state.ls_calls = 0;
    state.live_strings = 0;
    state.last_role = 0;
}

// A main bundle with identifier `id` (none when null); no main bundle at all when `has_bundle` is 0.
extern "C" __attribute__((visibility("default"))) void fake_ls_set_bundle(int has_bundle, const char* id)
{
    state.has_bundle = has_bundle != 0;
    state.has_identifier = id != nullptr;
    state.identifier.text = id ? id : "";
}

extern "C" __attribute__((visibility("default"))) void fake_ls_set_handler(const char* type, const char* id)
{
    state.handlers[type] = id;
}

extern "C" __attribute__((visibility("default"))) const char* fake_ls_handler(const char* type)
{
    const auto found = state.handlers.find(type);
    return found == state.handlers.end() ? nullptr : found->second.c_str();
}

extern "C" __attribute__((visibility("default"))) void fake_ls_set_status(std::int32_t status)
{
    state.set_status = status;
}

extern "C" __attribute__((visibility("default"))) int fake_ls_calls()
{
    return state.ls_calls;
}

extern "C" __attribute__((visibility("default"))) int fake_ls_live_strings()
{
    return state.live_strings;
}

extern "C" __attribute__((visibility("default"))) std::uint32_t fake_ls_last_role()
{
    return state.last_role;
}
