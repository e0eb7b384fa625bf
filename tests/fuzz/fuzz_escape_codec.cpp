// SPDX-License-Identifier: GPL-3.0-or-later
// The escape codec of the find and replace fields: decoding any text never fails, and decoding
// an encoded text gives it back unchanged. The input bytes are taken as UTF-16 code units, so
// every control character, lone surrogate and run of backslashes turns up.
#include "find/escape_sequences.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QString text(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    if (!text.isEmpty())
        std::memcpy(text.data(), data, (size / 2) * 2);

    const QString decoded = kavrel::decode_special_sequences(text);
    // Every sequence is at least two characters and stands for one.
    if (decoded.size() > text.size())
        std::abort();
    if (kavrel::decode_special_sequences(kavrel::encode_special_sequences(text)) != text)
        std::abort();
    return 0;
}
