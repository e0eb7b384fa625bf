// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows package identity and "Open With" repair decisions against an in-memory registry
// and scripted app-model getters, and the Default apps address with its fallback.
#include "platform/default_apps_settings.h"
#include "platform/windows_associations.h"

#include <QTest>

#include <map>
#include <set>
#include <vector>

using namespace kavrel;
using namespace kavrel::windows_associations;

namespace {

// HKEY_CURRENT_USER in memory: keys by path (each with its ancestors) and their value names.
// Deleting a key with subkeys is refused, as RegDeleteKey does.
class FakeRegistry final : public UserRegistry {
public:
    // Inserts the prefix before each backslash, then the whole path. For example, "A\\B\\C" adds
    // "A", "A\\B" and "A\\B\\C", so a later deletion of a parent sees its children.
    void add_key(const std::wstring& path)
    {
        for (std::size_t at = path.find(L'\\'); at != std::wstring::npos; at = path.find(L'\\', at + 1))
            keys.insert(path.substr(0, at));
        keys.insert(path);
    }
    // Values are kept per key path as a set of names. Adding a value also creates its key and all
    // of that key's ancestors.
    void add_value(const std::wstring& path, const std::wstring& name)
    {
        add_key(path);
        values[path].insert(name);
    }
    // Exact-path lookup: a missing key or a missing name is simply false.
    bool has(const std::wstring& path, const std::wstring& name) const
    {
        const auto found = values.find(path);
        return found != values.end() && found->second.count(name) > 0;
    }

    bool key_exists(const std::wstring& path) override { return keys.count(path) > 0; }
    bool has_value(const std::wstring& path, const std::wstring& name) override { return has(path, name); }
    // Fails for a name listed in refused_values under any key, and for a value that is not there.
    // Only after both checks pass is the name erased.
    bool delete_value(const std::wstring& path, const std::wstring& name) override
    {
        if (refused_values.count(name) || !has(path, name))
            return false;
        values[path].erase(name);
        return true;
    }
    // Each attempt is recorded before any check, so tests see the order in which the repair walks
    // a tree, even for steps that fail.
    bool delete_key(const std::wstring& path) override
    {
        tried_keys.push_back(path);
        if (!keys.count(path))
            return false;
        // A key counts as a child only if it starts with the path followed by a backslash. For
        // "X\\shell", "X\\shell\\open" matches and blocks the deletion, but "X\\shellex" does not.
        for (const std::wstring& key : keys) {
            if (key.size() > path.size() && key.compare(0, path.size() + 1, path + L"\\") == 0)
                return false;
        }
        keys.erase(path);
        // The key's values go with it.
        values.erase(path);
        return true;
    }

    std::set<std::wstring> keys;
    std::map<std::wstring, std::set<std::wstring>> values;
    std::set<std::wstring> refused_values; // value names whose deletion fails
    // Every delete_key path, in call order.
    std::vector<std::wstring> tried_keys;
};

// Relative to the current user's hive. Every path the tests build starts here.
const std::wstring CLASSES = L"Software\\Classes\\";

// A complete definition is the key chain down to shell\\open\\command. add_key creates each level
// on the way.
void define_progid(FakeRegistry& registry, const std::wstring& progid)
{
    registry.add_key(CLASSES + progid + L"\\shell\\open\\command");
}

// Lists the progid as a value name under the extension's OpenWithProgids key.
void list_in_open_with(FakeRegistry& registry, const std::wstring& extension, const std::wstring& progid)
{
    registry.add_value(CLASSES + extension + L"\\OpenWithProgids", progid);
}

struct Repair {
    int removed = 0;
    int notifications = 0;
};

// The callback counts notifications. The count of removed values is what the repair returns.
Repair repair(FakeRegistry& registry)
{
    Repair result;
    result.removed = _win_repair_orphaned_associations(registry, [&] { ++result.notifications; });
    return result;
}

} // namespace

class TestWindowsAssociations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Kavrel.txt must come first with one extension, and Kavrel.md second with .md before
    // .markdown.
    void file_kinds_keep_their_order()
    {
        QCOMPARE(_WIN_FILE_KINDS.size(), std::size_t(2));
        QVERIFY(_WIN_FILE_KINDS[0].progid == L"Kavrel.txt");
        QCOMPARE(_WIN_FILE_KINDS[0].extensions.size(), std::size_t(1));
        QVERIFY(_WIN_FILE_KINDS[1].progid == L"Kavrel.md");
        QVERIFY(_WIN_FILE_KINDS[1].extensions[0] == L".md" && _WIN_FILE_KINDS[1].extensions[1] == L".markdown");
    }

    // Every listed progid has its open command. So nothing is deleted, no deletion is even tried,
    // and no notification is sent.
    void complete_registrations_are_left_alone()
    {
        FakeRegistry registry;
        for (const auto& [progid, extension] :
             {std::pair{L"Kavrel.txt", L".txt"}, std::pair{L"Kavrel.md", L".md"}, std::pair{L"Kavrel.md", L".markdown"}}) {
            define_progid(registry, progid);
            list_in_open_with(registry, extension, progid);
        }
        // A copy to compare keys and values with after the repair.
        const FakeRegistry before = registry;
        const Repair result = repair(registry);
        QCOMPARE(result.removed, 0);
        QCOMPARE(result.notifications, 0);
        QVERIFY(registry.keys == before.keys && registry.values == before.values);
        QVERIFY(registry.tried_keys.empty());
    }

    // Kavrel.md has no definition, so both of its listings go. That counts as 2 removed but only
    // one notification. Another editor's listing under .md and the complete Kavrel.txt stay.
    void dangling_markdown_entries_are_removed_with_one_notification()
    {
        FakeRegistry registry;
        define_progid(registry, L"Kavrel.txt");
        list_in_open_with(registry, L".txt", L"Kavrel.txt");
        list_in_open_with(registry, L".md", L"Kavrel.md");
        list_in_open_with(registry, L".md", L"OtherEditor.md");
        list_in_open_with(registry, L".markdown", L"Kavrel.md");
        const Repair result = repair(registry);
        QCOMPARE(result.removed, 2);
        QCOMPARE(result.notifications, 1);
        QVERIFY(!registry.has(CLASSES + L".md\\OpenWithProgids", L"Kavrel.md"));
        QVERIFY(!registry.has(CLASSES + L".markdown\\OpenWithProgids", L"Kavrel.md"));
        QVERIFY(registry.has(CLASSES + L".md\\OpenWithProgids", L"OtherEditor.md"));
        QVERIFY(registry.has(CLASSES + L".txt\\OpenWithProgids", L"Kavrel.txt"));
        QVERIFY(registry.key_exists(CLASSES + L"Kavrel.txt\\shell\\open\\command"));
    }

    // Kavrel.txt stops at shell\\open, so its listing is removed and its tree is deleted from the
    // deepest level up. The attempt on the absent command key is still made and recorded.
    void a_progid_without_open_command_loses_its_empty_key_chain_bottom_up()
    {
        FakeRegistry registry;
        define_progid(registry, L"Kavrel.md");
        registry.add_key(CLASSES + L"Kavrel.txt\\shell\\open");
        list_in_open_with(registry, L".txt", L"Kavrel.txt");
        const Repair result = repair(registry);
        QCOMPARE(result.removed, 1);
        QCOMPARE(result.notifications, 1);
        QVERIFY(!registry.has(CLASSES + L".txt\\OpenWithProgids", L"Kavrel.txt"));
        const std::wstring root = CLASSES + L"Kavrel.txt";
        // A parent can go only after its child, because FakeRegistry refuses to delete a key with
        // subkeys.
        QVERIFY((registry.tried_keys == std::vector<std::wstring>{root + L"\\shell\\open\\command", root + L"\\shell\\open",
                                                                   root + L"\\shell", root}));
        QVERIFY(!registry.key_exists(root));
        QVERIFY(!registry.key_exists(root + L"\\shell"));
        QVERIFY(registry.key_exists(CLASSES + L".txt\\OpenWithProgids")); // the extension's key stays
        QVERIFY(registry.key_exists(CLASSES + L"Kavrel.md\\shell\\open\\command"));
    }

    // There are no listings here. Kavrel.md lacks a command, so shell\\open and shell are removed,
    // but DefaultIcon is a remaining subkey that keeps the root from being deleted.
    void a_progid_tree_with_other_subkeys_keeps_them_and_its_root()
    {
        FakeRegistry registry;
        registry.add_key(CLASSES + L"Kavrel.md\\shell\\open");
        registry.add_key(CLASSES + L"Kavrel.md\\DefaultIcon");
        define_progid(registry, L"Kavrel.txt");
        const Repair result = repair(registry);
        QCOMPARE(result.removed, 0); // keys alone are not counted and do not notify
        QCOMPARE(result.notifications, 0);
        QVERIFY(!registry.key_exists(CLASSES + L"Kavrel.md\\shell"));
        QVERIFY(registry.key_exists(CLASSES + L"Kavrel.md\\DefaultIcon"));
        QVERIFY(registry.key_exists(CLASSES + L"Kavrel.md"));
    }

    // The refused Kavrel.txt value stays and is not counted. The Kavrel.md value is still removed,
    // so one failure does not stop the rest.
    void a_value_that_will_not_go_is_skipped()
    {
        FakeRegistry registry;
        list_in_open_with(registry, L".txt", L"Kavrel.txt");
        list_in_open_with(registry, L".md", L"Kavrel.md");
        registry.refused_values.insert(L"Kavrel.txt");
        const Repair result = repair(registry);
        QCOMPARE(result.removed, 1);
        QCOMPARE(result.notifications, 1);
        QVERIFY(registry.has(CLASSES + L".txt\\OpenWithProgids", L"Kavrel.txt"));
        QVERIFY(!registry.has(CLASSES + L".md\\OpenWithProgids", L"Kavrel.md"));

        // Nothing removed at all: no notification.
        FakeRegistry stubborn;
        list_in_open_with(stubborn, L".txt", L"Kavrel.txt");
        stubborn.refused_values.insert(L"Kavrel.txt");
        const Repair none = repair(stubborn);
        QCOMPARE(none.removed, 0);
        QCOMPARE(none.notifications, 0);
    }

    // Scripts a getter called twice: first a size query with no buffer, then a fetch into a buffer
    // of the reported length.
    void appmodel_answers_data()
    {
        QTest::addColumn<long>("size_answer");
        QTest::addColumn<unsigned>("size_length");
        QTest::addColumn<long>("text_answer");
        QTest::addColumn<QString>("expected");
        // Only a size answer of 122 with a nonzero length leads to a second call. Every other size
        // answer, success included, gives empty text.
        QTest::newRow("direct download") << 15700L << 0u << 0L << QString();
        QTest::newRow("no application") << 15703L << 0u << 0L << QString();
        QTest::newRow("size query succeeds") << 0L << 20u << 0L << QString();
        QTest::newRow("other error") << 5L << 20u << 0L << QString();
        QTest::newRow("zero length") << 122L << 0u << 0L << QString();
        QTest::newRow("second call fails") << 122L << 20u << 122L << QString();
        QTest::newRow("packaged") << 122L << 20u << 0L << QStringLiteral("Kavrel_1.0.0.0_x64__abc");
    }

    void appmodel_answers()
    {
        QFETCH(long, size_answer);
        QFETCH(unsigned, size_length);
        QFETCH(long, text_answer);
        QFETCH(QString, expected);
        const std::wstring name = L"Kavrel_1.0.0.0_x64__abc"; // 23 characters and the zero: the getter says 20+
        std::vector<std::uint32_t> lengths_given;
        int calls = 0;
        // With a null buffer, the getter reports a length. When the answer is 122 and size_length
        // is nonzero, it reports the name plus its terminator, which is 24, whatever size_length
        // was.
        const std::wstring text = _win_appmodel_string([&](std::uint32_t* length, wchar_t* buffer) -> long {
            ++calls;
            lengths_given.push_back(*length);
            if (!buffer) {
                *length = size_answer == 122 && size_length ? std::uint32_t(name.size() + 1) : size_length;
                return size_answer;
            }
            // Only a successful second call writes the name and its terminator. A failing one
            // leaves the buffer as it was.
            if (text_answer == 0) {
                std::copy(name.begin(), name.end(), buffer);
                buffer[name.size()] = L'\0';
            }
            return text_answer;
        });
        QCOMPARE(QString::fromStdWString(text), expected);
        QCOMPARE(lengths_given.front(), 0u); // the size query passes no length and no buffer
        // The second call must receive exactly the length the first one reported, which is 24.
        if (calls == 2)
            QCOMPARE(lengths_given[1], std::uint32_t(name.size() + 1));
        // For example, "packaged" (122 and 20) makes two calls, while "zero length" (122 and 0)
        // makes one.
        QCOMPARE(calls, size_answer == 122 && size_length ? 2 : 1);
    }

    void a_getter_that_throws_gives_empty_text()
    {
        // A getter that throws and an empty std::function must both yield empty text.
        QVERIFY(_win_appmodel_string([](std::uint32_t*, wchar_t*) -> long { throw std::runtime_error("x"); }).empty());
        QVERIFY(_win_appmodel_string({}).empty());
    }

    // The cache is keyed by name and keeps the first answer, even an empty one. A later request
    // with another getter gets the stored value.
    void package_answers_are_asked_once_even_when_empty()
    {
        PackageIdentityCache cache;
        int asked = 0;
        const auto unpackaged = [&] {
            ++asked;
            return std::wstring();
        };
        QVERIFY(cache.value("full_name", unpackaged).empty());
        QVERIFY(cache.value("full_name", unpackaged).empty());
        // The count stays at 1: the empty result was cached, not treated as absent.
        QCOMPARE(asked, 1);
        QVERIFY(cache.value("aumid", [] { return std::wstring(L"Kavrel_abc!App"); }) == L"Kavrel_abc!App");
        QVERIFY(cache.value("aumid", [] { return std::wstring(L"other"); }) == L"Kavrel_abc!App");
    }

    // Letters, digits and _ . - ~ stay as they are, and a space becomes +. Every other byte
    // becomes %XX in uppercase hex, and non-ASCII text is first turned into UTF-8 bytes.
    void form_encoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("aumid") << "Kavrel.Kavrel_8wekyb3d8bbwe!App" << "Kavrel.Kavrel_8wekyb3d8bbwe%21App";
        QTest::newRow("kept as they are") << "aZ09_.-~" << "aZ09_.-~";
        QTest::newRow("blank") << "a b" << "a+b";
        QTest::newRow("reserved") << "a+b/c?d&e=%" << "a%2Bb%2Fc%3Fd%26e%3D%25";
        QTest::newRow("non-ASCII as UTF-8") << "தமிழ்" << "%E0%AE%A4%E0%AE%AE%E0%AE%BF%E0%AE%B4%E0%AF%8D";
        QTest::newRow("empty") << "" << "";
    }

    void form_encoding()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(_win_form_encode(text), encoded);
    }

    // A packaged aumid is form-encoded into the registeredAUMID query. If the opener refuses that
    // address, the plain page is tried. An empty aumid goes straight to the plain page.
    void default_apps_opens_this_entry_then_falls_back_data()
    {
        QTest::addColumn<QString>("aumid");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<bool>("result");
        const QString entry = QStringLiteral("ms-settings:defaultapps?registeredAUMID=Kavrel_abc%21App");
        const QString plain = QStringLiteral("ms-settings:defaultapps");
        QTest::newRow("packaged") << "Kavrel_abc!App" << QList<bool>{true} << QStringList{entry} << true;
        QTest::newRow("entry refused") << "Kavrel_abc!App" << QList<bool>{false, true} << QStringList{entry, plain}
                                       << true;
        QTest::newRow("both refused") << "Kavrel_abc!App" << QList<bool>{false, false}
                                      << QStringList{entry, plain} << false;
        QTest::newRow("unpackaged") << "" << QList<bool>{true} << QStringList{plain} << true;
    }

    void default_apps_opens_this_entry_then_falls_back()
    {
        QFETCH(QString, aumid);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, opened);
        QFETCH(bool, result);
        QStringList urls;
        // Each open records the address and takes the next scripted answer, so a row's answer list
        // also bounds how many opens are expected.
        const bool done = _win_open_default_apps_settings(aumid, [&](const QUrl& url) {
            urls.append(url.toString(QUrl::FullyEncoded));
            return answers.takeFirst();
        });
        // The addresses in order show that the plain page is opened only after a refusal. The
        // result is false only when both opens are refused.
        QCOMPARE(urls, opened);
        QCOMPARE(done, result);
    }
};

QTEST_GUILESS_MAIN(TestWindowsAssociations)
#include "test_windows_associations.moc"
