// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

#include <cerrno>
#include <unistd.h>

namespace kavrel {

// Writes all of `bytes` to `fd`, going on after short writes and interrupted calls; false with
// errno set when a write fails.
inline bool write_all(int fd, QByteArrayView bytes) noexcept
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

} // namespace kavrel
