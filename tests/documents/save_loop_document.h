// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <random>

namespace kavrel::test {

// The document that save number `index` of the save loop writes: a first line naming the
// index, then a body of Tamil and English lines whose length varies from save to save, so
// that a file holding parts of two saves can never pass for a whole one.
inline QString save_loop_document(qint64 index)
{
    std::mt19937_64 random(static_cast<std::uint64_t>(index) * 0x9E3779B97F4A7C15ull + 1);
    static const QString pieces[] = {QStringLiteral("வணக்கம் "), QStringLiteral("தமிழ் "), QStringLiteral("words "),
                                     QStringLiteral("எழுத்து "), QStringLiteral("save "), QStringLiteral("\n")};
    QString text = QStringLiteral("document %1\n").arg(index);
    const int length = 2000 + static_cast<int>(random() % 60000);
    text.reserve(length + 16);
    while (text.size() < length)
        text += pieces[random() % std::size(pieces)];
    text += QStringLiteral("end %1\n").arg(index);
    return text;
}

// The index named on the first line of a document written by the save loop, or -1.
inline qint64 save_loop_index(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    if (!bytes.startsWith("document ") || end < 0)
        return -1;
    bool ok = false;
    const qint64 index = bytes.mid(9, end - 9).trimmed().toLongLong(&ok);
    return ok ? index : -1;
}

} // namespace kavrel::test
