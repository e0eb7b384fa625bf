// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "markdown/link_text.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class QThread;

namespace kavrel {

// How long an address check waits for the server.
inline constexpr std::chrono::milliseconds URL_CHECK_TIMEOUT{5000};

// Stops a running check from any thread: the check's request is aborted at once.
class UrlCheckCancel : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void cancelled();

public:
    void cancel();
    bool is_cancelled() const { return _cancelled.load(); }

private:
    std::atomic<bool> _cancelled{false};
};

// Checks `address`: trims and normalises it and sends one HEAD request ("User-Agent:
// Mozilla/5.0") for it, following redirects (to HTTP and HTTPS addresses, never from HTTPS
// down to HTTP, at most 20). The whole check, connecting, TLS, redirects and answers, ends
// within `timeout`, and reads at most 64 KiB of each answer's head: a longer one fails. Only
// HTTP and HTTPS addresses are asked; anything else fails without a request. Runs a local event
// loop on the calling thread (which must be a QThread). Never throws; every failure is a result
// with its message. A cancelled check gives a result nobody should use.
UrlCheckResult _validate_url(const QString& address, std::chrono::milliseconds timeout = URL_CHECK_TIMEOUT,
                             const UrlCheckCancel* cancel = nullptr);

// One check of one address on a thread of its own. The result appears once in `result()`;
// destroying the object cancels the request and waits for the thread, so nothing outlives it.
class BackgroundUrlCheck : public QObject {
    Q_OBJECT

public:
    BackgroundUrlCheck(const QString& address, std::chrono::milliseconds timeout, QObject* parent = nullptr);
    ~BackgroundUrlCheck() override;

    std::optional<UrlCheckResult> result() const;
    // How many checks exist in the process (their threads included).
    static int live_count() { return _live.load(); }

private:
    struct Slot;
    std::shared_ptr<Slot> _slot;
    UrlCheckCancel* _cancel = nullptr;
    std::unique_ptr<QThread> _thread;
    static inline std::atomic<int> _live{0};
};

} // namespace kavrel
