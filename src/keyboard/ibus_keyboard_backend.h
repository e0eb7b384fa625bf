// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "keyboard/keyboard_backend.h"

#include <QHash>
#include <QStringList>

class QDBusMessage;

namespace kavrel {

// IBus input method engines as keyboard layouts, spoken to over IBus's own D-Bus bus. A
// layout's ID is the engine name ("m17n:ta:tamil99", "xkb:us::eng"), its name the engine's long
// name; the layouts are the engines the user enabled (IBus's "preload-engines" setting, in its
// order); the active layout is the global engine, and activating a layout makes it global.
// Tamil is an engine of language "ta"; English an engine of language "en", and when a US
// English engine is enabled, only the US ones.
//
// Every call waits at most `CALL_TIMEOUT_MS` for the daemon.
class IbusKeyboardBackend final : public KeyboardBackend {
public:
    static constexpr int CALL_TIMEOUT_MS = 2000;

    // A backend on the IBus daemon at the D-Bus `address`; none when nothing answers there.
    static std::unique_ptr<IbusKeyboardBackend> connect(const QString& address);
    ~IbusKeyboardBackend() override;

    bool supports_switching() const override { return true; }
    std::optional<InstalledLayouts> get_installed_ime_list() override;
    QString _get_current_klid() override;
    QString _normalize_klid(const QString& id) const override { return id; }
    void _activate_klid(const QString& id) override;
    bool _is_tamil_ime(const QString& id) const override;
    bool _is_english_ime(const QString& id) const override;

    // What the backend knows of an engine.
    struct Engine {
        QString name;
        QString long_name;
        QString language;
        QString layout;
    };

private:
    explicit IbusKeyboardBackend(QString connection_name);
    // Calls `method` of the daemon (or of its configuration service); throws on an error reply.
    QDBusMessage _call(const QString& service, const QString& path, const QString& interface, const QString& method,
                       const QVariantList& arguments) const;
    std::optional<Engine> _engine(const QString& id) const;

    QString _connection_name;
    // The engines of the last listing, by name.
    QHash<QString, Engine> _engines;
};

// Where the IBus daemon of this session listens: IBUS_ADDRESS, else the address file IBus
// writes for the display (IBUS_ADDRESS_FILE, or ~/.config/ibus/bus/<machine id>-<host>-<display
// number>, or else the newest file of this machine) while the daemon it names is alive; empty
// text when there is none.
QString ibus_session_address();

// The name IBus gives its address file for an X display: the machine ID, the host ("unix"
// when none) and the display number ("<id>-unix-0" for ":0", "<id>-host-1" for "host:1.0").
QString ibus_address_file_name(const QString& machine_id, const QString& x_display);

// The address and the daemon's process ID written in an IBus address file; none when either is missing.
std::optional<std::pair<QString, qint64>> parse_ibus_address_file(const QByteArray& contents);

} // namespace kavrel
