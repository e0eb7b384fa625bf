// SPDX-License-Identifier: GPL-3.0-or-later
// The IBus backend against a real ibus-daemon on a private D-Bus session, with m17n's Tamil99
// keymap and US English enabled: the enabled engines as layouts, the global engine as the
// active one and setting it, the pair detected through the same functions as on every
// platform; with the daemon gone, empty answers and the next backend chosen. The address
// lookup (environment, address file, a dead daemon's file) too.
#include "keyboard/ibus_keyboard_backend.h"
#include "keyboard/keyboard_backend_factory.h"
#include "support/missing_tool.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kavrel;
using namespace std::chrono_literals;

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

// Start-up's wait for the daemon, stretched for a loaded test machine.
constexpr std::chrono::milliseconds PATIENCE{30000};

// A local socket whose connections the system takes (up to its backlog) and nobody ever
// answers: a daemon that hangs.
class SilentListener {
public:
    explicit SilentListener(const QString& path)
    {
        _fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(where.sun_path, name.constData(), size_t(name.size()));
        _listening = _fd >= 0 && ::bind(_fd, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) == 0
            && ::listen(_fd, 16) == 0;
    }
    ~SilentListener()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    bool listening() const { return _listening; }

private:
    int _fd = -1;
    bool _listening = false;
};

// A socket in front of the daemon's that takes connections and keeps them waiting until
// `answer()`, from which on it relays each one to the daemon, both ways.
class LateRelay : public QObject {
public:
    LateRelay(const QString& path, std::pair<QString, bool> daemon) : _daemon(std::move(daemon))
    {
        QObject::connect(&_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* client = _server.nextPendingConnection()) {
                client->setParent(this);
                _clients.append(client);
                if (_answering)
                    _relay(client);
            }
        });
        _server.listen(path);
    }
    bool listening() const { return _server.isListening(); }
    // Relays every connection, those waiting now and those to come.
    void answer()
    {
        _answering = true;
        for (QLocalSocket* client : std::as_const(_clients))
            _relay(client);
    }

private:
    void _relay(QLocalSocket* client)
    {
        if (client->state() != QLocalSocket::ConnectedState)
            return;
        auto* daemon = new QLocalSocket(this);
        QObject::connect(client, &QLocalSocket::readyRead, daemon, [client, daemon] {
            if (daemon->state() == QLocalSocket::ConnectedState)
                daemon->write(client->readAll());
        });
        QObject::connect(daemon, &QLocalSocket::readyRead, client, [client, daemon] { client->write(daemon->readAll()); });
        QObject::connect(client, &QLocalSocket::disconnected, daemon, &QLocalSocket::disconnectFromServer);
        QObject::connect(daemon, &QLocalSocket::disconnected, client, &QLocalSocket::disconnectFromServer);
        QObject::connect(daemon, &QLocalSocket::connected, client, [client, daemon] { daemon->write(client->readAll()); });
        if (_daemon.second)
            daemon->setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        daemon->connectToServer(_daemon.first);
    }

    std::pair<QString, bool> _daemon;
    QLocalServer _server;
    QList<QLocalSocket*> _clients;
    bool _answering = false;
};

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

    // The daemon's own socket, from its address: a path, or a name in the abstract namespace.
    std::pair<QString, bool> daemon_socket() const
    {
        for (const QString& pair : _address.mid(_address.indexOf(QLatin1Char(':')) + 1).split(QLatin1Char(','))) {
            const qsizetype equals = pair.indexOf(QLatin1Char('='));
            const QString key = pair.left(equals);
            if (key == u"path" || key == u"abstract")
                return {QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(equals + 1).toUtf8())),
                        key == u"abstract"};
        }
        return {};
    }

    // The daemon's global engine as a backend started now reads it.
    QString global_engine() const
    {
        const std::unique_ptr<IbusKeyboardBackend> fresh = IbusKeyboardBackend::connect(_address, PATIENCE);
        return fresh ? fresh->_get_current_klid() : QStringLiteral("(no answer)");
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
            KAVREL_MISSING_TOOL("ibus-daemon, its memconf program or dbus-daemon is not installed");
        if (!QFile::exists(QStringLiteral("/usr/share/ibus/component/m17n.xml")))
            KAVREL_MISSING_TOOL("ibus-m17n is not installed");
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
        QTRY_VERIFY_WITH_TIMEOUT(IbusKeyboardBackend::connect(_address, PATIENCE) != nullptr, 60000);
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
        std::unique_ptr<IbusKeyboardBackend> backend = IbusKeyboardBackend::connect(_address, PATIENCE);
        QVERIFY(backend);
        QVERIFY(backend->answered());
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

        // A switch shows at once, and the daemon makes the engine global.
        switch_to_tamil_anjal(*backend, choices);
        QCOMPARE(backend->_get_current_klid(), TAMIL99);
        QCOMPARE(get_current_layout(*backend, choices), 1);
        QCOMPARE(get_current_layout_label(*backend, choices), QStringLiteral("Keyboard: ta-tamil99 (m17n)"));
        QTRY_COMPARE_WITH_TIMEOUT(global_engine(), TAMIL99, 30000);
        switch_to_english_india(*backend, choices);
        QCOMPARE(get_current_layout_label(*backend, choices), QStringLiteral("Keyboard: English (US)"));
        QTRY_COMPARE_WITH_TIMEOUT(global_engine(), US_ENGLISH, 30000);
        QCOMPARE(backend->_get_current_klid(), US_ENGLISH);
    }

    // English (United States) is preferred: an English engine listed before it is not the
    // English one; without a US engine, any English engine is. Each listing is the daemon's
    // latest answer, so a change of the enabled engines shows a moment later.
    void prefers_us_english()
    {
        std::unique_ptr<IbusKeyboardBackend> backend = IbusKeyboardBackend::connect(_address, PATIENCE);
        QVERIFY(backend);
        int changes = 0;
        backend->set_change_listener([&changes] { ++changes; });
        QVERIFY(set_preload_engines({UK_ENGLISH, TAMIL99, US_ENGLISH}));
        QTRY_COMPARE_WITH_TIMEOUT(backend->get_installed_ime_list().value_or(InstalledLayouts{}).size(), qsizetype(3), 30000);
        QCOMPARE(changes, 1);
        const LayoutChoices with_us = detect_layout_choices(*backend, *backend->get_installed_ime_list(), {});
        QCOMPARE(with_us.english, US_ENGLISH);
        QCOMPARE(with_us.tamil, TAMIL99);

        QVERIFY(set_preload_engines({UK_ENGLISH, TAMIL99}));
        QTRY_COMPARE_WITH_TIMEOUT(backend->get_installed_ime_list().value_or(InstalledLayouts{}).size(), qsizetype(2), 30000);
        const LayoutChoices without_us = detect_layout_choices(*backend, *backend->get_installed_ime_list(), {});
        QCOMPARE(without_us.english, UK_ENGLISH);

        QVERIFY(set_preload_engines({}));
        QTRY_COMPARE_WITH_TIMEOUT(backend->get_installed_ime_list(), std::optional(InstalledLayouts{}), 30000);
        QVERIFY(set_preload_engines({US_ENGLISH, TAMIL99}));
    }

    // A daemon that takes its socket's connections and never answers holds up neither the
    // start nor any call: start-up waits half a second and goes on with the IBus backend,
    // whose calls answer at once from what is known (nothing yet).
    void a_silent_daemon_holds_up_nothing()
    {
        const QString path = _home.filePath(QStringLiteral("silent-bus"));
        SilentListener silent(path);
        QVERIFY(silent.listening());
        const QString address = QStringLiteral("unix:path=") + path + QStringLiteral(",guid=0123");
        QCOMPARE(probe_dbus_peer(address, 200ms), DbusPeerProbe::Silent);

        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<IbusKeyboardBackend> backend = IbusKeyboardBackend::connect(address);
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(backend);
        QVERIFY(!backend->answered());
        clock.restart();
        for (int i = 0; i < 10; ++i) {
            QVERIFY(!backend->get_installed_ime_list());
            QCOMPARE(backend->_get_current_klid(), i == 0 ? QString() : TAMIL99);
            backend->_activate_klid(TAMIL99);
        }
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));

        clock.restart();
        const std::unique_ptr<KeyboardBackend> chosen = make_free_desktop_keyboard_backend(address, nullptr);
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(dynamic_cast<IbusKeyboardBackend*>(chosen.get()));
    }

    // A daemon that answers only after start-up went on without it: its engines reach the
    // backend, and the listener hears of them, when they come.
    void a_late_answer_is_applied()
    {
        const QString path = _home.filePath(QStringLiteral("late-bus"));
        LateRelay relay(path, daemon_socket());
        QVERIFY(relay.listening());
        QVERIFY(!daemon_socket().first.isEmpty());
        const QString address = QStringLiteral("unix:path=") + path;
        std::unique_ptr<IbusKeyboardBackend> backend = IbusKeyboardBackend::connect(address);
        QVERIFY(backend);
        QVERIFY(!backend->answered());
        int changes = 0;
        backend->set_change_listener([&changes] { ++changes; });
        QVERIFY(!backend->get_installed_ime_list());
        relay.answer();
        QTRY_VERIFY_WITH_TIMEOUT(backend->answered(), 30000);
        QVERIFY(changes >= 1);
        QCOMPARE(backend->get_installed_ime_list(),
                 std::optional(InstalledLayouts{{US_ENGLISH, QStringLiteral("English (US)")},
                                                {TAMIL99, QStringLiteral("ta-tamil99 (m17n)")}}));
        QVERIFY(backend->_is_tamil_ime(TAMIL99));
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
        QVERIFY(!chosen->get_installed_ime_list()->isEmpty());

        // The daemon goes away: the calls come to answer empty, a switch is undone, and it is
        // no longer chosen.
        std::unique_ptr<IbusKeyboardBackend> backend = IbusKeyboardBackend::connect(_address, PATIENCE);
        QVERIFY(backend);
        QVERIFY(backend->get_installed_ime_list());
        stop(_ibus);
        QTRY_VERIFY_WITH_TIMEOUT(!backend->get_installed_ime_list(), 30000);
        backend->_activate_klid(TAMIL99);
        QTRY_COMPARE_WITH_TIMEOUT(backend->_get_current_klid(), QString(), 30000);
        QVERIFY(!IbusKeyboardBackend::connect(_address));
        const std::unique_ptr<KeyboardBackend> next = make_free_desktop_keyboard_backend(_address, nullptr);
        QVERIFY(!next->supports_switching());
        QCOMPARE(next->unavailable_reason(), NO_FREE_DESKTOP_SWITCHING_REASON);
    }
};

QTEST_GUILESS_MAIN(TestIbusKeyboardBackend)
#include "test_ibus_keyboard_backend.moc"
