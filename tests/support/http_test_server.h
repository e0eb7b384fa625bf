// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace kavrel::test {

// A small HTTP server on 127.0.0.1 for the address checks: each path answers with the status,
// reason phrase and headers it was given, never answers at all, or sends header lines without
// end. It records every request's head as it arrived, and serves on the thread that owns it
// (whatever event loop runs there).
class HttpTestServer : public QObject {
public:
    struct Route {
        int status = 200;
        QByteArray reason = "OK";
        QList<std::pair<QByteArray, QByteArray>> headers;
        bool silent = false; // accept the request and never answer
        // Answer with the status line, then header lines for as long as the client reads them:
        // as fast as it takes them, or one line each `header_interval_ms` when that is set.
        bool endless_headers = false;
        int header_interval_ms = 0;
    };

    HttpTestServer()
    {
        QObject::connect(&_server, &QTcpServer::newConnection, this, &HttpTestServer::_accept);
        _server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return _server.serverPort(); }
    // "http://127.0.0.1:PORT" followed by `path`.
    QString url(const QString& path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
    }
    void route(const QByteArray& path, Route answer) { _routes.insert(path, std::move(answer)); }

    // Every request's head ("HEAD /path HTTP/1.1\r\nHost: ...") in arrival order; a TLS hello
    // shows as its first three bytes.
    const QList<QByteArray>& requests() const { return _requests; }
    // The request lines alone: "HEAD /path".
    QList<QByteArray> request_lines() const
    {
        QList<QByteArray> lines;
        for (const QByteArray& head : _requests) {
            const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
            lines.append(words.size() >= 2 ? words[0] + ' ' + words[1] : head.left(16));
        }
        return lines;
    }
    int connections() const { return _connections; }
    // How many bytes the endless answers have handed to their sockets so far.
    qint64 endless_bytes_written() const { return _endless_written; }
    int open_connections() const
    {
        int open = 0;
        for (const QPointer<QTcpSocket>& socket : _sockets)
            open += socket && socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        return open;
    }

private:
    void _accept()
    {
        while (QTcpSocket* socket = _server.nextPendingConnection()) {
            ++_connections;
            _sockets.append(socket);
            socket->setParent(this);
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _read(socket); });
        }
    }

    void _read(QTcpSocket* socket)
    {
        QByteArray& buffer = _buffers[socket];
        buffer += socket->readAll();
        if (buffer.startsWith('\x16')) {
            _requests.append(buffer.left(3)); // a TLS handshake, not HTTP: keep its first bytes
            socket->abort();
            return;
        }
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        buffer.remove(0, end + 4);
        _requests.append(head);
        const QByteArray path = head.left(head.indexOf("\r\n")).split(' ').value(1);
        const Route answer = _routes.value(path, Route{404, "Not Found", {}, false});
        if (answer.silent)
            return;
        if (answer.endless_headers) {
            _send_endless(socket, "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + answer.reason + "\r\n",
                          answer.header_interval_ms);
            return;
        }
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + answer.reason + "\r\n";
        for (const auto& [name, value] : answer.headers)
            reply += name + ": " + value + "\r\n";
        reply += "Content-Length: 0\r\nConnection: close\r\n\r\n";
        socket->write(reply);
        socket->disconnectFromHost();
    }

    // Keeps about 64 KiB queued on `socket`, topping it up as the client takes it (or adds one
    // line each `interval_ms`), until the client goes away.
    void _send_endless(QTcpSocket* socket, const QByteArray& status_line, int interval_ms)
    {
        socket->write(status_line);
        static const QByteArray line = "X-Filler: " + QByteArray(1000, 'a') + "\r\n";
        const auto add_line = [this, socket] {
            if (socket->state() != QAbstractSocket::ConnectedState)
                return false;
            socket->write(line);
            _endless_written += line.size();
            return true;
        };
        if (interval_ms > 0) {
            auto* timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [timer, add_line] {
                if (!add_line())
                    timer->stop();
            });
            timer->start(interval_ms);
            return;
        }
        const auto top_up = [socket, add_line] {
            while (socket->bytesToWrite() < 64 * 1024 && add_line()) {
            }
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, this, top_up);
        top_up();
    }

    QTcpServer _server;
    QHash<QByteArray, Route> _routes;
    QHash<QTcpSocket*, QByteArray> _buffers;
    QList<QPointer<QTcpSocket>> _sockets;
    QList<QByteArray> _requests;
    int _connections = 0;
    qint64 _endless_written = 0;
};

} // namespace kavrel::test
