// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <memory>

namespace kavrel::test {

// The locked group of the X server `display_name`, as a connection of its own reads it; -1
// when it cannot be read.
inline int x_locked_group(const QString& display_name)
{
    Display* display = XOpenDisplay(display_name.toLatin1().constData());
    if (!display)
        return -1;
    XkbStateRec state{};
    const int group = XkbGetState(display, XkbUseCoreKbd, &state) == Success ? state.locked_group : -1;
    XCloseDisplay(display);
    return group;
}

// An Xvfb server of the test's own (it picks a free display itself) and one Xlib connection to
// it. `start` tells whether the server runs and answers; the server ends with the object.
class PrivateXServer {
public:
    ~PrivateXServer()
    {
        if (display)
            XCloseDisplay(display);
        if (_server.state() != QProcess::NotRunning) {
            _server.terminate();
            if (!_server.waitForFinished(5000)) {
                _server.kill();
                _server.waitForFinished(5000);
            }
        }
    }

    bool start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return false;
        _server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!_server.waitForStarted(10000))
            return false;
        QByteArray reported;
        const QDeadlineTimer deadline(30000);
        while (!reported.contains('\n') && !deadline.hasExpired() && _server.state() == QProcess::Running) {
            _server.waitForReadyRead(100);
            reported += _server.readAllStandardOutput();
        }
        if (!reported.contains('\n'))
            return false;
        name = QLatin1Char(':') + QString::fromLatin1(reported.trimmed());
        display = XOpenDisplay(name.toLatin1().constData());
        return display != nullptr;
    }

    // Runs setxkbmap on this server with `arguments` ("-layout", "us,in", ...).
    bool set_keymap(const QStringList& arguments) const
    {
        QProcess tool;
        tool.start(QStringLiteral("setxkbmap"), QStringList{QStringLiteral("-display"), name} + arguments);
        return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    int locked_group() const { return x_locked_group(name); }

    QString name;
    Display* display = nullptr;

private:
    QProcess _server;
};

} // namespace kavrel::test

// Xlib's macros end here, so that the Qt code after this header (moc's included) keeps its names.
#undef Bool
#undef Status
#undef None
#undef True
#undef False
#undef Success
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef Always
#undef Unsorted
#undef CursorShape
