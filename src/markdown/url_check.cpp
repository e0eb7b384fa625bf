// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/url_check.h"

#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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

HeadOutcome send_head_request(const QUrl& url, std::chrono::milliseconds timeout, const UrlCheckCancel* cancel)
{
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/5.0"));
    std::unique_ptr<QNetworkReply> reply(manager.head(request));

    QEventLoop loop;
    bool sent = false;
    bool timed_out = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &loop, [&sent] { sent = true; });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timed_out = true;
        reply->abort();
    });
    if (cancel) {
        // The signal comes from another thread and is queued to this loop; the flag covers a
        // cancel that came before the connection was made.
        QObject::connect(cancel, &UrlCheckCancel::cancelled, &loop, [&reply] { reply->abort(); });
        if (cancel->is_cancelled())
            reply->abort();
    }
    if (!reply->isFinished()) {
        timer.start(timeout);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    HeadOutcome outcome;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    outcome.status = status.toInt();
    outcome.reason = QString::fromUtf8(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    const QNetworkReply::NetworkError error = reply->error();
    if (timed_out) {
        // Before the request went out no connection was made; after it, the answer was late.
        const double seconds = std::chrono::duration<double>(timeout).count();
        outcome.failure = sent ? HeadOutcome::Failure::Transfer : HeadOutcome::Failure::Connection;
        outcome.message = sent ? QStringLiteral("Read timed out (no answer within %1 seconds)").arg(seconds)
                               : QStringLiteral("Connection timed out after %1 seconds").arg(seconds);
    } else if (error == QNetworkReply::TooManyRedirectsError || error == QNetworkReply::InsecureRedirectError) {
        outcome.failure = HeadOutcome::Failure::Redirect;
    } else if (status.isValid()) {
        outcome.failure = HeadOutcome::Failure::None;
    } else {
        outcome.failure = sent ? HeadOutcome::Failure::Transfer : HeadOutcome::Failure::Connection;
        outcome.message = reply->errorString();
    }
    return outcome;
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
