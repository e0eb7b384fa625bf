// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QTest>
#include <QVariant>

#include <type_traits>

namespace kavrel::test {

// The reports of one background-writer signal (of a window's autosave), as the receiver's
// thread sees them. Each report arrives through a queued connection made after its own, so it is
// recorded only once the receiver has handled it; and nothing here is touched by the worker
// thread (unlike a QSignalSpy, which records on the emitting thread).
class WindowReports : public QObject {
public:
    template <typename Sender, typename... Args> WindowReports(Sender& sender, void (Sender::*signal)(Args...))
    {
        connect(
            &sender, signal, this,
            [this](Args... args) {
                values.append(QVariantList{QVariant::fromValue(std::decay_t<Args>(args))...});
                ++total_;
            },
            Qt::QueuedConnection);
    }

    // Waits for one more report than the previous waits have seen; false after 20 s without.
    bool wait()
    {
        const qsizetype target = ++waited_;
        return QTest::qWaitFor([&] { return total_ >= target; }, 20000);
    }

    qsizetype count() const { return values.size(); }
    QVariantList takeFirst() { return values.takeFirst(); }
    const QVariantList& first() const { return values.first(); }

    QList<QVariantList> values;

private:
    qsizetype total_ = 0;
    qsizetype waited_ = 0;
};

} // namespace kavrel::test
