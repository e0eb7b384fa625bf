// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/decoding.h"

#include <QDateTime>
#include <QString>

namespace kavrel {

// The "Damaged Text" warning shown when a file opens as UTF-8 with unreadable bytes replaced; `copy_folder` is where the first
// save keeps the original bytes.
QString damaged_text_warning(const QString& file_name, const DamageReport& damage, const QString& copy_folder);

// The entry of the conversion notice for the replaced bytes ("2 unreadable bytes → U+FFFD").
QString damaged_bytes_conversion(qsizetype bytes);

// Copies the file at `source`, byte for byte, into `folder` as damaged_original_name of
// `document_path` at `local_time`, atomically. Returns the copy's path; throws FileError when
// the file cannot be read or the copy cannot be written.
QString keep_damaged_original(const QString& source, const QString& document_path, const QString& folder,
                              const QDateTime& local_time);

} // namespace kavrel
