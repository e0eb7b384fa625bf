// SPDX-License-Identifier: GPL-3.0-or-later
// The IBus backend against a real ibus-daemon on a private D-Bus session, with m17n's Tamil99
// keymap and US English enabled: the enabled engines as layouts, the global engine as the
// active one and setting it, the pair detected through the same functions as on every
// platform; with the daemon gone, empty answers and the next backend chosen. The address
// lookup (environment, address file, a dead daemon's file) too.
#include "keyboard/ibus_keyboard_backend.h"
#include "keyboard/keyboard_backend_factory.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace kavrel;

namespace {

const QString TAMIL99 = QStringLiteral("m17n:ta:tamil99");
const QString US_ENGLISH = QStringLiteral("xkb:us::eng");
const QString UK_ENGLISH = QStringLiteral("xkb:gb:extd:eng");

// The IBus configuration program that keeps its values in memory, so the test's settings never
// reach a real desktop's.
QString memconf_program()
{
    for (const char* path : {"/usr/libexec/ibus-memconf", "/usr/lib/ibus/ibus-memconf"}) {
        if (QFile::exists(QLatin1String(path)))
            return QLatin1String(path);
    }
    return {};
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

class TestIbusKeyboardBackend : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _home;
    QProcess _session_bus;
    QProcess _ibus;
    QString _address;
    QString _address_file;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "IBUS_ADDRESS", "IBUS_ADDRESS_FILE"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("HOME"), _home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), _home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), _home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), _home.filePath(QStringLiteral("runtime")));
        return env;
    }

    // Calls the daemon's configuration service directly, as the IBus preferences do.
    bool set_preload_engines(const QStringList& names)
    {
        QDBusConnection bus = QDBusConnection::connectToBus(_address, QStringLiteral("test-ibus-config"));
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.IBus.Config"), QStringLiteral("/org/freedesktop/IBus/Config"),
            QStringLiteral("org.freedesktop.IBus.Config"), QStringLiteral("SetValue"));
        call.setArguments({QStringLiteral("general"), QStringLiteral("preload-engines"),
                           QVariant::fromValue(QDBusVariant(names))});
        const bool ok = bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
        QDBusConnection::disconnectFromBus(QStringLiteral("test-ibus-config"));
        return ok;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("ibus-daemon"));
        const QString bus_daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || bus_daemon.isEmpty() || memconf_program().isEmpty())
            QSKIP("ibus-daemon, its memconf program or dbus-daemon is not installed");
        if (!QFile::exists(QStringLiteral("/usr/share/ibus/component/m17n.xml")))
            QSKIP("ibus-m17n is not installed");
        QVERIFY(_home.isValid());
        QVERIFY(QDir().mkpath(_home.filePath(QStringLiteral("runtime"))));
        QFile::setPermissions(_home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // A session bus of the test's own, which reports its address when it is ready.
        _session_bus.setProcessEnvironment(environment());
        _session_bus.start(bus_daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                        QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        QVERIFY2(_session_bus.waitForStarted(10000), qPrintable(_session_bus.errorString()));
        QByteArray session_address;
        QTRY_VERIFY_WITH_TIMEOUT((session_address += _session_bus.readAllStandardOutput()).contains('\n'), 30000);

        // The daemon writes its address file once its bus is listening; it answers a call
        // once it is ready. Both are waited for, however loaded the machine is.
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(session_address.trimmed()));
        _ibus.setProcessEnvironment(env);
        _ibus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _ibus.start(daemon, {QStringLiteral("--panel=disable"), QStringLiteral("--emoji-extension=disable"),
                             QStringLiteral("--config=") + memconf_program(), QStringLiteral("--cache=none")});
        QVERIFY2(_ibus.waitForStarted(10000), qPrintable(_ibus.errorString()));
        const QDir bus_files(_home.filePath(QStringLiteral("config/ibus/bus")));
        QTRY_VERIFY_WITH_TIMEOUT(!bus_files.entryList(QDir::Files).isEmpty(), 60000);
        _address_file = bus_files.filePath(bus_files.entryList(QDir::Files).constFirst());
        QTRY_VERIFY_WITH_TIMEOUT(parse_ibus_address_file([this] {
                                     QFile file(_address_file);
                                     return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                                 }()),
                                 30000);
        QFile file(_address_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        _address = parse_ibus_address_file(file.readAll())->first;
        QTRY_VERIFY_WITH_TIMEOUT(IbusKeyboardBackend::connect(_address) != nullptr, 60000);
        // The configuration program is started by the daemon and comes a moment later.
        QTRY_VERIFY_WITH_TIMEOUT(set_preload_engines({US_ENGLISH, QStringLiteral("xkb:no:such:engine"), TAMIL99}),
                                 60000);
    }

    void cleanupTestCase()
    {
        stop(_ibus);
        stop(_session_bus);
    }

    void lists_reports_and_sets_the_global_engine()
    {
        std::unique_ptr<IbusKeyboardBackend> backend = IbusKeyboardBackend::connect(_address);
        QVERIFY(backend);
        const std::optional<InstalledLayouts> layouts = backend->get_installed_ime_list();
        QVERIFY(layouts);
        // The enabled engines in the user's order, with their long names; an enabled name IBus
        // does not know is left out.
        QCOMPARE(*layouts, (InstalledLayouts{{US_ENGLISH, QStringLiteral("English (US)")},
                                             {TAMIL99, QStringLiteral("ta-tamil99 (m17n)")}}));

        const LayoutChoices choices = detect_layout_choices(*backend, *layouts, {});
        QCOMPARE(choices.tamil, TAMIL99);
        QCOMPARE(choices.english, US_ENGLISH);
        // No engine is global before the first switch.
        QCOMPARE(backend->_get_current_klid(), QString());
        QCOMPARE(get_current_layout_label(*backend, choices), QStringLiteral("Keyboard: System Default"));

        switch_to_tamil_anjal(*backend, choices);
        QTRY_COMPARE_WITH_TIMEOUT(backend->_get_current_klid(), TAMIL99, 30000);
        QCOMPARE(get_current_layout(*backend, choices), 1);
        QCOMPARE(get_current_layout_label(*backend, choices), QStringLiteral("Keyboard: ta-tamil99 (m17n)"));
        switch_to_english_india(*backend, choices);
        QTRY_COMPARE_WITH_TIMEOUT(backend->_get_current_klid(), US_ENGLISH, 30000);
        QCOMPARE(get_current_layout_label(*backend, choices), QStringLiteral("Keyboard: English (US)"));
    }

    // English (United States) is preferred: an English engine listed before it is not the
    // English one; without a US engine, any English engine is.
    void prefers_us_english()
    {
        std::unique_ptr<IbusKeyboardBackend> backend = IbusKeyboardBackend::connect(_address);
        QVERIFY(backend);
        QVERIFY(set_preload_engines({UK_ENGLISH, TAMIL99, US_ENGLISH}));
        const LayoutChoices with_us = detect_layout_choices(*backend, *backend->get_installed_ime_list(), {});
        QCOMPARE(with_us.english, US_ENGLISH);
        QCOMPARE(with_us.tamil, TAMIL99);

        QVERIFY(set_preload_engines({UK_ENGLISH, TAMIL99}));
        const LayoutChoices without_us = detect_layout_choices(*backend, *backend->get_installed_ime_list(), {});
        QCOMPARE(without_us.english, UK_ENGLISH);

        QVERIFY(set_preload_engines({}));
        QCOMPARE(backend->get_installed_ime_list(), InstalledLayouts{});
        QVERIFY(set_preload_engines({US_ENGLISH, TAMIL99}));
    }

    void finds_the_address()
    {
        QCOMPARE(ibus_address_file_name(QStringLiteral("abc"), QStringLiteral(":0")), QStringLiteral("abc-unix-0"));
        QCOMPARE(ibus_address_file_name(QStringLiteral("abc"), QStringLiteral("host:12.1")),
                 QStringLiteral("abc-host-12"));
        QCOMPARE(ibus_address_file_name(QStringLiteral("abc"), QString()), QStringLiteral("abc-unix-0"));
        QVERIFY(!parse_ibus_address_file("# no address\nIBUS_DAEMON_PID=12\n"));

        // The running daemon's file gives its address; a file whose daemon is gone gives none.
        qputenv("IBUS_ADDRESS_FILE", _address_file.toLocal8Bit());
        QCOMPARE(ibus_session_address(), _address);
        const QString stale = _home.filePath(QStringLiteral("stale"));
        QFile file(stale);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("IBUS_ADDRESS=unix:path=/nonexistent\nIBUS_DAEMON_PID=2147483646\n");
        file.close();
        qputenv("IBUS_ADDRESS_FILE", stale.toLocal8Bit());
        QCOMPARE(ibus_session_address(), QString());
        qunsetenv("IBUS_ADDRESS_FILE");
    }

    void the_backend_chosen_with_and_without_the_daemon()
    {
        const std::unique_ptr<KeyboardBackend> chosen = make_free_desktop_keyboard_backend(_address, nullptr);
        QVERIFY(dynamic_cast<IbusKeyboardBackend*>(chosen.get()));

        // The daemon goes away: every call answers empty, and it is no longer chosen.
        std::unique_ptr<IbusKeyboardBackend> backend = IbusKeyboardBackend::connect(_address);
        QVERIFY(backend);
        stop(_ibus);
        QVERIFY(!backend->get_installed_ime_list());
        QCOMPARE(backend->_get_current_klid(), QString());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, backend->_activate_klid(TAMIL99));
        QVERIFY(!IbusKeyboardBackend::connect(_address));
        const std::unique_ptr<KeyboardBackend> next = make_free_desktop_keyboard_backend(_address, nullptr);
        QVERIFY(!next->supports_switching());
        QCOMPARE(next->unavailable_reason(), NO_FREE_DESKTOP_SWITCHING_REASON);
    }
};

QTEST_GUILESS_MAIN(TestIbusKeyboardBackend)
#include "test_ibus_keyboard_backend.moc"
