// SPDX-License-Identifier: GPL-3.0-or-later
#include "e2e_test.h"
#include "support/missing_tool.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

NameMatch named(const QString& title)
{
    return [title](const QString& name) { return name == title; };
}

bool wait_until(const std::function<bool()>& condition, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QJsonObject json_object(const QString& path)
{
    return QJsonDocument::fromJson(file_bytes(path)).object();
}

void E2eTest::initTestCase()
{
    _xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (_xdotool.isEmpty())
        KAVREL_MISSING_TOOL("xdotool is not installed");
    _xmodmap = QStandardPaths::findExecutable(QStringLiteral("xmodmap"));
    if (_xmodmap.isEmpty())
        KAVREL_MISSING_TOOL("xmodmap is not installed");
    QVERIFY2(QFileInfo(QStringLiteral(KAVREL_BINARY)).isExecutable(), KAVREL_BINARY);

    _display = qEnvironmentVariable("KAVREL_E2E_DISPLAY");
    if (!_display.isEmpty())
        return;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        KAVREL_MISSING_TOOL("Xvfb is not installed");

    // -displayfd lets the server pick a free display itself and report it on stdout, so
    // concurrent runs never race for a display number. -noreset keeps the server from
    // regenerating when the last program disconnects: a program started right after another
    // one closed would otherwise find no display for a moment.
    _xvfb = std::make_unique<QProcess>();
    _xvfb->setProcessChannelMode(QProcess::SeparateChannels);
    _xvfb->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x1024x24")});
    QVERIFY2(_xvfb->waitForStarted(kToolTimeoutMs), qPrintable(_xvfb->errorString()));
    QByteArray reported;
    const bool got_display = wait_until(
        [&] {
            reported += _xvfb->readAllStandardOutput();
            return reported.contains('\n') || _xvfb->state() == QProcess::NotRunning;
        },
        kStepTimeoutMs);
    QVERIFY2(got_display && reported.contains('\n'), _xvfb->readAllStandardError().constData());
    _display = QLatin1Char(':') + QString::fromLatin1(reported.trimmed());
}

void E2eTest::cleanupTestCase()
{
    if (!_xvfb)
        return;
    _xvfb->terminate();
    if (!_xvfb->waitForFinished(5000)) {
        _xvfb->kill();
        _xvfb->waitForFinished(5000);
    }
    _xvfb.reset();
}

void E2eTest::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    QVERIFY(QDir().mkpath(program_dir()));
    QVERIFY(QDir().mkpath(home_dir()));
    QVERIFY(QDir().mkpath(_dir->filePath(QStringLiteral("runtime"))));
    QFile::setPermissions(_dir->filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(QFile::copy(QStringLiteral(KAVREL_BINARY), program_dir() + QStringLiteral("/kavrel")));
}

void E2eTest::cleanup()
{
    for (const auto& app : _apps) {
        if (app->state() != QProcess::NotRunning) {
            app->kill();
            app->waitForFinished(5000);
        }
        if (QTest::currentTestFailed()) {
            const QByteArray output = app->readAll();
            if (!output.isEmpty())
                qWarning("kavrel said:\n%s", output.constData());
        }
    }
    _apps.clear();
    _dir.reset();
}

QProcess* E2eTest::launch(const QStringList& arguments, const QProcessEnvironment& extra)
{
    return launch_program(program_dir() + QStringLiteral("/kavrel"), arguments, extra);
}

QProcess* E2eTest::launch_program(const QString& program, const QStringList& arguments,
                                  const QProcessEnvironment& extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"WAYLAND_DISPLAY", "XAUTHORITY", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_QPA_PLATFORMTHEME", "SESSION_MANAGER",
                             "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("DISPLAY"), _display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home_dir());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), _dir->filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    if (!qEnvironmentVariableIsEmpty("KAVREL_E2E_DISPLAY") && qEnvironmentVariableIsSet("XAUTHORITY"))
        env.insert(QStringLiteral("XAUTHORITY"), qEnvironmentVariable("XAUTHORITY"));
    // In a sanitizer build, allocations the X11 stack (xcb, xkbcommon, fonts) keeps until exit
    // would turn a clean exit into a leak report and a non-zero exit code; the leak checks
    // belong to the in-process tests, the exit code here must mean what the program returned.
    if (env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));

    for (const QString& name : extra.keys())
        env.insert(name, extra.value(name));

    auto app = std::make_unique<QProcess>();
    app->setProcessEnvironment(env);
    app->setWorkingDirectory(home_dir());
    app->setProcessChannelMode(QProcess::MergedChannels);
    app->start(program, arguments);
    if (!app->waitForStarted(kToolTimeoutMs))
        qWarning("kavrel did not start: %s", qPrintable(app->errorString()));
    _apps.push_back(std::move(app));
    return _apps.back().get();
}

QProcessEnvironment x_tool_environment(const QString& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    if (qEnvironmentVariableIsEmpty("KAVREL_E2E_DISPLAY"))
        env.remove(QStringLiteral("XAUTHORITY"));
    return env;
}

std::optional<XWindow> E2eTest::launch_on_new_file(QProcess*& app, const QString& name)
{
    const QString path = home_file(name);
    if (!write_bytes(path, QByteArray()))
        return std::nullopt;
    app = launch({path});
    return wait_window(app, named(name + QStringLiteral(" - Kavrel")), kWindowTimeoutMs);
}

QString E2eTest::xdotool(const QStringList& arguments, bool* ok) const
{
    QProcess tool;
    tool.setProcessEnvironment(x_tool_environment(_display));
    tool.start(_xdotool, arguments);
    // A bounded wait: "windowfocus --sync" would otherwise wait forever for a window that
    // never takes the focus.
    const bool done = tool.waitForFinished(kToolTimeoutMs);
    if (!done) {
        tool.kill();
        tool.waitForFinished(2000);
    }
    if (ok)
        *ok = done && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QList<XWindow> E2eTest::windows_of(const QProcess* app) const
{
    QList<XWindow> found;
    bool ok = false;
    const QString ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                 QString::number(app->processId())},
                                &ok);
    if (!ok)
        return found;
    for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        bool named_ok = false;
        const QString name = xdotool({QStringLiteral("getwindowname"), id}, &named_ok);
        if (named_ok)
            found.append({id, name});
    }
    return found;
}

std::optional<XWindow> E2eTest::wait_window(const QProcess* app, const NameMatch& match, int timeout_ms) const
{
    std::optional<XWindow> hit;
    wait_until(
        [&] {
            for (const XWindow& w : windows_of(app)) {
                if (match(w.name)) {
                    hit = w;
                    return true;
                }
            }
            return app->state() == QProcess::NotRunning;
        },
        timeout_ms);
    if (!hit) {
        QStringList seen;
        for (const XWindow& w : windows_of(app))
            seen << QLatin1Char('"') + w.name + QLatin1Char('"');
        qWarning("no matching window; visible windows of the program: %s", qPrintable(seen.join(u", ")));
    }
    return hit;
}

bool E2eTest::wait_gone(const QProcess* app, const NameMatch& match) const
{
    return wait_until(
        [&] {
            for (const XWindow& w : windows_of(app)) {
                if (match(w.name))
                    return false;
            }
            return true;
        },
        kStepTimeoutMs);
}

bool E2eTest::focus(const XWindow& window) const
{
    // There is no window manager: the window gets the keyboard only when asked for it.
    bool ok = false;
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window.id}, &ok);
    return ok;
}

bool E2eTest::keys(const XWindow& window, const QStringList& key_names) const
{
    if (!focus(window))
        return false;
    bool ok = false;
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + key_names, &ok);
    return ok;
}

bool E2eTest::bind_keysyms(const QString& text)
{
    QList<char32_t> wanted;
    for (const char32_t c : text.toUcs4()) {
        if (c > 0x7e && !_bound_keycodes.contains(c) && !wanted.contains(c))
            wanted.append(c);
    }
    if (wanted.isEmpty())
        return true;

    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), _display);
    tool.setProcessEnvironment(env);
    if (_spare_keycodes.isEmpty() && _bound_keycodes.isEmpty()) {
        // Spare key codes: those with no symbols, and the vendor keys (XF86...) no scenario
        // presses.
        tool.start(_xmodmap, {QStringLiteral("-pke")});
        if (!tool.waitForFinished(kToolTimeoutMs))
            return false;
        static const QRegularExpression line(QStringLiteral("^keycode\\s+(\\d+) =\\s*(\\S*)"));
        for (const QString& entry : QString::fromLatin1(tool.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = line.match(entry);
            const int code = m.captured(1).toInt();
            if (m.hasMatch() && code > 8 && (m.captured(2).isEmpty() || m.captured(2).startsWith(u"XF86")))
                _spare_keycodes.append(code);
        }
    }
    if (wanted.size() > _spare_keycodes.size()) {
        // More new characters than free codes: start over with every code free again.
        for (const int code : std::as_const(_bound_keycodes))
            _spare_keycodes.append(code);
        _bound_keycodes.clear();
        if (wanted.size() > _spare_keycodes.size())
            return false;
    }
    QStringList arguments;
    for (const char32_t c : wanted) {
        const int code = _spare_keycodes.takeFirst();
        const QString keysym = QStringLiteral("U%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        arguments << QStringLiteral("-e") << QStringLiteral("keycode %1 = %2 %2").arg(code).arg(keysym);
        _bound_keycodes.insert(c, code);
    }
    tool.start(_xmodmap, arguments);
    if (!tool.waitForFinished(kToolTimeoutMs) || tool.exitCode() != 0)
        return false;
    // The program learns of the new key map from an event of its own; a key pressed before it
    // has read it would be looked up in the old map.
    QTest::qWait(500);
    return true;
}

bool E2eTest::type(const XWindow& window, const QString& text)
{
    if (!bind_keysyms(text) || !focus(window))
        return false;
    // Every character now has a key code of its own, so xdotool types it without changing
    // the key map while the program reads keys.
    bool ok = false;
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}, &ok);
    return ok;
}

bool E2eTest::finished_cleanly(QProcess* app) const
{
    if (!wait_until([app] { return app->state() == QProcess::NotRunning; }, kStepTimeoutMs))
        return false;
    return app->exitStatus() == QProcess::NormalExit && app->exitCode() == 0;
}

bool E2eTest::choose_in_submenu(const QProcess* app, const XWindow& main, const QString& menu_key, int submenu_row,
                                int item_row) const
{
    // The Alt key opens the menu with its first entry current; Right opens the current entry's
    // submenu with its first item current. Each open popup is one more visible window of the
    // program.
    const int base = int(windows_of(app).size());
    if (!keys(main, {menu_key}))
        return false;
    if (!wait_until([&] { return windows_of(app).size() >= base + 1; }, kStepTimeoutMs))
        return false;
    QStringList to_submenu(submenu_row, QStringLiteral("Down"));
    to_submenu << QStringLiteral("Right");
    bool ok = false;
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + to_submenu, &ok);
    if (!ok || !wait_until([&] { return windows_of(app).size() >= base + 2; }, kStepTimeoutMs))
        return false;
    QStringList to_item(item_row, QStringLiteral("Down"));
    to_item << QStringLiteral("Return");
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + to_item, &ok);
    return ok && wait_until([&] { return windows_of(app).size() <= base; }, kStepTimeoutMs);
}

bool E2eTest::choose_in_menu(const QProcess* app, const XWindow& main, const QString& menu_key,
                             const QStringList& moves) const
{
    // The popup is the one window that opening the menu adds; the choice is made once it is
    // gone (a dialog the entry opens may already be there by then).
    QStringList before;
    for (const XWindow& window : windows_of(app))
        before << window.id;
    if (!keys(main, {menu_key}))
        return false;
    QString popup;
    const bool opened = wait_until(
        [&] {
            for (const XWindow& window : windows_of(app))
                if (!before.contains(window.id))
                    popup = window.id;
            return !popup.isEmpty();
        },
        kStepTimeoutMs);
    if (!opened)
        return false;
    bool ok = false;
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + moves
                << QStringLiteral("Return"),
            &ok);
    return ok && wait_until(
                     [&] {
                         const QList<XWindow> now = windows_of(app);
                         return std::none_of(now.begin(), now.end(),
                                             [&](const XWindow& window) { return window.id == popup; });
                     },
                     kStepTimeoutMs);
}

bool E2eTest::save_as_through_dialog(const QProcess* app, const QString& path)
{
    // Qt's own file dialog: its file-name field has the focus and may hold a suggested name.
    const std::optional<XWindow> dialog = wait_window(app, named(QStringLiteral("Save File As")), kStepTimeoutMs);
    if (!dialog)
        return false;
    return keys(*dialog, {QStringLiteral("ctrl+a")}) && type(*dialog, path)
           && keys(*dialog, {QStringLiteral("Return")});
}

