// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace kavrel::test {

// A small HTTP server on 127.0.0.1 for the address checks: each path answers with the status,
// reason phrase and headers it was given, or never answers at all. It records every request's
// head as it arrived, and serves on the thread that owns it (whatever event loop runs there).
class HttpTestServer : public QObject {
public:
    struct Route {
        int status = 200;
        QByteArray reason = "OK";
        QList<std::pair<QByteArray, QByteArray>> headers;
        bool silent = false; // accept the request and never answer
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
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + answer.reason + "\r\n";
        for (const auto& [name, value] : answer.headers)
            reply += name + ": " + value + "\r\n";
        reply += "Content-Length: 0\r\nConnection: close\r\n\r\n";
        socket->write(reply);
        socket->disconnectFromHost();
    }

    QTcpServer _server;
    QHash<QByteArray, Route> _routes;
    QHash<QTcpSocket*, QByteArray> _buffers;
    QList<QPointer<QTcpSocket>> _sockets;
    QList<QByteArray> _requests;
    int _connections = 0;
};

} // namespace kavrel::test
