// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/ibus_keyboard_backend.h"

#include <QAtomicInt>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kavrel {
namespace {

const QString IBUS_SERVICE = QStringLiteral("org.freedesktop.IBus");
const QString IBUS_PATH = QStringLiteral("/org/freedesktop/IBus");
const QString IBUS_INTERFACE = QStringLiteral("org.freedesktop.IBus");
const QString CONFIG_SERVICE = QStringLiteral("org.freedesktop.IBus.Config");
const QString CONFIG_PATH = QStringLiteral("/org/freedesktop/IBus/Config");
const QString CONFIG_INTERFACE = QStringLiteral("org.freedesktop.IBus.Config");

// A D-Bus value with any number of variant wrappings taken off.
QVariant unwrapped(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

// An engine description as IBus serialises it: ("IBusEngineDesc", a{sv} attachments, name,
// long name, description, language, licence, author, icon, layout, rank, ...).
std::optional<IbusKeyboardBackend::Engine> engine_from(const QVariant& value)
{
    const QVariant inner = unwrapped(value);
    if (inner.userType() != qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = qvariant_cast<QDBusArgument>(inner);
    if (argument.currentType() != QDBusArgument::StructureType)
        return std::nullopt;
    argument.beginStructure();
    QString type;
    argument >> type;
    if (type != u"IBusEngineDesc" || argument.currentType() != QDBusArgument::MapType) {
        argument.endStructure();
        return std::nullopt;
    }
    argument.beginMap();
    while (!argument.atEnd()) {
        argument.beginMapEntry();
        QString key;
        QDBusVariant attachment;
        argument >> key >> attachment;
        argument.endMapEntry();
    }
    argument.endMap();
    IbusKeyboardBackend::Engine engine;
    QString description, licence, author, icon;
    argument >> engine.name >> engine.long_name >> description >> engine.language >> licence >> author >> icon
        >> engine.layout;
    argument.endStructure();
    if (engine.name.isEmpty())
        return std::nullopt;
    return engine;
}

QList<IbusKeyboardBackend::Engine> engines_from(const QVariant& value)
{
    QList<IbusKeyboardBackend::Engine> engines;
    const QVariant inner = unwrapped(value);
    if (inner.userType() != qMetaTypeId<QDBusArgument>())
        return engines;
    const QDBusArgument argument = qvariant_cast<QDBusArgument>(inner);
    if (argument.currentType() != QDBusArgument::ArrayType)
        return engines;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant item;
        argument >> item;
        if (std::optional<IbusKeyboardBackend::Engine> engine = engine_from(item.variant()))
            engines.append(*engine);
    }
    argument.endArray();
    return engines;
}

QStringList strings_from(const QVariant& value)
{
    const QVariant inner = unwrapped(value);
    if (inner.userType() == qMetaTypeId<QDBusArgument>()) {
        QStringList list;
        qvariant_cast<QDBusArgument>(inner) >> list;
        return list;
    }
    return inner.toStringList();
}

// The primary language of an IBus language tag ("ta", "en_US", "en-GB" give "ta", "en", "en").
QString primary_language(const QString& language)
{
    static const QRegularExpression separator(QStringLiteral("[-_]"));
    const qsizetype end = language.indexOf(separator);
    return (end < 0 ? language : language.left(end)).toLower();
}

bool is_us_english(const IbusKeyboardBackend::Engine& engine)
{
    const QString language = engine.language.toLower();
    return language == u"en_us" || language == u"en-us" || engine.layout == u"us";
}

bool process_alive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

QString machine_id()
{
    for (const char* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            const QString id = QString::fromLatin1(file.readAll()).trimmed();
            if (!id.isEmpty())
                return id;
        }
    }
    return {};
}

// The address in the address file at `path` while the daemon that wrote it is alive.
QString live_address_in(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto written = parse_ibus_address_file(file.read(64 * 1024));
    return written && process_alive(written->second) ? written->first : QString();
}

} // namespace

QString ibus_address_file_name(const QString& machine_id, const QString& x_display)
{
    QString host = QStringLiteral("unix");
    QString number = QStringLiteral("0");
    const qsizetype colon = x_display.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        if (colon > 0)
            host = x_display.left(colon);
        number = x_display.mid(colon + 1);
        const qsizetype dot = number.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            number.truncate(dot);
    }
    return machine_id + QLatin1Char('-') + host + QLatin1Char('-') + number;
}

std::optional<std::pair<QString, qint64>> parse_ibus_address_file(const QByteArray& contents)
{
    QString address;
    qint64 pid = 0;
    for (const QByteArray& raw : contents.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("IBUS_ADDRESS="))
            address = QString::fromUtf8(line.mid(13));
        else if (line.startsWith("IBUS_DAEMON_PID="))
            pid = line.mid(16).toLongLong();
    }
    if (address.isEmpty() || pid <= 0)
        return std::nullopt;
    return std::pair{address, pid};
}

QString ibus_session_address()
{
    try {
        const QString given = qEnvironmentVariable("IBUS_ADDRESS");
        if (!given.isEmpty())
            return given;
        const QString file = qEnvironmentVariable("IBUS_ADDRESS_FILE");
        if (!file.isEmpty())
            return live_address_in(file);
        const QString id = machine_id();
        if (id.isEmpty())
            return {};
        const QDir bus(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                       + QStringLiteral("/ibus/bus"));
        const QString named = bus.filePath(ibus_address_file_name(id, qEnvironmentVariable("DISPLAY")));
        if (const QString address = live_address_in(named); !address.isEmpty())
            return address;
        // A daemon started for another display name of this machine (a Wayland session names
        // its file differently): the newest file whose daemon is alive.
        for (const QFileInfo& info :
             bus.entryInfoList({id + QStringLiteral("-*")}, QDir::Files, QDir::Time)) {
            if (const QString address = live_address_in(info.filePath()); !address.isEmpty())
                return address;
        }
    } catch (...) {
    }
    return {};
}

DbusPeerProbe probe_dbus_peer(const QString& address, std::chrono::milliseconds timeout)
{
    try {
        // "unix:path=/run/…,guid=…" or "unix:abstract=/tmp/…,guid=…"; several may follow one
        // another, separated by ';', and values may be percent-escaped.
        for (const QString& entry : address.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (!entry.startsWith(QLatin1String("unix:")))
                continue;
            QByteArray path;
            bool abstract = false;
            for (const QString& pair : entry.mid(5).split(QLatin1Char(','))) {
                const qsizetype equals = pair.indexOf(QLatin1Char('='));
                const QString key = pair.left(equals);
                const QByteArray value = QByteArray::fromPercentEncoding(pair.mid(equals + 1).toUtf8());
                if (key == u"path" || key == u"abstract") {
                    path = value;
                    abstract = key == u"abstract";
                }
            }
            if (path.isEmpty())
                continue;
            sockaddr_un where{};
            where.sun_family = AF_UNIX;
            const qsizetype offset = abstract ? 1 : 0; // an abstract name starts with a NUL byte
            if (path.size() + offset >= qsizetype(sizeof(where.sun_path)))
                return DbusPeerProbe::Unreachable;
            std::memcpy(where.sun_path + offset, path.constData(), size_t(path.size()));
            const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));

            // Non-blocking: a local connect waits only when the peer's backlog is full, which
            // a peer that never accepts reaches sooner or later.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0)
                return DbusPeerProbe::Unreachable;
            const auto close_fd = qScopeGuard([fd] { ::close(fd); });
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&where), length) != 0)
                return errno == EAGAIN ? DbusPeerProbe::Silent : DbusPeerProbe::Unreachable;
            const QByteArray hello =
                QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(qulonglong(::getuid())).toHex() + "\r\n";
            if (::send(fd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) != hello.size())
                return DbusPeerProbe::Unreachable;
            pollfd wait{fd, POLLIN, 0};
            const QDeadlineTimer deadline(timeout.count());
            for (;;) {
                const int ready = ::poll(&wait, 1, int(std::max<qint64>(0, deadline.remainingTime())));
                if (ready > 0) {
                    char reply[64];
                    // Any reply ("OK …", "REJECTED …") means a live peer; the end of the stream does not.
                    return ::recv(fd, reply, sizeof(reply), 0) > 0 ? DbusPeerProbe::Answers : DbusPeerProbe::Unreachable;
                }
                if (ready == 0)
                    return DbusPeerProbe::Silent;
                if (errno != EINTR)
                    return DbusPeerProbe::Unreachable;
            }
        }
    } catch (...) {
        return DbusPeerProbe::Unreachable;
    }
    return DbusPeerProbe::Answers;
}

// --- The backend's thread ---------------------------------------------------------------------

// What the backend and its worker share. `context` is the GUI-thread object that answers go
// to, null once the backend is gone; while `starting`, connect() waits for the first answer and
// takes it from here instead.
struct IbusKeyboardBackend::Shared {
    std::mutex mutex;
    std::condition_variable started;
    QObject* context = nullptr;
    bool starting = true;
    enum class Start { Waiting, Connected, Failed } start = Start::Waiting;
    std::optional<Listing> first_listing;
    QString first_active;

    // Runs `answer` on the GUI thread, unless the backend is gone by then.
    template <typename Answer> void deliver(Answer answer)
    {
        const std::lock_guard lock(mutex);
        if (context)
            QMetaObject::invokeMethod(context, std::move(answer), Qt::QueuedConnection);
    }
};

// Lives on the backend's thread and makes every call to the daemon there.
class IbusKeyboardBackend::Worker : public QObject {
public:
    // How long a silent daemon is left alone before it is asked again.
    static constexpr int RETRY_MS = 1000;

    Worker(QString address, std::shared_ptr<Shared> shared, IbusKeyboardBackend* backend)
        : _address(std::move(address)), _shared(std::move(shared)), _backend(backend)
    {
    }
    ~Worker() override
    {
        if (_connected)
            QDBusConnection::disconnectFromBus(_connection_name);
    }

    // Finds the daemon, connects, and gives the first listing (none when it could not be read)
    // and the global engine.
    void start()
    {
        const DbusPeerProbe probe = probe_dbus_peer(_address, CALL_TIMEOUT);
        if (probe == DbusPeerProbe::Silent) {
            QTimer::singleShot(RETRY_MS, this, &Worker::start);
            return;
        }
        const bool connected = probe == DbusPeerProbe::Answers && _connect();
        const std::optional<Listing> listing = connected ? _list() : std::nullopt;
        const QString active = connected ? _active().value_or(QString()) : QString();
        const std::unique_lock lock(_shared->mutex);
        if (_shared->starting) {
            _shared->start = connected ? Shared::Start::Connected : Shared::Start::Failed;
            _shared->first_listing = listing;
            _shared->first_active = active;
            _shared->started.notify_all();
        } else if (_shared->context && connected) {
            // Start-up went on without the daemon: its first answer comes late.
            QMetaObject::invokeMethod(_shared->context, [backend = _backend, listing, active] {
                backend->_answered = true;
                backend->_take_listing(listing);
                backend->_take_active(active, false);
            }, Qt::QueuedConnection);
        }
    }

    void list()
    {
        std::optional<Listing> listing = _connected ? _list() : std::nullopt;
        _shared->deliver([backend = _backend, listing] { backend->_take_listing(listing); });
    }

    void read_active(bool after_activation = false)
    {
        std::optional<QString> active = _connected ? _active() : std::nullopt;
        _shared->deliver(
            [backend = _backend, active, after_activation] { backend->_take_active(active, after_activation); });
    }

    // Makes `id` the global engine; what is global afterwards goes back as the answer.
    void activate(const QString& id)
    {
        if (_connected) {
            try {
                _call(IBUS_SERVICE, IBUS_PATH, IBUS_INTERFACE, QStringLiteral("SetGlobalEngine"), {id});
            } catch (...) {
            }
        }
        read_active(true);
    }

private:
    bool _connect()
    {
        try {
            static QAtomicInt serial;
            _connection_name = QStringLiteral("kavrel-ibus-%1").arg(serial.fetchAndAddRelaxed(1));
            _connected = QDBusConnection::connectToBus(_address, _connection_name).isConnected();
            if (!_connected) {
                QDBusConnection::disconnectFromBus(_connection_name);
                return false;
            }
            // The daemon answers, or there is no backend.
            _call(IBUS_SERVICE, IBUS_PATH, IBUS_INTERFACE, QStringLiteral("GetUseGlobalEngine"), {});
            return true;
        } catch (...) {
            return false;
        }
    }

    // Calls `method` of the daemon (or of its configuration service); throws on an error reply.
    QDBusMessage _call(const QString& service, const QString& path, const QString& interface, const QString& method,
                       const QVariantList& arguments) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply =
            QDBusConnection(_connection_name).call(message, QDBus::Block, int(CALL_TIMEOUT.count()));
        if (reply.type() != QDBusMessage::ReplyMessage)
            throw std::runtime_error(reply.errorMessage().isEmpty() ? "IBus did not answer"
                                                                     : reply.errorMessage().toStdString());
        return reply;
    }

    std::optional<Listing> _list() const
    {
        try {
            // The engines the user enabled, in the user's order, as IBus's configuration holds them.
            const QDBusMessage preload =
                _call(CONFIG_SERVICE, CONFIG_PATH, CONFIG_INTERFACE, QStringLiteral("GetValue"),
                      {QStringLiteral("general"), QStringLiteral("preload-engines")});
            const QStringList names =
                preload.arguments().isEmpty() ? QStringList() : strings_from(preload.arguments().constFirst());
            Listing listing;
            if (!names.isEmpty()) {
                const QDBusMessage reply =
                    _call(IBUS_SERVICE, IBUS_PATH, IBUS_INTERFACE, QStringLiteral("GetEnginesByNames"), {names});
                if (!reply.arguments().isEmpty()) {
                    for (const Engine& engine : engines_from(reply.arguments().constFirst()))
                        listing.engines.insert(engine.name, engine);
                }
            }
            // Names IBus does not know (an engine since removed) and repeated names are left out.
            QSet<QString> listed;
            for (const QString& name : names) {
                const auto engine = listing.engines.constFind(name);
                if (engine == listing.engines.cend() || listed.contains(name))
                    continue;
                listed.insert(name);
                listing.layouts.append({name, engine->long_name.isEmpty() ? name : engine->long_name});
            }
            return listing;
        } catch (...) {
            return std::nullopt;
        }
    }

    // The global engine's name, empty text when none is global; none when the daemon did not answer.
    std::optional<QString> _active() const
    {
        // The method, and where a later IBus has dropped it, the property it stands for. Without a
        // global engine both fail ("No global engine").
        const std::pair<QString, QVariantList> readings[] = {
            {QStringLiteral("GetGlobalEngine"), {}},
            {QStringLiteral("Get"), {IBUS_INTERFACE, QStringLiteral("GlobalEngine")}},
        };
        bool answered = false;
        for (const auto& [method, arguments] : readings) {
            const QString interface =
                arguments.isEmpty() ? IBUS_INTERFACE : QStringLiteral("org.freedesktop.DBus.Properties");
            QDBusMessage message = QDBusMessage::createMethodCall(IBUS_SERVICE, IBUS_PATH, interface, method);
            message.setArguments(arguments);
            const QDBusMessage reply =
                QDBusConnection(_connection_name).call(message, QDBus::Block, int(CALL_TIMEOUT.count()));
            if (reply.type() == QDBusMessage::ReplyMessage) {
                if (reply.arguments().isEmpty())
                    return QString();
                const std::optional<Engine> engine = engine_from(reply.arguments().constFirst());
                return engine ? engine->name : QString();
            }
            // An error reply is an answer ("No global engine"); silence or a lost daemon is not.
            if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() != u"org.freedesktop.DBus.Error.NoReply"
                && reply.errorName() != u"org.freedesktop.DBus.Error.Disconnected")
                answered = true;
        }
        return answered ? std::optional<QString>(QString()) : std::nullopt;
    }

    QString _address;
    std::shared_ptr<Shared> _shared;
    IbusKeyboardBackend* _backend;
    QString _connection_name;
    bool _connected = false;
};

// --- The backend on the GUI thread ------------------------------------------------------------

std::unique_ptr<IbusKeyboardBackend> IbusKeyboardBackend::connect(const QString& address,
                                                                  std::chrono::milliseconds wait)
{
    std::unique_ptr<IbusKeyboardBackend> backend(new IbusKeyboardBackend(address));
    std::unique_lock lock(backend->_shared->mutex);
    backend->_shared->started.wait_for(lock, wait,
                                       [&backend] { return backend->_shared->start != Shared::Start::Waiting; });
    backend->_shared->starting = false;
    switch (backend->_shared->start) {
    case Shared::Start::Failed:
        lock.unlock();
        return nullptr;
    case Shared::Start::Connected:
        backend->_answered = true;
        if (const std::optional<Listing>& listing = backend->_shared->first_listing) {
            backend->_layouts = listing->layouts;
            backend->_engines = listing->engines;
        }
        backend->_active = backend->_shared->first_active;
        break;
    case Shared::Start::Waiting:
        break;
    }
    return backend;
}

IbusKeyboardBackend::IbusKeyboardBackend(const QString& address)
    : _shared(std::make_shared<Shared>()), _context(std::make_unique<QObject>())
{
    _shared->context = _context.get();
    _thread = new QThread;
    _thread->setObjectName(QStringLiteral("kavrel-ibus"));
    _worker = new Worker(address, _shared, this);
    _worker->moveToThread(_thread);
    _thread->start();
    QMetaObject::invokeMethod(_worker, [worker = _worker] { worker->start(); }, Qt::QueuedConnection);
}

IbusKeyboardBackend::~IbusKeyboardBackend()
{
    {
        const std::lock_guard lock(_shared->mutex);
        _shared->context = nullptr;
    }
    // Answers still on their way go with their receiver.
    _context.reset();
    _thread->quit();
    // A call or a probe under way ends within its time-out. Only a daemon that answered the
    // probe and then hangs in D-Bus's own connect can hold the thread longer; then the thread
    // is left to end with the process rather than holding up the window.
    if (_thread->wait(QDeadlineTimer(2 * CALL_TIMEOUT.count() + 500))) {
        delete _worker;
        delete _thread;
    }
}

std::optional<InstalledLayouts> IbusKeyboardBackend::get_installed_ime_list()
{
    if (!_listing_asked) {
        _listing_asked = true;
        QMetaObject::invokeMethod(_worker, [worker = _worker] { worker->list(); }, Qt::QueuedConnection);
    }
    return _layouts;
}

QString IbusKeyboardBackend::_get_current_klid()
{
    if (!_active_asked) {
        _active_asked = true;
        QMetaObject::invokeMethod(_worker, [worker = _worker] { worker->read_active(); }, Qt::QueuedConnection);
    }
    return _active;
}

void IbusKeyboardBackend::_activate_klid(const QString& id)
{
    _active = id;
    _active_asked = true;
    ++_activations_pending;
    QMetaObject::invokeMethod(_worker, [worker = _worker, id] { worker->activate(id); }, Qt::QueuedConnection);
}

void IbusKeyboardBackend::_take_listing(std::optional<Listing> listing)
{
    _listing_asked = false;
    if (!listing) {
        // The daemon did not answer: nothing is known any more, and nobody needs telling.
        _layouts.reset();
        return;
    }
    const bool changed = _layouts != listing->layouts;
    _layouts = listing->layouts;
    _engines = listing->engines;
    if (changed && _listener)
        _listener();
}

void IbusKeyboardBackend::_take_active(std::optional<QString> active, bool after_activation)
{
    if (after_activation && _activations_pending > 0)
        --_activations_pending;
    // Read before a later switch reached the daemon: what that switch leaves comes next.
    if (_activations_pending > 0)
        return;
    _active_asked = false;
    const QString now = active.value_or(QString());
    if (now == _active)
        return;
    _active = now;
    if (_listener)
        _listener();
}

std::optional<IbusKeyboardBackend::Engine> IbusKeyboardBackend::_engine(const QString& id) const
{
    const auto known = _engines.constFind(id);
    if (known != _engines.cend())
        return *known;
    return std::nullopt;
}

bool IbusKeyboardBackend::_is_tamil_ime(const QString& id) const
{
    const std::optional<Engine> engine = _engine(id);
    return engine && primary_language(engine->language) == u"ta";
}

bool IbusKeyboardBackend::_is_english_ime(const QString& id) const
{
    const std::optional<Engine> engine = _engine(id);
    if (!engine || primary_language(engine->language) != u"en")
        return false;
    if (is_us_english(*engine))
        return true;
    // Another English engine counts only when no US English one is enabled.
    for (const Engine& other : _engines) {
        if (primary_language(other.language) == u"en" && is_us_english(other))
            return false;
    }
    return true;
}

} // namespace kavrel
