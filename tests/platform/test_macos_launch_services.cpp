// SPDX-License-Identifier: GPL-3.0-or-later
// The macOS default-handler code against a stand-in library that answers its CoreFoundation and
// Launch Services calls: the bundle identifier, reading and setting the Markdown handler, the
// sandbox refusal, and the empty results on every failure, with every string released.
#include "platform/macos_launch_services.h"

#include <QTest>

#include <dlfcn.h>

using namespace kavrel;

namespace {

// Loads the library named by FAKE_LS_LIBRARY with RTLD_GLOBAL when the test object is built. The
// code under test gets its CoreFoundation and Launch Services answers from this library, and the
// test drives it through its fake_ls_* controls. If loading fails, handle stays null, and
// initTestCase reports that.
struct FakeLibrary {
    void* handle = dlopen(FAKE_LS_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    // Looks the symbol up again on every call instead of keeping it. F must match the exported C
    // signature exactly, because reinterpret_cast checks nothing.
    template <typename F> F fn(const char* name) const { return reinterpret_cast<F>(dlsym(handle, name)); }
    void reset() const { fn<void (*)()>("fake_ls_reset")(); }
    void set_bundle(bool has_bundle, const char* id) const
    {
        // The C interface takes the flag as 1 or 0. A true flag with a null id gives a bundle
        // without an identifier, which one data row uses.
        fn<void (*)(int, const char*)>("fake_ls_set_bundle")(has_bundle ? 1 : 0, id);
    }
    void set_handler(const char* type, const char* id) const
    {
        fn<void (*)(const char*, const char*)>("fake_ls_set_handler")(type, id);
    }
    QString handler(const char* type) const
    {
        return QString::fromUtf8(fn<const char* (*)(const char*)>("fake_ls_handler")(type));
    }
    void set_status(int status) const { fn<void (*)(std::int32_t)>("fake_ls_set_status")(status); }
    int calls() const { return fn<int (*)()>("fake_ls_calls")(); }
    int live_strings() const { return fn<int (*)()>("fake_ls_live_strings")(); }
    // Holds the roles mask passed by the most recent Launch Services call. Both reading and
    // setting are checked against _LS_ROLES_ALL.
    std::uint32_t last_role() const { return fn<std::uint32_t (*)()>("fake_ls_last_role")(); }
};

// Each list is tried in order, so the handler must go on to the second entry after the bare name
// fails to load. The same file answers for both frameworks.
MacosLaunchServicesPaths fake_paths()
{
    // A bare name that finds nothing first, as on a machine where the search fails.
    const QString fake = QStringLiteral(FAKE_LS_LIBRARY);
    return {{QStringLiteral("CoreFoundation-not-here"), fake}, {QStringLiteral("CoreServices-not-here"), fake}};
}

// Built from the header's macro; names_and_paths pins its text.
const QString MARKDOWN = QString::fromLatin1(_MACOS_MARKDOWN_UTI);

} // namespace

class TestMacosLaunchServices : public QObject {
    Q_OBJECT

    FakeLibrary fake;
    bool sandboxed = false;
    // The predicate captures this and reads sandboxed on every call, so a test can change the flag
    // after the handler is built. The one handler serves every test in this object.
    MacosDefaultHandler handler{[this] { return sandboxed; }, fake_paths()};

private Q_SLOTS:
    // Every other test depends on the library being loaded.
    void initTestCase() { QVERIFY2(fake.handle, dlerror()); }
    // Clears the fake's scripted bundle, handlers, status and counters, and the sandbox flag.
    // Without this, one test's state would leak into the next.
    void init()
    {
        fake.reset();
        sandboxed = false;
    }
    // Runs after every test, including the failure paths. Each string the code under test created
    // must have been released by then, or that test fails.
    void cleanup() { QCOMPARE(fake.live_strings(), 0); }

    void names_and_paths()
    {
        QCOMPARE(MARKDOWN, QStringLiteral("net.daringfireball.markdown"));
        // This is a 32-bit unsigned value with every bit set.
        QCOMPARE(_LS_ROLES_ALL, 4294967295u);
        const MacosLaunchServicesPaths paths = default_macos_launch_services_paths();
        QCOMPARE(paths.core_foundation,
                 QStringList({"CoreFoundation", "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation"}));
        QCOMPARE(paths.core_services,
                 QStringList({"CoreServices", "/System/Library/Frameworks/CoreServices.framework/CoreServices"}));
    }

    void outside_a_bundle_nothing_can_be_set_data()
    {
        QTest::addColumn<bool>("has_bundle");
        QTest::newRow("no main bundle") << false;
        QTest::newRow("bundle without identifier") << true;
    }

    void outside_a_bundle_nothing_can_be_set()
    {
        // Neither row gives an identifier. The result must be empty whether the main bundle is
        // missing or has no identifier.
        QFETCH(bool, has_bundle);
        fake.set_bundle(has_bundle, nullptr);
        fake.set_handler("net.daringfireball.markdown", "");
        QCOMPARE(handler.bundle_identifier(), QString());
        QVERIFY(!handler._macos_markdown_is_default()); // an empty handler does not match an empty bundle
        // Setting with an empty identifier must fail, and the handler must stay empty, as the next
        // line checks.
        QVERIFY(!handler.set_default_handler(MARKDOWN, handler.bundle_identifier()));
        QCOMPARE(fake.handler("net.daringfireball.markdown"), QString());
    }

    void reads_and_sets_the_markdown_handler()
    {
        fake.set_bundle(true, "org.kavrel.Kavrel");
        QCOMPARE(handler.bundle_identifier(), QStringLiteral("org.kavrel.Kavrel"));
        QCOMPARE(handler.default_handler(MARKDOWN), QString()); // none registered
        QVERIFY(!handler._macos_markdown_is_default());

        fake.set_handler("net.daringfireball.markdown", "com.example.Typora");
        QCOMPARE(handler.default_handler(MARKDOWN), QStringLiteral("com.example.Typora"));
        // Reading the current handler asks for all roles.
        QCOMPARE(fake.last_role(), _LS_ROLES_ALL);

        QVERIFY(handler.set_default_handler(MARKDOWN, handler.bundle_identifier()));
        QCOMPARE(fake.last_role(), _LS_ROLES_ALL);
        QCOMPARE(fake.handler("net.daringfireball.markdown"), QStringLiteral("org.kavrel.Kavrel"));
        QVERIFY(handler._macos_markdown_is_default());
    }

    void letter_case_does_not_matter_for_this_application()
    {
        fake.set_bundle(true, "org.kavrel.Kavrel");
        fake.set_handler("net.daringfireball.markdown", "ORG.KAVREL.kavrel");
        QVERIFY(handler._macos_markdown_is_default());
        fake.set_handler("net.daringfireball.markdown", "org.kavrel.Kavrel2");
        QVERIFY(!handler._macos_markdown_is_default());
    }

    void a_refusal_by_launch_services_is_false()
    {
        fake.set_bundle(true, "org.kavrel.Kavrel");
        fake.set_status(-10814); // kLSApplicationNotFoundErr
        QVERIFY(!handler.set_default_handler(MARKDOWN, QStringLiteral("org.kavrel.Kavrel")));
        // Exactly one call is made: the refusal is reported as false, not retried.
        QCOMPARE(fake.calls(), 1);
    }

    void inside_the_sandbox_setting_is_refused_before_launch_services()
    {
        sandboxed = true;
        fake.set_bundle(true, "org.kavrel.Kavrel");
        fake.set_handler("net.daringfireball.markdown", "com.example.Typora");
        QVERIFY(!handler.set_default_handler(MARKDOWN, QStringLiteral("org.kavrel.Kavrel")));
        // No call is counted, so the sandbox check comes before any Launch Services call.
        QCOMPARE(fake.calls(), 0);
        QCOMPARE(handler.default_handler(MARKDOWN), QStringLiteral("com.example.Typora")); // reading still works
        QCOMPARE(fake.calls(), 1);
    }

    void texts_too_long_for_the_buffer_read_as_empty()
    {
        const std::string too_long(512, 'x'); // 512 bytes and the terminator do not fit in 512
        // 511 characters and the terminator fill the 512-byte buffer exactly, so this text must
        // come back whole.
        const std::string longest(511, 'y');
        fake.set_bundle(true, too_long.c_str());
        QCOMPARE(handler.bundle_identifier(), QString());
        fake.set_handler("net.daringfireball.markdown", longest.c_str());
        QCOMPARE(handler.default_handler(MARKDOWN), QString::fromStdString(longest));
    }

    void libraries_that_do_not_load_give_empty_results()
    {
        fake.set_bundle(true, "org.kavrel.Kavrel");
        fake.set_handler("net.daringfireball.markdown", "org.kavrel.Kavrel");
        // Both lists hold only paths that do not exist, so neither framework loads. Every query
        // must give its empty result.
        MacosDefaultHandler missing([] { return false; }, {{QStringLiteral("/nonexistent/CoreFoundation")},
                                                           {QStringLiteral("/nonexistent/CoreServices")}});
        QCOMPARE(missing.bundle_identifier(), QString());
        QCOMPARE(missing.default_handler(MARKDOWN), QString());
        QVERIFY(!missing.set_default_handler(MARKDOWN, QStringLiteral("org.kavrel.Kavrel")));
        QVERIFY(!missing._macos_markdown_is_default());
        // The fake counted nothing, so each query stopped at the failed load.
        QCOMPARE(fake.calls(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMacosLaunchServices)
#include "test_macos_launch_services.moc"
