// SPDX-License-Identifier: GPL-3.0-or-later
// The XKB backend on an X server of the test's own, its keymap set with setxkbmap: the groups
// as layouts, the locked group as the active one, locking a group to switch, the pair detected
// through the same functions as on every platform, the switching area on top of it, and the
// choice of backend when IBus is absent. The layout-ID arithmetic on its own first.
#include "keyboard/keyboard_backend_factory.h"
#include "keyboard/keyboard_switcher.h"
#include "keyboard/xkb_keyboard_backend.h"
#include "keyboard/xkb_layouts.h"
#include "settings/preferences.h"
#include "support/missing_tool.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QtTest>

// Xlib last: its macros would clash with Qt's names.
#include "private_x_server.h"

using namespace kavrel;
using kavrel::test::PrivateXServer;

class TestXkbKeyboardBackend : public QObject {
    Q_OBJECT

private:
    PrivateXServer _x;

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
            KAVREL_MISSING_TOOL("setxkbmap is not installed");
        if (!_x.start())
            KAVREL_MISSING_TOOL("no Xvfb server could be started");
        QVERIFY(XkbKeyboardBackend::usable(_x.display));
    }

    void layout_ids_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("rules, two groups") << "rules" << "us,in" << ",tam" << QStringList{"us", "in(tam)"};
        QTest::newRow("rules, fewer variants") << "rules" << "in,us,gb" << "tamilnet" << QStringList{"in(tamilnet)", "us", "gb"};
        QTest::newRow("rules, one group") << "rules" << "us" << "" << QStringList{"us"};
        QTest::newRow("symbols, two groups") << "symbols" << "pc+us+in(tam):2+inet(evdev)" << ""
                                             << QStringList{"us", "in(tam)"};
        QTest::newRow("symbols, first numbered") << "symbols" << "pc+in(tam_tamilnet):1+gb:2+inet(evdev)+group(alt_shift_toggle)"
                                                 << "" << QStringList{"in(tam_tamilnet)", "gb"};
        QTest::newRow("symbols, gap") << "symbols" << "pc+us+de:3" << "" << QStringList{"us"};
    }

    void layout_ids()
    {
        QFETCH(QString, source);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, ids);
        QCOMPARE(source == u"rules" ? xkb::layout_ids_from_rules(first, second) : xkb::layout_ids_from_symbols(first),
                 ids);
    }

    void tamil_and_english_layouts()
    {
        QVERIFY(xkb::is_tamil_layout(QStringLiteral("in(tam)"), {}));
        QVERIFY(xkb::is_tamil_layout(QStringLiteral("in(tamilnet)"), {}));
        QVERIFY(xkb::is_tamil_layout(QStringLiteral("lk(tam_unicode)"), QStringLiteral("Tamil (Sri Lanka, Unicode)")));
        QVERIFY(!xkb::is_tamil_layout(QStringLiteral("in"), QStringLiteral("Indian")));
        QVERIFY(!xkb::is_tamil_layout(QStringLiteral("in(mal)"), QStringLiteral("Malayalam")));
        QVERIFY(xkb::is_english_layout(QStringLiteral("us")));
        QVERIFY(xkb::is_english_layout(QStringLiteral("gb(extd)")));
        QVERIFY(!xkb::is_english_layout(QStringLiteral("in(eng)")));
        QVERIFY(!xkb::is_english_layout(QStringLiteral("usa")));
    }

    void lists_groups_and_locks_them()
    {
        QVERIFY(_x.set_keymap({"-layout", "us,in", "-variant", ",tam"}));
        XkbKeyboardBackend backend(_x.display);
        const std::optional<InstalledLayouts> layouts = backend.get_installed_ime_list();
        QVERIFY(layouts);
        QCOMPARE(layouts->size(), 2);
        QCOMPARE(layouts->at(0), (InstalledLayout{"us", "English (US)"}));
        QCOMPARE(layouts->at(1).id, QStringLiteral("in(tam)"));
        QVERIFY(layouts->at(1).name.startsWith(u"Tamil"));

        const LayoutChoices choices = detect_layout_choices(backend, *layouts, {});
        QCOMPARE(choices.tamil, QStringLiteral("in(tam)"));
        QCOMPARE(choices.english, QStringLiteral("us"));
        QCOMPARE(backend._get_current_klid(), QStringLiteral("us"));
        QCOMPARE(get_current_layout(backend, choices), 0);

        switch_to_tamil_anjal(backend, choices);
        QTRY_COMPARE(_x.locked_group(), 1);
        QCOMPARE(backend._get_current_klid(), QStringLiteral("in(tam)"));
        QCOMPARE(get_current_layout(backend, choices), 1);
        QCOMPARE(get_current_layout_label(backend, choices), keyboard_label(layouts->at(1).name));

        // A layout the keymap does not have is refused, and nothing changes.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, backend._activate_klid(QStringLiteral("fr")));
        QCOMPARE(_x.locked_group(), 1);

        switch_to_english_india(backend, choices);
        QTRY_COMPARE(_x.locked_group(), 0);
        QCOMPARE(get_current_layout_label(backend, choices), QStringLiteral("Keyboard: English (US)"));
    }

    void one_group_gives_no_pair()
    {
        QVERIFY(_x.set_keymap({"-layout", "us"}));
        XkbKeyboardBackend backend(_x.display);
        const std::optional<InstalledLayouts> layouts = backend.get_installed_ime_list();
        QVERIFY(layouts);
        QCOMPARE(*layouts, (InstalledLayouts{{"us", "English (US)"}}));
        const LayoutChoices choices = detect_layout_choices(backend, *layouts, {});
        QVERIFY(!choices.has_pair());
        QVERIFY(!choices.tamil);

        // A keymap with Tamil first, in its TamilNet variant.
        QVERIFY(_x.set_keymap({"-layout", "in,gb", "-variant", "tam_tamilnet,"}));
        const LayoutChoices tamil_first = detect_layout_choices(backend, *backend.get_installed_ime_list(), {});
        QCOMPARE(tamil_first.tamil, QStringLiteral("in(tam_tamilnet)"));
        QCOMPARE(tamil_first.english, QStringLiteral("gb"));
    }

    // The switching area drives the real server: the Tamil shortcut's handler locks the
    // Tamil group and the label names it; the English one goes back.
    void the_switching_area_locks_the_servers_group()
    {
        QVERIFY(_x.set_keymap({"-layout", "us,in", "-variant", ",tam"}));
        auto backend = std::make_shared<XkbKeyboardBackend>(_x.display);
        QMainWindow window;
        KeyboardSwitcher switcher(backend, &window, window.statusBar());
        switcher.apply_preferences(Preferences{});
        QCOMPARE(switcher.installed_imes().size(), 2);
        QVERIFY(switcher.quick_switch_enabled());
        QCOMPARE(switcher.layout_label->text(), QStringLiteral("Keyboard: English (US)"));

        switcher._quick_switch();
        QTRY_COMPARE(_x.locked_group(), 1);
        QVERIFY(switcher.layout_label->text().startsWith(u"Keyboard: Tamil"));
        QCOMPARE(switcher.current_layout(), 1);
        switcher._quick_switch();
        QTRY_COMPARE(_x.locked_group(), 0);
        QCOMPARE(switcher.layout_label->text(), QStringLiteral("Keyboard: English (US)"));
    }

    // Without IBus the X server's groups are the backend; without either, nothing switches
    // and the reason is given.
    void the_backend_chosen_without_ibus()
    {
        QVERIFY(_x.set_keymap({"-layout", "us,in", "-variant", ",tam"}));
        const std::unique_ptr<KeyboardBackend> xkb =
            make_free_desktop_keyboard_backend(QStringLiteral("unix:path=/nonexistent/ibus-socket"), _x.display);
        QVERIFY(xkb->supports_switching());
        QCOMPARE(xkb->get_installed_ime_list()->size(), 2);

        const std::unique_ptr<KeyboardBackend> none = make_free_desktop_keyboard_backend({}, nullptr);
        QVERIFY(!none->supports_switching());
        QCOMPARE(none->unavailable_reason(), NO_FREE_DESKTOP_SWITCHING_REASON);
        QCOMPARE(none->get_installed_ime_list(), InstalledLayouts{});
    }
};

QTEST_MAIN(TestXkbKeyboardBackend)
#include "test_xkb_keyboard_backend.moc"
