// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/windows_klid.h"

#include "platform/hex_digits.h"

#include <cwctype>
#include <map>

namespace kavrel::windows_keyboard {

// Each character is upper-cased and the result is padded on the left to eight characters; a longer
// ID is kept whole, never cut. For example "449" becomes "00000449", and "a0000409" becomes
// "A0000409".
std::wstring normalize_klid(const std::wstring& klid)
{
    std::wstring upper;
    upper.reserve(klid.size());
    for (wchar_t c : klid)
        upper.push_back(static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(c))));
    if (upper.size() < 8)
        upper.insert(0, 8 - upper.size(), L'0');
    return upper;
}

// For example, "00000449" has the tail "0449", the value 0x449, and 0x449 & 0x3FF gives 0x49,
// which is Tamil. "A0000409" has the tail "0409", which gives 0x09, English. The mask drops the
// sublanguage bits above the low ten.
std::optional<int> klid_primary_language(const std::wstring& klid)
{
    if (klid.size() < 4)
        return std::nullopt;
    int value = 0;
    // Only the last four characters are read, so the leading digits never change the language. Any
    // character that is not a hex digit makes the whole answer none.
    for (wchar_t c : klid.substr(klid.size() - 4)) {
        const int digit = hex_digit_value(char32_t(c));
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + digit;
    }
    return value & 0x3FF;
}

bool klid_is_tamil(const std::wstring& klid)
{
    return klid_primary_language(klid) == LANG_TAMIL_PRIMARY;
}

bool klid_is_english(const std::wstring& klid)
{
    return klid_primary_language(klid) == LANG_ENGLISH_PRIMARY;
}

std::vector<Layout> list_installed_layouts(LayoutRegistry& registry)
{
    using Hive = LayoutRegistry::Hive;
    // Both sides are normalised, so a preload entry matches its substitute whatever case or
    // padding the registry stored either in.
    std::map<std::wstring, std::wstring> substitutes;
    if (const auto entries = registry.values(Hive::CurrentUser, L"Keyboard Layout\\Substitutes")) {
        for (const auto& [name, data] : *entries)
            substitutes[normalize_klid(name)] = normalize_klid(data);
    }

    std::vector<Layout> layouts;
    const auto preload = registry.values(Hive::CurrentUser, L"Keyboard Layout\\Preload");
    // Without a preload list the result is empty, even when substitutes were read.
    if (!preload)
        return layouts;
    // An unexpected failure ends the walk with the layouts found so far.
    try {
        for (const auto& entry : *preload) {
            std::wstring klid = normalize_klid(entry.second);
            // The substitute replaces the preloaded KLID before the name lookup, so the returned
            // KLID and its name both describe the substitute.
            if (const auto found = substitutes.find(klid); found != substitutes.end())
                klid = found->second;
            const std::optional<std::wstring> name = registry.value(
                Hive::LocalMachine, L"SYSTEM\\CurrentControlSet\\Control\\Keyboard Layouts\\" + klid,
                L"Layout Text");
            // One entry per preload value, in the registry's order; a duplicate preload value
            // gives a duplicate layout.
            layouts.push_back({klid, name.value_or(L"Unknown")});
        }
    } catch (...) {
    }
    return layouts;
}

} // namespace kavrel::windows_keyboard
