// SPDX-License-Identifier: GPL-3.0-or-later
#include "x_screenshot.h"

#include "e2e_test.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

// Reads the 25 header words as big-endian numbers and skips header_size bytes (the header plus the
// window name) and 12 bytes per colour-map entry. It then builds each pixel from bits_per_pixel/8
// bytes in the dump's byte order and splits it by the red, green and blue masks.
QImage image_from_xwd(const QByteArray& dump)
{
    constexpr int header_fields = 25;
    // Fewer than 100 bytes cannot even hold the header.
    if (dump.size() < header_fields * 4)
        return {};
    const auto field = [&](int i) { return qFromBigEndian<quint32>(dump.constData() + 4 * i); };
    const quint32 header_size = field(0);
    const quint32 width = field(4);
    const quint32 height = field(5);
    const quint32 byte_order = field(7); // 0: least significant byte first
    const quint32 bits_per_pixel = field(11);
    const quint32 bytes_per_line = field(12);
    const quint32 masks[3] = {field(14), field(15), field(16)};
    const quint32 colors = field(19);
    // For example, with 256 colours the rows start 3072 bytes after header_size.
    const qsizetype pixels_at = qsizetype(header_size) + qsizetype(colors) * 12;
    // Accepts only pixmap format 2 (ZPixmap) with 24- or 32-bit pixels and a size of at least one
    // pixel, and only when every row fits inside the dump.
    if (field(2) != 2 || (bits_per_pixel != 32 && bits_per_pixel != 24) || width == 0 || height == 0
        || dump.size() < pixels_at + qsizetype(bytes_per_line) * height)
        return {};

    // Shifts the mask down to its lowest set bit. Mask 0x00ff0000 gives a shift of 16 and mask
    // 0xff, so the channel is bits 16 to 23.
    const auto channel = [](quint32 pixel, quint32 mask) {
        int shift = 0;
        while (mask && !(mask & 1u)) {
            mask >>= 1;
            ++shift;
        }
        return int((pixel >> shift) & mask);
    };
    QImage image(int(width), int(height), QImage::Format_RGB32);
    const int bytes = int(bits_per_pixel / 8);
    for (quint32 y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uchar*>(dump.constData() + pixels_at + qsizetype(y) * bytes_per_line);
        for (quint32 x = 0; x < width; ++x) {
            const uchar* p = row + x * bytes;
            quint32 pixel = 0;
            for (int b = 0; b < bytes; ++b)
                pixel |= quint32(p[b]) << (byte_order == 0 ? 8 * b : 8 * (bytes - 1 - b));
            image.setPixel(int(x), int(y),
                           qRgb(channel(pixel, masks[0]), channel(pixel, masks[1]), channel(pixel, masks[2])));
        }
    }
    return image;
}

QImage x_window_screenshot(const QString& display, const QString& window_id)
{
    const QString xwd_program = QStandardPaths::findExecutable(QStringLiteral("xwd"));
    if (xwd_program.isEmpty())
        return {};
    QProcess xwd;
    xwd.setProcessEnvironment(x_tool_environment(display));
    xwd.start(xwd_program, {QStringLiteral("-silent"), QStringLiteral("-id"), window_id});
    // A timeout or a non-zero exit gives a null image, the same as a missing xwd.
    if (!xwd.waitForFinished(kToolTimeoutMs) || xwd.exitCode() != 0)
        return {};
    return image_from_xwd(xwd.readAllStandardOutput());
}
