// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The platform-neutral half of the Windows keyboard backend: KLID arithmetic and the walk over
// the registry's layout keys. Standard library only, so that it builds with the Windows cross
// compiler as well as here.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavrel::windows_keyboard {

// A keyboard layout identifier in upper case, padded on the left with zeros to eight digits.
std::wstring normalize_klid(const std::wstring& klid);

// The primary language of a KLID: the low ten bits of its last four hexadecimal digits; none
// when they do not parse.
std::optional<int> klid_primary_language(const std::wstring& klid);

constexpr int LANG_TAMIL_PRIMARY = 0x49;
constexpr int LANG_ENGLISH_PRIMARY = 0x09;

bool klid_is_tamil(const std::wstring& klid);
bool klid_is_english(const std::wstring& klid);

struct Layout {
    std::wstring klid;
    std::wstring name;
};

// The registry as the layout listing reads it. Implementations report failures as "none".
class LayoutRegistry {
public:
    enum class Hive { CurrentUser, LocalMachine };

    virtual ~LayoutRegistry() = default;

    // The string values of `key` as (name, data) pairs in the registry's order, stopping
    // before the first one that cannot be read; none when the key cannot be opened.
    virtual std::optional<std::vector<std::pair<std::wstring, std::wstring>>> values(Hive hive,
                                                                                      const std::wstring& key) = 0;
    // One string value of `key`; none when the key or the value cannot be read.
    virtual std::optional<std::wstring> value(Hive hive, const std::wstring& key, const std::wstring& name) = 0;
};

// The user's preloaded layouts in order, each replaced by its substitute when it has one and
// named by its "Layout Text" ("Unknown" when that cannot be read). Empty when the preload
// list cannot be opened.
std::vector<Layout> list_installed_layouts(LayoutRegistry& registry);

} // namespace kavrel::windows_keyboard
