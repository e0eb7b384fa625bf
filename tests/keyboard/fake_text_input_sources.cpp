// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the few CoreFoundation and Text Input Sources calls the macOS keyboard backend
// makes, so that the backend's dynamic loading and its calls run on this machine. Built as a
// shared library in the test tree only. Its own `fake_tis_*` functions let a test set up the
// input sources and see what the backend did.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Object {
    virtual ~Object() = default;
};

struct String final : Object {
    explicit String(std::string t) : text(std::move(t)) {}
    std::string text;
};

struct Source final : Object {
    String* id = nullptr;   // null: a source without an ID
    String* name = nullptr;
    bool enabled = true;
};

struct Array final : Object {
    std::vector<const void*> items;
};

String id_key("TISPropertyInputSourceID");
String name_key("TISPropertyLocalizedName");

struct State {
    std::vector<Source*> sources;
    Source* current = nullptr;
    Source* selected = nullptr;
    int live_arrays = 0;
    int released_sources = 0;
    int copies = 0;
} state;

constexpr std::uint32_t UTF8 = 0x08000100;

} // namespace

extern "C" {

__attribute__((visibility("default"))) const void* kTISPropertyInputSourceID = &id_key;
__attribute__((visibility("default"))) const void* kTISPropertyLocalizedName = &name_key;

__attribute__((visibility("default"))) long CFArrayGetCount(const void* array)
{
    return static_cast<long>(static_cast<const Array*>(array)->items.size());
}

__attribute__((visibility("default"))) const void* CFArrayGetValueAtIndex(const void* array, long index)
{
    return static_cast<const Array*>(array)->items.at(static_cast<std::size_t>(index));
}

__attribute__((visibility("default"))) unsigned char CFStringGetCString(const void* string, char* buffer, long size,
                                                                         std::uint32_t encoding)
{
    const std::string& text = static_cast<const String*>(string)->text;
    if (encoding != UTF8 || static_cast<long>(text.size()) + 1 > size)
        return 0;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 1;
}

__attribute__((visibility("default"))) void CFRelease(const void* object)
{
    if (dynamic_cast<const Array*>(static_cast<const Object*>(object))) {
        --state.live_arrays;
        delete static_cast<const Object*>(object);
    } else if (dynamic_cast<const Source*>(static_cast<const Object*>(object))) {
        ++state.released_sources;
    }
}

__attribute__((visibility("default"))) const void* TISCreateInputSourceList(const void* /*filter*/,
                                                                             unsigned char include_all_installed)
{
    auto* array = new Array;
    for (Source* source : state.sources) {
        if (include_all_installed || source->enabled)
            array->items.push_back(source);
    }
    array->items.push_back(nullptr); // the backend must step over empty entries
    ++state.live_arrays;
    return array;
}

__attribute__((visibility("default"))) std::int32_t TISSelectInputSource(void* source)
{
    state.selected = static_cast<Source*>(source);
    return 0;
}

__attribute__((visibility("default"))) void* TISGetInputSourceProperty(void* source, const void* key)
{
    auto* s = static_cast<Source*>(source);
    if (key == &id_key)
        return s->id;
    if (key == &name_key)
        return s->name;
    return nullptr;
}

__attribute__((visibility("default"))) void* TISCopyCurrentKeyboardInputSource()
{
    if (state.current)
        ++state.copies;
    return state.current;
}

// --- The test's side

__attribute__((visibility("default"))) void fake_tis_reset()
{
    for (Source* s : state.sources) {
        delete s->id;
        delete s->name;
        delete s;
    }
    state = State{};
}

// Adds a source; a null `id` gives a source without an ID. Returns its index.
__attribute__((visibility("default"))) int fake_tis_add(const char* id, const char* name, int enabled)
{
    auto* s = new Source;
    s->id = id ? new String(id) : nullptr;
    s->name = new String(name);
    s->enabled = enabled != 0;
    state.sources.push_back(s);
    return static_cast<int>(state.sources.size()) - 1;
}

__attribute__((visibility("default"))) void fake_tis_set_current(int index)
{
    state.current = index < 0 ? nullptr : state.sources.at(static_cast<std::size_t>(index));
}

// The index of the source last selected, or -1.
__attribute__((visibility("default"))) int fake_tis_selected()
{
    for (std::size_t i = 0; i < state.sources.size(); ++i) {
        if (state.sources[i] == state.selected)
            return static_cast<int>(i);
    }
    return -1;
}

// Lists not yet released, and current sources copied but not released.
__attribute__((visibility("default"))) int fake_tis_leaks()
{
    return state.live_arrays + (state.copies - state.released_sources);
}

} // extern "C"
