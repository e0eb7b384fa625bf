// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/url_check.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace kavrel {

void UrlCheckCancel::cancel()
{
    _cancelled.store(true);
    Q_EMIT cancelled();
}

namespace {

// The most of an answer's head (status line and headers) a check reads; a server that sends
// more is cut off. Real servers answer a HEAD request in a few hundred bytes.
constexpr qsizetype MAX_HEAD_BYTES = 64 * 1024;
// Redirects followed before the check gives up on the address.
constexpr int MAX_REDIRECTS = 20;

bool is_redirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What the request line and the Host header name: the path with its query, and the host with
// a port that is not the scheme's own.
QByteArray request_head(const QUrl& url)
{
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    const QByteArray host = url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toUtf8();
    return "HEAD " + target + " HTTP/1.1\r\nHost: " + host
        + "\r\nUser-Agent: Mozilla/5.0\r\nAccept: */*\r\nConnection: close\r\n\r\n";
}

// The status line and the headers of one answer.
struct AnswerHead {
    int status = 0;
    QString reason;
    QByteArray location;
};

// `head` (up to, without, the blank line) read as an HTTP answer; none when it is not one.
std::optional<AnswerHead> parse_answer_head(const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray status_line = lines.value(0).trimmed();
    if (!status_line.startsWith("HTTP/"))
        return std::nullopt;
    const qsizetype first_space = status_line.indexOf(' ');
    if (first_space < 0)
        return std::nullopt;
    const QByteArray rest = status_line.mid(first_space + 1);
    const qsizetype second_space = rest.indexOf(' ');
    bool number = false;
    AnswerHead answer;
    answer.status = (second_space < 0 ? rest : rest.left(second_space)).toInt(&number);
    if (!number || answer.status < 100 || answer.status > 999)
        return std::nullopt;
    answer.reason = second_space < 0 ? QString() : QString::fromUtf8(rest.mid(second_space + 1).trimmed());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "location")
            answer.location = line.mid(colon + 1).trimmed();
    }
    return answer;
}

// One HEAD request and its answer's head over a socket of its own, run in a local event loop of
// the calling thread. It reads no more than MAX_HEAD_BYTES and ends by `deadline` whatever the
// server does; a cancel ends it at once.
class HeadExchange {
public:
    enum class Ending { Answered, ConnectFailed, TransferFailed, TooLong, NotHttp, TimedOut, Cancelled };

    HeadExchange(const QUrl& url, const QDeadlineTimer& deadline, const UrlCheckCancel* cancel)
        : _url(url), _deadline(deadline), _cancel(cancel)
    {
    }

    Ending run()
    {
        QSslSocket socket;
        // Qt buffers no more of the answer than the check may read.
        socket.setReadBufferSize(MAX_HEAD_BYTES);
        QEventLoop loop;
        const auto end = [&](Ending ending, const QString& error = QString()) {
            if (_ending)
                return;
            _ending = ending;
            _error = error;
            socket.abort();
            loop.quit();
        };
        const auto send = [&] {
            _sent = true;
            socket.write(request_head(_url));
        };
        const bool tls = _url.scheme() == u"https";
        if (tls)
            QObject::connect(&socket, &QSslSocket::encrypted, &loop, send);
        else
            QObject::connect(&socket, &QAbstractSocket::connected, &loop, send);
        QObject::connect(&socket, &QIODevice::readyRead, &loop, [&] {
            _head += socket.read(MAX_HEAD_BYTES - _head.size());
            if (_take_answer())
                end(Ending::Answered);
            else if (_not_http)
                end(Ending::NotHttp);
            else if (_head.size() >= MAX_HEAD_BYTES)
                end(Ending::TooLong);
        });
        QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, [&] {
            end(_sent ? Ending::TransferFailed : Ending::ConnectFailed, socket.errorString());
        });
        QObject::connect(&socket, &QAbstractSocket::disconnected, &loop, [&] {
            end(_sent ? Ending::TransferFailed : Ending::ConnectFailed,
                QStringLiteral("The server closed the connection without answering"));
        });
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] { end(Ending::TimedOut); });
        if (_cancel) {
            // Queued here from the thread that cancels; the flag covers a cancel made before.
            QObject::connect(_cancel, &UrlCheckCancel::cancelled, &loop, [&] { end(Ending::Cancelled); });
            if (_cancel->is_cancelled())
                return Ending::Cancelled;
        }
        if (_deadline.hasExpired())
            return Ending::TimedOut;
        const quint16 port = quint16(_url.port(tls ? 443 : 80));
        if (tls)
            socket.connectToHostEncrypted(_url.host(), port);
        else
            socket.connectToHost(_url.host(), port);
        if (!_ending) {
            timer.start(std::max<qint64>(0, _deadline.remainingTime()));
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        return *_ending;
    }

    bool sent() const { return _sent; }
    const AnswerHead& answer() const { return _answer; }
    const QString& error() const { return _error; }

private:
    // Takes the first final answer out of what was read: true when there is one. Interim answers
    // (1xx) are passed over; something that is not HTTP ends the exchange.
    bool _take_answer()
    {
        for (;;) {
            qsizetype end = _head.indexOf("\r\n\r\n");
            qsizetype blank = 4;
            if (const qsizetype bare = _head.indexOf("\n\n"); bare >= 0 && (end < 0 || bare < end)) {
                end = bare;
                blank = 2;
            }
            if (end < 0)
                return false;
            const std::optional<AnswerHead> answer = parse_answer_head(_head.left(end));
            if (!answer) {
                _not_http = true;
                return false;
            }
            _head.remove(0, end + blank);
            if (answer->status >= 200 || answer->status == 101) {
                _answer = *answer;
                return true;
            }
        }
    }

    QUrl _url;
    QDeadlineTimer _deadline;
    const UrlCheckCancel* _cancel;
    QByteArray _head;
    AnswerHead _answer;
    QString _error;
    bool _sent = false;
    std::optional<Ending> _ending;
    bool _not_http = false;
};

// The HEAD request for `url`, following redirects, all of it within `timeout`. Redirects go to
// HTTP and HTTPS addresses only, never from HTTPS down to HTTP.
HeadOutcome send_head_request(QUrl url, std::chrono::milliseconds timeout, const UrlCheckCancel* cancel)
{
    const QDeadlineTimer deadline(timeout.count());
    const double seconds = std::chrono::duration<double>(timeout).count();
    HeadOutcome outcome;
    for (int redirects = 0;; ++redirects) {
        HeadExchange exchange(url, deadline, cancel);
        switch (exchange.run()) {
        case HeadExchange::Ending::Cancelled:
            outcome.failure = HeadOutcome::Failure::Transfer;
            outcome.message = QStringLiteral("Operation canceled");
            return outcome;
        case HeadExchange::Ending::TimedOut:
            // Before the request went out no connection was made; after it, the answer was late.
            outcome.failure = exchange.sent() ? HeadOutcome::Failure::Transfer : HeadOutcome::Failure::Connection;
            outcome.message = exchange.sent()
                ? QStringLiteral("Read timed out (no answer within %1 seconds)").arg(seconds)
                : QStringLiteral("Connection timed out after %1 seconds").arg(seconds);
            return outcome;
        case HeadExchange::Ending::ConnectFailed:
            outcome.failure = HeadOutcome::Failure::Connection;
            outcome.message = exchange.error();
            return outcome;
        case HeadExchange::Ending::TransferFailed:
            outcome.failure = HeadOutcome::Failure::Transfer;
            outcome.message = exchange.error();
            return outcome;
        case HeadExchange::Ending::TooLong:
            outcome.failure = HeadOutcome::Failure::Transfer;
            outcome.message = QStringLiteral("The server's answer is too long (its headers exceed %1 KiB)")
                                  .arg(MAX_HEAD_BYTES / 1024);
            return outcome;
        case HeadExchange::Ending::NotHttp:
            outcome.failure = HeadOutcome::Failure::Transfer;
            outcome.message = QStringLiteral("The server did not answer in HTTP");
            return outcome;
        case HeadExchange::Ending::Answered:
            break;
        }
        const AnswerHead& answer = exchange.answer();
        outcome.status = answer.status;
        outcome.reason = answer.reason;
        if (!is_redirect(answer.status) || answer.location.isEmpty()) {
            outcome.failure = HeadOutcome::Failure::None;
            return outcome;
        }
        const QUrl next = url.resolved(QUrl::fromEncoded(answer.location));
        const bool followable = next.isValid() && !next.host().isEmpty()
            && (next.scheme() == u"https" || (next.scheme() == u"http" && url.scheme() == u"http"));
        if (!followable || redirects >= MAX_REDIRECTS) {
            outcome.failure = HeadOutcome::Failure::Redirect;
            return outcome;
        }
        url = next;
    }
}

} // namespace

UrlCheckResult _validate_url(const QString& address, std::chrono::milliseconds timeout, const UrlCheckCancel* cancel)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {false, QStringLiteral("URL cannot be empty")};
    const QString normalized = normalize_url(trimmed);
    const QUrl url(normalized);
    if (url.host().isEmpty())
        return {false, QStringLiteral("Invalid URL format")};
    if (!url.isValid())
        return {false, QStringLiteral("Invalid URL: ") + url.errorString()};
    // Only a server that speaks HTTP can answer a HEAD request; nothing else is sent anywhere.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return {false, QStringLiteral("Connection failed: %1 addresses cannot be checked, only HTTP and HTTPS")
                           .arg(url.scheme().toUpper())};
    return url_check_verdict(normalized, send_head_request(url, timeout, cancel));
}

struct BackgroundUrlCheck::Slot {
    mutable QMutex mutex;
    std::optional<UrlCheckResult> result;
};

BackgroundUrlCheck::BackgroundUrlCheck(const QString& address, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), _slot(std::make_shared<Slot>()), _cancel(new UrlCheckCancel)
{
    ++_live;
    _thread.reset(QThread::create([slot = _slot, cancel = _cancel, address, timeout] {
        const UrlCheckResult result = _validate_url(address, timeout, cancel);
        const QMutexLocker lock(&slot->mutex);
        slot->result = result;
    }));
    _thread->start();
}

BackgroundUrlCheck::~BackgroundUrlCheck()
{
    _cancel->cancel();
    _thread->wait();
    delete _cancel;
    --_live;
}

std::optional<UrlCheckResult> BackgroundUrlCheck::result() const
{
    const QMutexLocker lock(&_slot->mutex);
    return _slot->result;
}

} // namespace kavrel
