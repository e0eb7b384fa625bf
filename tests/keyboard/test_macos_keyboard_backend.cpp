// SPDX-License-Identifier: GPL-3.0-or-later
// The macOS keyboard backend against a stand-in library that answers its CoreFoundation and
// Text Input Sources calls: loading by the configured names, listing, the active source,
// selecting, and the empty results on every failure.
#include "keyboard/macos_keyboard_backend.h"

#include <QTest>

#include <dlfcn.h>

using namespace kavrel;

namespace {

// The stand-in library's own controls.
struct FakeLibrary {
    // The handle is opened once, when the fixture is built. Because dlopen returns the already
    // loaded library when the same file is opened again, the backend that loads FAKE_TIS_LIBRARY
    // through fake_paths shares the state these controls change.
    void* handle = dlopen(FAKE_TIS_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    // dlsym does not check the signature, so each caller must give F exactly as the fake's
    // function is declared.
    template <typename F> F fn(const char* name) const { return reinterpret_cast<F>(dlsym(handle, name)); }
    // init calls this before every test, so sources, the current index and the selection count
    // never carry over from one test to the next.
    void reset() const { fn<void (*)()>("fake_tis_reset")(); }
    // The returned int is the index later passed to set_current and compared with selected(). The
    // id may be null (see lists_enabled_sources_with_an_id), and enabled crosses the C boundary as
    // 1 or 0.
    int add(const char* id, const char* name, bool enabled = true) const
    {
        return fn<int (*)(const char*, const char*, int)>("fake_tis_add")(id, name, enabled ? 1 : 0);
    }
    void set_current(int index) const { fn<void (*)(int)>("fake_tis_set_current")(index); }
    // Gives -1 when nothing has been selected since the last reset, as
    // selects_a_source_that_is_installed_but_not_enabled expects.
    int selected() const { return fn<int (*)()>("fake_tis_selected")(); }
    int leaks() const { return fn<int (*)()>("fake_tis_leaks")(); }
};

MacosLibraryPaths fake_paths()
{
    // A bare name that finds nothing first, as on a machine where the search fails.
    const QString fake = QStringLiteral(FAKE_TIS_LIBRARY);
    return {{QStringLiteral("CoreFoundation-not-here"), fake}, {QStringLiteral("Carbon-not-here"), fake}};
}

} // namespace

class TestMacosKeyboardBackend : public QObject {
    Q_OBJECT

    FakeLibrary fake;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(fake.handle, dlerror()); }
    void init() { fake.reset(); }
    void cleanup() { QCOMPARE(fake.leaks(), 0); }

    void default_paths_name_the_system_frameworks()
    {
        // Each list holds the bare name first, then the absolute framework path.
        const MacosLibraryPaths paths = default_macos_library_paths();
        QCOMPARE(paths.core_foundation,
                 QStringList({"CoreFoundation", "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation"}));
        QCOMPARE(paths.carbon, QStringList({"Carbon", "/System/Library/Frameworks/Carbon.framework/Carbon"}));
    }

    // Of the five sources, the one with a null id and the disabled French one are dropped. The
    // Anjal source has an empty name, so its id is used as the name, which leaves three entries in
    // insertion order.
    void lists_enabled_sources_with_an_id()
    {
        fake.add("com.apple.keylayout.US", "U.S.");
        fake.add("com.apple.inputmethod.Tamil.Anjal", "");
        fake.add(nullptr, "No ID");
        fake.add("com.apple.keylayout.French", "French", false);
        fake.add("com.apple.keylayout.Tamil99", "தமிழ் 99");
        // The backend is built after the sources are added, but the listing happens only at the
        // call below.
        MacosKeyboardBackend backend(fake_paths());
        const std::optional<InstalledLayouts> layouts = backend.get_installed_ime_list();
        QVERIFY(layouts);
        QCOMPARE(*layouts, (InstalledLayouts{{"com.apple.keylayout.US", "U.S."},
                                             {"com.apple.inputmethod.Tamil.Anjal", "com.apple.inputmethod.Tamil.Anjal"},
                                             {"com.apple.keylayout.Tamil99", "தமிழ் 99"}}));
    }

    void reads_the_active_source()
    {
        MacosKeyboardBackend backend(fake_paths());
        // The same backend is asked again after set_current, so the active source is read at each
        // call rather than kept from construction.
        QCOMPARE(backend._get_current_klid(), QString()); // nothing active
        fake.add("com.apple.keylayout.US", "U.S.");
        fake.set_current(fake.add("com.apple.inputmethod.Tamil.Anjal", "Anjal"));
        QCOMPARE(backend._get_current_klid(), QStringLiteral("com.apple.inputmethod.Tamil.Anjal"));
    }

    void a_name_too_long_for_the_buffer_reads_as_empty()
    {
        const std::string long_id(512, 'x'); // 512 bytes and the terminator do not fit in 512
        const std::string longest(511, 'y');
        // The whole entry with the oversized id is dropped. The 511-byte name plus its terminator
        // fits exactly, so "ok" is listed with its full name.
        fake.add(long_id.c_str(), "Long");
        fake.add("ok", longest.c_str());
        MacosKeyboardBackend backend(fake_paths());
        QCOMPARE(*backend.get_installed_ime_list(), (InstalledLayouts{{"ok", QString::fromStdString(longest)}}));
    }

    void selects_a_source_that_is_installed_but_not_enabled()
    {
        fake.add("com.apple.keylayout.US", "U.S.");
        // Added as not enabled, so it is missing from get_installed_ime_list, yet selecting it by
        // id must still succeed.
        const int tamil = fake.add("com.apple.inputmethod.Tamil.Anjal", "Anjal", false);
        MacosKeyboardBackend backend(fake_paths());
        QVERIFY(backend._macos_select_source(QStringLiteral("com.apple.inputmethod.Tamil.Anjal")));
        QCOMPARE(fake.selected(), tamil);

        // IDs are compared exactly; an unknown one selects nothing.
        fake.reset();
        fake.add("com.apple.keylayout.US", "U.S.");
        backend._activate_klid(QStringLiteral("com.apple.keylayout.us"));
        QCOMPARE(fake.selected(), -1);
    }

    void tells_tamil_by_its_id()
    {
        MacosKeyboardBackend backend(fake_paths());
        // The upper-case "TAMIL" still counts as Tamil.
        QVERIFY(backend._is_tamil_ime(QStringLiteral("com.apple.inputmethod.TAMIL.Anjal")));
        QVERIFY(!backend._is_english_ime(QStringLiteral("com.apple.keylayout.Tamil99")));
        QVERIFY(backend._is_english_ime(QStringLiteral("com.apple.keylayout.French")));
        // A klid that is already plain comes back unchanged.
        QCOMPARE(backend._normalize_klid(QStringLiteral("com.apple.keylayout.US")),
                 QStringLiteral("com.apple.keylayout.US"));
    }

    void libraries_that_do_not_load_give_empty_results()
    {
        fake.set_current(fake.add("com.apple.keylayout.US", "U.S."));
        MacosKeyboardBackend backend({{QStringLiteral("/nonexistent/CoreFoundation")},
                                      {QStringLiteral("/nonexistent/Carbon")}});
        // The non-empty fallback makes this pass only if the optional is present and its list is
        // empty; an empty optional would yield {"x", "y"}.
        QCOMPARE(backend.get_installed_ime_list().value_or(InstalledLayouts{{"x", "y"}}), InstalledLayouts{});
        QCOMPARE(backend._get_current_klid(), QString());
        QVERIFY(!backend._macos_select_source(QStringLiteral("com.apple.keylayout.US")));
        // Switching is still reported as supported when neither library loads.
        QVERIFY(backend.supports_switching());
    }
};

// No GUI application is needed, since the backend touches no widgets.
QTEST_GUILESS_MAIN(TestMacosKeyboardBackend)
#include "test_macos_keyboard_backend.moc"
