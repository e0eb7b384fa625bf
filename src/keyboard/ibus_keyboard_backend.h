// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "keyboard/keyboard_backend.h"

#include <QHash>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class QObject;
class QThread;

namespace kavrel {

// IBus input method engines as keyboard layouts, spoken to over IBus's own D-Bus bus. A
// layout's ID is the engine name ("m17n:ta:tamil99", "xkb:us::eng"), its name the engine's long
// name; the layouts are the engines the user enabled (IBus's "preload-engines" setting, in its
// order); the active layout is the global engine, and activating a layout makes it global.
// Tamil is an engine of language "ta"; English an engine of language "en", and when a US
// English engine is enabled, only the US ones.
//
// The daemon is never waited for on the caller's thread: every call goes to a thread of the
// backend's own and waits there at most CALL_TIMEOUT. What the GUI thread reads is the daemon's
// last answer (the listing and the global engine), and each reading also asks for a fresh one;
// an answer that changes what was known reaches the change listener when it comes. Activating
// takes effect as asked at once, and is corrected by the daemon's answer if it fails.
class IbusKeyboardBackend final : public KeyboardBackend {
public:
    // The longest one call to the daemon may wait, on the backend's thread.
    static constexpr std::chrono::milliseconds CALL_TIMEOUT{1000};
    // The longest start-up waits for the daemon's first answer.
    static constexpr std::chrono::milliseconds STARTUP_WAIT{500};

    // A backend on the IBus daemon at the D-Bus `address`, after waiting at most `wait` for
    // the daemon's first answers. None when nothing listens there or the daemon refuses; a
    // backend without an answer yet (`answered()` false) when the daemon is silent that long:
    // its answers are applied when they come.
    static std::unique_ptr<IbusKeyboardBackend> connect(const QString& address,
                                                        std::chrono::milliseconds wait = STARTUP_WAIT);
    ~IbusKeyboardBackend() override;

    bool supports_switching() const override { return true; }
    std::optional<InstalledLayouts> get_installed_ime_list() override;
    QString _get_current_klid() override;
    QString _normalize_klid(const QString& id) const override { return id; }
    void _activate_klid(const QString& id) override;
    bool _is_tamil_ime(const QString& id) const override;
    bool _is_english_ime(const QString& id) const override;
    void set_change_listener(std::function<void()> listener) override { _listener = std::move(listener); }

    // Whether the daemon has answered (its listing may still have failed).
    bool answered() const { return _answered; }

    // What the backend knows of an engine.
    struct Engine {
        QString name;
        QString long_name;
        QString language;
        QString layout;
    };
    // One listing as the daemon gave it: the enabled engines as layouts, and what is known of them.
    struct Listing {
        InstalledLayouts layouts;
        QHash<QString, Engine> engines;
    };

private:
    class Worker;
    struct Shared;

    explicit IbusKeyboardBackend(const QString& address);
    void _take_listing(std::optional<Listing> listing);
    // `after_activation`: the answer to a switch of ours rather than to a plain read.
    void _take_active(std::optional<QString> active, bool after_activation);
    std::optional<Engine> _engine(const QString& id) const;

    std::shared_ptr<Shared> _shared;
    // Receives the worker's answers on the GUI thread; gone first, with every answer still on its way.
    std::unique_ptr<QObject> _context;
    QThread* _thread = nullptr;
    Worker* _worker = nullptr;
    std::function<void()> _listener;

    bool _answered = false;
    std::optional<InstalledLayouts> _layouts;
    QHash<QString, Engine> _engines;
    QString _active;
    bool _listing_asked = false;
    bool _active_asked = false;
    int _activations_pending = 0; // switches sent whose answers have not come back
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

// Whether something answers at a D-Bus address, asked without D-Bus (whose own connect waits
// up to 25 s for a silent peer): the first local socket of the address is opened and offered
// the EXTERNAL authentication, and any reply within `timeout` counts. An address without a
// local socket counts as answering (D-Bus itself is left to try it).
enum class DbusPeerProbe { Answers, Silent, Unreachable };
DbusPeerProbe probe_dbus_peer(const QString& address, std::chrono::milliseconds timeout);

} // namespace kavrel
