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
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <stdexcept>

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

std::unique_ptr<IbusKeyboardBackend> IbusKeyboardBackend::connect(const QString& address)
{
    try {
        static QAtomicInt serial;
        const QString name = QStringLiteral("kavrel-ibus-%1").arg(serial.fetchAndAddRelaxed(1));
        const QDBusConnection connection = QDBusConnection::connectToBus(address, name);
        if (!connection.isConnected()) {
            QDBusConnection::disconnectFromBus(name);
            return nullptr;
        }
        std::unique_ptr<IbusKeyboardBackend> backend(new IbusKeyboardBackend(name));
        // The daemon answers, or there is no backend.
        backend->_call(IBUS_SERVICE, IBUS_PATH, IBUS_INTERFACE, QStringLiteral("GetUseGlobalEngine"), {});
        return backend;
    } catch (...) {
        return nullptr;
    }
}

IbusKeyboardBackend::IbusKeyboardBackend(QString connection_name) : _connection_name(std::move(connection_name)) {}

IbusKeyboardBackend::~IbusKeyboardBackend()
{
    QDBusConnection::disconnectFromBus(_connection_name);
}

QDBusMessage IbusKeyboardBackend::_call(const QString& service, const QString& path, const QString& interface,
                                        const QString& method, const QVariantList& arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection(_connection_name).call(message, QDBus::Block, CALL_TIMEOUT_MS);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw std::runtime_error(reply.errorMessage().isEmpty() ? "IBus did not answer"
                                                                 : reply.errorMessage().toStdString());
    return reply;
}

std::optional<InstalledLayouts> IbusKeyboardBackend::get_installed_ime_list()
{
    try {
        // The engines the user enabled, in the user's order, as IBus's configuration holds them.
        const QDBusMessage preload = _call(CONFIG_SERVICE, CONFIG_PATH, CONFIG_INTERFACE, QStringLiteral("GetValue"),
                                           {QStringLiteral("general"), QStringLiteral("preload-engines")});
        const QStringList names = preload.arguments().isEmpty() ? QStringList()
                                                                : strings_from(preload.arguments().constFirst());
        QHash<QString, Engine> known;
        if (!names.isEmpty()) {
            const QDBusMessage reply =
                _call(IBUS_SERVICE, IBUS_PATH, IBUS_INTERFACE, QStringLiteral("GetEnginesByNames"), {names});
            if (!reply.arguments().isEmpty()) {
                for (const Engine& engine : engines_from(reply.arguments().constFirst()))
                    known.insert(engine.name, engine);
            }
        }
        // Names IBus does not know (an engine since removed) and repeated names are left out.
        InstalledLayouts layouts;
        QSet<QString> listed;
        for (const QString& name : names) {
            const auto engine = known.constFind(name);
            if (engine == known.cend() || listed.contains(name))
                continue;
            listed.insert(name);
            layouts.append({name, engine->long_name.isEmpty() ? name : engine->long_name});
        }
        _engines = known;
        return layouts;
    } catch (...) {
        return std::nullopt;
    }
}

QString IbusKeyboardBackend::_get_current_klid()
{
    // The method, and where a later IBus has dropped it, the property it stands for. Without a
    // global engine both fail ("No global engine").
    const std::pair<QString, QVariantList> readings[] = {
        {QStringLiteral("GetGlobalEngine"), {}},
        {QStringLiteral("Get"), {IBUS_INTERFACE, QStringLiteral("GlobalEngine")}},
    };
    for (const auto& [method, arguments] : readings) {
        try {
            const QString interface =
                arguments.isEmpty() ? IBUS_INTERFACE : QStringLiteral("org.freedesktop.DBus.Properties");
            const QDBusMessage reply = _call(IBUS_SERVICE, IBUS_PATH, interface, method, arguments);
            if (reply.arguments().isEmpty())
                return {};
            const std::optional<Engine> engine = engine_from(reply.arguments().constFirst());
            return engine ? engine->name : QString();
        } catch (...) {
        }
    }
    return {};
}

void IbusKeyboardBackend::_activate_klid(const QString& id)
{
    _call(IBUS_SERVICE, IBUS_PATH, IBUS_INTERFACE, QStringLiteral("SetGlobalEngine"), {id});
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
