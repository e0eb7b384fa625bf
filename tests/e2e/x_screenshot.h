// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshots of the program's windows under the test's X server, taken with xwd.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The pixels of an X Window Dump (xwd's format: a big-endian header of 25 numbers, the window
// name, the colour map, then the rows), read for the 24- and 32-bit TrueColor images an Xvfb
// server gives. A null image for anything else.
QImage image_from_xwd(const QByteArray& dump);

// The window `window_id` on `display` as it is on screen now; a null image when xwd is missing
// or failed.
QImage x_window_screenshot(const QString& display, const QString& window_id);
