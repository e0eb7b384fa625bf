// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windows_associations.h"

#include <vector>

namespace kavrel::windows_associations {

std::wstring user_classes_path(std::wstring_view name)
{
    // Every path the repair touches is built here, so the ProgID root, its shell chain and each
    // extension's OpenWithProgids key all sit under the same per-user Classes key; for ".md" this
    // gives Software\Classes\.md.
    return L"Software\\Classes\\" + std::wstring(name);
}

bool _win_progid_defined(UserRegistry& registry, std::wstring_view progid)
{
    // Only the full chain down to the open command counts, so a ProgID key that still exists but
    // lost its shell\open\command is treated as undefined and is repaired.
    return registry.key_exists(user_classes_path(progid) + L"\\shell\\open\\command");
}

bool _win_extension_names_progid(UserRegistry& registry, std::wstring_view extension, std::wstring_view progid)
{
    // The value is looked up by name only; a key that cannot be opened answers false, so that
    // extension is skipped.
    return registry.has_value(user_classes_path(extension) + L"\\OpenWithProgids", std::wstring(progid));
}

int _win_repair_orphaned_associations(UserRegistry& registry, const std::function<void()>& notify_shell)
{
    // Decided once, before anything is deleted, so that both passes treat the same kinds.
    std::vector<const FileKind*> dangling;
    // With both ProgIDs defined, dangling stays empty, and the function returns 0 without deleting
    // anything or notifying the shell.
    for (const FileKind& kind : _WIN_FILE_KINDS) {
        if (!_win_progid_defined(registry, kind.progid))
            dangling.push_back(&kind);
    }

    int removed = 0;
    for (const FileKind* kind : dangling) {
        for (std::wstring_view extension : kind->extensions) {
            // Checking first keeps the key from being opened for writing for an extension that
            // never listed the ProgID, and keeps it out of the count.
            if (!_win_extension_names_progid(registry, extension, kind->progid))
                continue;
            // Only successful deletions count: when both .md and .markdown list Kavrel.md, removed
            // rises by 2 for that kind.
            if (registry.delete_value(user_classes_path(extension) + L"\\OpenWithProgids", std::wstring(kind->progid)))
                ++removed;
        }
    }

    // Bottom up, so each key is empty of the one below by the time it is tried; a key that
    // still holds other subkeys refuses, and so does everything above it.
    for (const FileKind* kind : dangling) {
        const std::wstring root = user_classes_path(kind->progid);
        for (const std::wstring& key :
             {root + L"\\shell\\open\\command", root + L"\\shell\\open", root + L"\\shell", root}) {
            // The result is ignored, so a refused or failed delete neither stops the keys above it
            // from being tried nor changes the count.
            registry.delete_key(key);
        }
    }

    // notify_shell may be empty; a run that deleted only keys, and no values, never notifies.
    if (removed > 0 && notify_shell)
        notify_shell();
    return removed;
}

std::wstring _win_appmodel_string(const AppModelGetter& getter)
{
    try {
        if (!getter)
            return {};
        std::uint32_t length = 0;
        const long sized = getter(&length, nullptr);
        if (sized == APPMODEL_ERROR_NO_PACKAGE || sized == APPMODEL_ERROR_NO_APPLICATION)
            return {};
        // The size query must answer "insufficient buffer" with a nonzero length; any other
        // answer, success included, gives empty text.
        if (sized != ERROR_INSUFFICIENT_BUFFER_CODE || length == 0)
            return {};
        // The length counts the terminating zero.
        std::wstring buffer(length, L'\0');
        std::uint32_t filled = length;
        // filled is a separate copy so the buffer keeps its full size whatever the getter writes
        // back; any answer but 0 gives empty text.
        if (getter(&filled, buffer.data()) != 0)
            return {};
        // Cut at the first zero, which drops the counted terminator: a length of 6 for a
        // five-character name leaves 5 characters.
        buffer.resize(std::char_traits<wchar_t>::length(buffer.c_str()));
        return buffer;
    } catch (...) {
        // This catches exceptions thrown by the getter and a failed buffer allocation alike.
        return {};
    }
}

std::wstring PackageIdentityCache::value(const std::string& key, const std::function<std::wstring()>& ask)
{
    // The lock is held while ask runs, so concurrent first requests for one key call ask once and
    // the others wait for its answer.
    const std::lock_guard lock(_mutex);
    if (const auto found = _values.find(key); found != _values.end())
        return found->second;
    std::wstring answer;
    try {
        // An empty ask, or one that throws, gives an empty answer, which is stored like any other
        // so it is not asked again.
        answer = ask ? ask() : std::wstring();
    } catch (...) {
        answer.clear();
    }
    _values.emplace(key, answer);
    return answer;
}

} // namespace kavrel::windows_associations
