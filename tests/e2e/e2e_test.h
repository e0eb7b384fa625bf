// SPDX-License-Identifier: GPL-3.0-or-later
// The driver the end-to-end scenarios share: a private Xvfb server, the real kavrel binary
// copied into a temporary program folder (the settings file lives beside the program) and run
// with a temporary HOME, real key presses through xdotool, and only what can be seen from
// outside (window titles, files, the settings file, exit codes).
//
// A scenario file derives from E2eTest and adds its scenarios as private slots; the set-up
// slots here run for it (a derived class that needs more set-up defines its own init() and
// calls E2eTest::init() first).
//
// KAVREL_E2E_DISPLAY=:0 runs the scenarios on an existing display instead of a private Xvfb,
// so they can be watched.
#pragma once

#include <QHash>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QJsonObject;

inline constexpr int kWindowTimeoutMs = 30000;
inline constexpr int kStepTimeoutMs = 15000;
inline constexpr int kToolTimeoutMs = 10000;

struct XWindow {
    QString id;
    QString name;
};

using NameMatch = std::function<bool(const QString&)>;

// Matches a window title exactly.
NameMatch named(const QString& title);

// Polls `condition` every 50 ms (events are processed meanwhile) until it holds or the time is up.
bool wait_until(const std::function<bool()>& condition, int timeout_ms);

// The environment for an X tool (xdotool, xwd) run against `display`.
QProcessEnvironment x_tool_environment(const QString& display);

QByteArray file_bytes(const QString& path);
bool write_bytes(const QString& path, const QByteArray& bytes);
QJsonObject json_object(const QString& path);

class E2eTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

protected Q_SLOTS:
    void init();
    void cleanup();

protected:
    QString program_dir() const { return _dir->filePath(QStringLiteral("program")); }
    QString home_dir() const { return _dir->filePath(QStringLiteral("home")); }
    QString settings_path() const { return program_dir() + QStringLiteral("/settings.json"); }
    QString home_file(const QString& name) const { return home_dir() + QLatin1Char('/') + name; }
    QString display() const { return _display; }

    // Starts the program copy with `arguments` in a clean environment (the private display,
    // the temporary HOME, C.UTF-8), plus `extra` variables. The process is killed at clean-up.
    QProcess* launch(const QStringList& arguments, const QProcessEnvironment& extra = {});
    // The same with another program than the copy (an installed or unpacked kavrel).
    QProcess* launch_program(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& extra = {});
    // Writes an empty file `name` in the home folder and starts the program on it; the window
    // titled "{name} - Kavrel" once it is up, or none.
    std::optional<XWindow> launch_on_new_file(QProcess*& app, const QString& name);

    // Runs xdotool on the test display; `ok` tells whether it ran and exited with 0.
    QString xdotool(const QStringList& arguments, bool* ok = nullptr) const;
    QList<XWindow> windows_of(const QProcess* app) const;
    std::optional<XWindow> wait_window(const QProcess* app, const NameMatch& match, int timeout_ms) const;
    bool wait_gone(const QProcess* app, const NameMatch& match) const;
    bool focus(const XWindow& window) const;
    // Presses key chords by their xdotool names ("ctrl+s", "Return").
    bool keys(const XWindow& window, const QStringList& key_names) const;
    // Types text of any script. Characters beyond ASCII are bound to spare key codes before
    // any of them is typed, and the program is given time to read the new key map, so no
    // character is lost to a key map change in the middle of typing.
    bool type(const XWindow& window, const QString& text);
    bool finished_cleanly(QProcess* app) const;

    // Opens a menu by its Alt key ("alt+v"), goes `submenu_row` entries down into a submenu
    // and chooses its entry `item_row` (rows count from 0).
    bool choose_in_submenu(const QProcess* app, const XWindow& main, const QString& menu_key, int submenu_row,
                           int item_row) const;
    // Opens a menu by its Alt key, presses `moves` in it ("Up", "Down"...) and chooses the
    // entry they lead to with Return.
    bool choose_in_menu(const QProcess* app, const XWindow& main, const QString& menu_key,
                        const QStringList& moves) const;
    // Answers Qt's own "Save File As" dialog with `path`.
    bool save_as_through_dialog(const QProcess* app, const QString& path);

private:
    bool bind_keysyms(const QString& text);

    QString _xdotool;
    QString _xmodmap;
    QString _display;
    std::unique_ptr<QProcess> _xvfb;
    std::unique_ptr<QTemporaryDir> _dir;
    std::vector<std::unique_ptr<QProcess>> _apps;
    // Characters bound to key codes on this display, and the spare key codes still free.
    QHash<char32_t, int> _bound_keycodes;
    QList<int> _spare_keycodes;
};
