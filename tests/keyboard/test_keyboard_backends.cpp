// SPDX-License-Identifier: GPL-3.0-or-later
// The platform-neutral parts of the keyboard backends: KLID arithmetic, the Windows registry
// walk over a stand-in registry, detecting the Tamil/English pair and the label texts.
#include "keyboard/builtin_keyboards.h"
#include "keyboard/keyboard_backend.h"
#include "keyboard/windows_klid.h"
#include "support/fake_keyboard_backend.h"

#include <QTest>

#include <map>

using namespace kavrel;
using namespace kavrel::windows_keyboard;
using kavrel::test::FakeKeyboardBackend;

namespace {

// A registry held in maps; keys absent from `keys` cannot be opened.
class MapRegistry final : public LayoutRegistry {
public:
    using Values = std::vector<std::pair<std::wstring, std::wstring>>;
    // Each key's name/data pairs are kept in the order written, so the preload walk sees them in
    // that order; a (hive, key) pair missing from the map stands for a key that cannot be opened.
    std::map<std::pair<Hive, std::wstring>, Values> keys;

    // Returns a copy of the whole list for a present key and nullopt for an absent one; a present
    // key with no values gives an empty list, not nullopt.
    std::optional<Values> values(Hive hive, const std::wstring& key) override
    {
        const auto found = keys.find({hive, key});
        if (found == keys.end())
            return std::nullopt;
        return found->second;
    }

    // The first pair with a matching name wins if a name repeats; a missing key and a missing name
    // both give nullopt, so the caller cannot tell the two apart.
    std::optional<std::wstring> value(Hive hive, const std::wstring& key, const std::wstring& name) override
    {
        const auto found = keys.find({hive, key});
        if (found == keys.end())
            return std::nullopt;
        for (const auto& [n, data] : found->second) {
            if (n == name)
                return data;
        }
        return std::nullopt;
    }

    // Replaces whatever the key held before; the walk looks it up under the normalised KLID, so
    // preload "409" finds the text stored here for "00000409".
    void layout_text(const std::wstring& klid, const std::wstring& text)
    {
        keys[{Hive::LocalMachine, L"SYSTEM\\CurrentControlSet\\Control\\Keyboard Layouts\\" + klid}] = {
            {L"Layout Text", text}};
    }
};

// Both keys are read from the current user's hive in these tests, while layout texts live under
// the local machine's.
const std::wstring PRELOAD = L"Keyboard Layout\\Preload";
const std::wstring SUBSTITUTES = L"Keyboard Layout\\Substitutes";

// One "klid name" string per layout, in the list's order, so comparisons check the order as well
// as the contents.
QStringList as_strings(const std::vector<Layout>& layouts)
{
    QStringList out;
    for (const Layout& l : layouts)
        out.append(QString::fromStdWString(l.klid + L" " + l.name));
    return out;
}

} // namespace

class TestKeyboardBackends : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Normalising pads on the left with zeros to eight digits and upper-cases, e.g. "1040c"
    // becomes "0001040C"; an empty KLID becomes all zeros rather than an error.
    void normalises_klids_data()
    {
        QTest::addColumn<QString>("klid");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("already normal") << "00000449" << "00000449";
        QTest::newRow("lower case") << "0000040c" << "0000040C";
        QTest::newRow("short") << "409" << "00000409";
        QTest::newRow("short and lower") << "1040c" << "0001040C";
        QTest::newRow("empty") << "" << "00000000";
    }
    void normalises_klids()
    {
        QFETCH(QString, klid);
        QFETCH(QString, normalised);
        QCOMPARE(QString::fromStdWString(normalize_klid(klid.toStdWString())), normalised);
    }

    // The language is read from the low ten bits of the low word: "00000849" is 0x849, whose low
    // ten bits are 0x049 (Tamil), and "00004009" gives 0x009 (English); a KLID that is too short
    // or not hexadecimal is neither.
    void tells_tamil_and_english_by_primary_language_data()
    {
        QTest::addColumn<QString>("klid");
        QTest::addColumn<bool>("tamil");
        QTest::addColumn<bool>("english");
        QTest::newRow("Tamil") << "00000449" << true << false;
        QTest::newRow("Tamil 99 (a variant)") << "00020449" << true << false;
        QTest::newRow("Tamil, sublanguage bits set") << "00000849" << true << false;
        QTest::newRow("US English") << "00000409" << false << true;
        QTest::newRow("English (India)") << "00004009" << false << true;
        QTest::newRow("UK English, lower case") << "00000809" << false << true;
        QTest::newRow("French") << "0000040C" << false << false;
        QTest::newRow("not hexadecimal") << "0000ZZ49" << false << false;
        QTest::newRow("too short to read") << "49" << false << false;
    }
    void tells_tamil_and_english_by_primary_language()
    {
        QFETCH(QString, klid);
        QFETCH(bool, tamil);
        QFETCH(bool, english);
        QCOMPARE(klid_is_tamil(klid.toStdWString()), tamil);
        QCOMPARE(klid_is_english(klid.toStdWString()), english);
    }

    // Preload "00000449" is swapped for its substitute "20449", normalised to "00020449" and named
    // "Tamil 99"; "409" and "0000040c" are normalised too, and French finds no text, so it reads
    // "Unknown". The result follows preload's order 1, 2, 3.
    void lists_preloaded_layouts_with_substitutes_and_names()
    {
        MapRegistry registry;
        registry.keys[{LayoutRegistry::Hive::CurrentUser, SUBSTITUTES}] = {{L"00000449", L"20449"}};
        registry.keys[{LayoutRegistry::Hive::CurrentUser, PRELOAD}] = {
            {L"1", L"409"}, {L"2", L"00000449"}, {L"3", L"0000040c"}};
        registry.layout_text(L"00000409", L"US");
        registry.layout_text(L"00020449", L"Tamil 99");
        // French has no readable layout text.
        QCOMPARE(as_strings(list_installed_layouts(registry)),
                 QStringList({"00000409 US", "00020449 Tamil 99", "0000040C Unknown"}));
    }

    // Substitutes alone list nothing, since the walk starts from the preload key.
    void lists_nothing_without_a_preload_key()
    {
        MapRegistry registry;
        registry.keys[{LayoutRegistry::Hive::CurrentUser, SUBSTITUTES}] = {{L"00000449", L"00020449"}};
        QVERIFY(list_installed_layouts(registry).empty());

        // Without substitutes the preload list stands as it is.
        MapRegistry plain;
        plain.keys[{LayoutRegistry::Hive::CurrentUser, PRELOAD}] = {{L"1", L"00000449"}};
        QCOMPARE(as_strings(list_installed_layouts(plain)), QStringList({"00000449 Unknown"}));
    }

    // English (India) is picked over US English when it comes first here, and the first Tamil in
    // the list is taken whatever its variant; the rows fix both rules.
    void detects_the_pair_data()
    {
        using test::FRENCH;
        using test::INDIA_ENGLISH;
        using test::TAMIL;
        using test::TAMIL_99;
        using test::US_ENGLISH;
        QTest::addColumn<InstalledLayouts>("layouts");
        QTest::addColumn<QString>("tamil");
        QTest::addColumn<QString>("english");
        QTest::newRow("English (India) before English (US)")
            << InstalledLayouts{FRENCH, INDIA_ENGLISH, US_ENGLISH, TAMIL} << "00000449 Tamil" << "00004009 India";
        QTest::newRow("the first Tamil, whatever its variant")
            << InstalledLayouts{TAMIL_99, US_ENGLISH, TAMIL} << "00020449 Tamil 99" << "00000409 US";
        QTest::newRow("no Tamil") << InstalledLayouts{US_ENGLISH, FRENCH} << "" << "00000409 US";
        QTest::newRow("nothing") << InstalledLayouts{} << "" << "";
    }
    // An unset choice compares as an empty string, and its name then falls back to "Tamil" or
    // "English".
    void detects_the_pair()
    {
        QFETCH(InstalledLayouts, layouts);
        QFETCH(QString, tamil);
        QFETCH(QString, english);
        FakeKeyboardBackend backend;
        const LayoutChoices choices = detect_layout_choices(backend, layouts, {});
        QCOMPARE(choices.tamil ? *choices.tamil + " " + choices.tamil_name : QString(), tamil);
        QCOMPARE(choices.english ? *choices.english + " " + choices.english_name : QString(), english);
        if (!choices.tamil)
            QCOMPARE(choices.tamil_name, QStringLiteral("Tamil"));
        if (!choices.english)
            QCOMPARE(choices.english_name, QStringLiteral("English"));
    }

    // The second scan finds no Tamil, so the earlier Tamil choice is kept; it does find an English
    // layout, which replaces the earlier one together with its name.
    void keeps_an_earlier_choice_a_later_scan_misses()
    {
        FakeKeyboardBackend backend;
        LayoutChoices choices = detect_layout_choices(backend, {test::TAMIL, test::US_ENGLISH}, {});
        choices = detect_layout_choices(backend, {test::INDIA_ENGLISH}, choices);
        QCOMPARE(choices.tamil.value_or(QString()), QStringLiteral("00000449"));
        QCOMPARE(choices.english.value_or(QString()), QStringLiteral("00004009"));
        QCOMPARE(choices.english_name, QStringLiteral("India"));
    }

    // Index 1 only when the active KLID equals the Tamil choice; any other active layout, or an
    // unreadable one, gives 0, and the label then says "System Default" unless English is active.
    void reads_the_active_layout_against_the_pair_data()
    {
        QTest::addColumn<QString>("active");
        QTest::addColumn<bool>("with_tamil");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        QTest::newRow("Tamil active") << "00000449" << true << 1 << "Keyboard: Tamil";
        QTest::newRow("English active") << "00000409" << true << 0 << "Keyboard: US";
        QTest::newRow("another layout") << "0000040C" << true << 0 << "Keyboard: System Default";
        QTest::newRow("unreadable") << "" << true << 0 << "Keyboard: System Default";
        // With Tamil's KLID as the English choice, the active Tamil layout matches English: index
        // 0, label from the English name.
        QTest::newRow("no Tamil choice") << "00000449" << false << 0 << "Keyboard: US";
    }
    void reads_the_active_layout_against_the_pair()
    {
        QFETCH(QString, active);
        QFETCH(bool, with_tamil);
        QFETCH(int, index);
        QFETCH(QString, label);
        FakeKeyboardBackend backend;
        backend.active = active;
        LayoutChoices choices;
        choices.english = QStringLiteral("00000409");
        choices.english_name = QStringLiteral("US");
        if (with_tamil)
            choices.tamil = QStringLiteral("00000449");
        else
            choices.english = QStringLiteral("00000449"); // whatever is active, the index stays 0
        QCOMPARE(get_current_layout(backend, choices), index);
        QCOMPARE(get_current_layout_label(backend, choices), label);
    }

    // With no choices set, both switches do nothing at all; once Tamil is set, a failing
    // activation throws out of the switch and leaves the active layout as it was.
    void switches_only_to_a_set_choice_and_passes_failures_on()
    {
        FakeKeyboardBackend backend;
        LayoutChoices choices;
        switch_to_tamil_anjal(backend, choices);
        switch_to_english_india(backend, choices);
        QVERIFY(backend.activations.isEmpty());

        choices.tamil = QStringLiteral("00000449");
        backend.broken.insert(QStringLiteral("00000449"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, switch_to_tamil_anjal(backend, choices));
        QCOMPARE(backend.active, QString());
    }

    void the_inert_backend_does_nothing()
    {
        InertKeyboardBackend backend;
        QVERIFY(!backend.supports_switching());
        // The default in value_or is not empty, so the comparison proves the inert backend answers
        // an empty list rather than nullopt.
        QCOMPARE(backend.get_installed_ime_list().value_or(InstalledLayouts{{"x", "y"}}), InstalledLayouts{});
        // The inert backend picks neither layout even when Tamil and US English are offered.
        const LayoutChoices choices = detect_layout_choices(backend, {test::TAMIL, test::US_ENGLISH}, {});
        QVERIFY(!choices.tamil && !choices.english);
        QCOMPARE(get_current_layout(backend, choices), 0);
        QCOMPARE(get_current_layout_label(backend, choices), QStringLiteral("Keyboard: System Default"));
        // Without a desktop that switches, only the built-in keyboards can (where m17n is
        // installed): whatever the factory makes switches exactly when it offers some.
        const std::unique_ptr<KeyboardBackend> made = make_keyboard_backend();
        // A missing list counts as an empty one, so no built-in keyboard is offered and switching
        // must then be unsupported.
        const InstalledLayouts offered = made->get_installed_ime_list().value_or(InstalledLayouts{});
        const bool builtin_offered = std::any_of(offered.begin(), offered.end(),
                                                 [](const auto& layout) { return is_builtin_keyboard_id(layout.id); });
        QCOMPARE(made->supports_switching(), builtin_offered);
    }
};

// Runs without a GUI application; the moc include is needed because the test class with Q_OBJECT
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestKeyboardBackends)
#include "test_keyboard_backends.moc"
