// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTextBlock>
#include <QTextBlockUserData>

#include <optional>

namespace kavrel {

// A paragraph's block user data that keeps the number of words of its paragraph, counted as
// the word counter counts them. The status counters keep such data; the word index overlay
// numbers from it instead of scanning the paragraphs above the screen again.
class KeptWordCount : public QTextBlockUserData {
public:
    // The paragraph's words, or none while the count is not kept up to date.
    virtual std::optional<qsizetype> kept_word_count() const = 0;
};

// The kept word count of `block`, none when its data keeps none.
inline std::optional<qsizetype> kept_word_count(const QTextBlock& block)
{
    const auto* data = dynamic_cast<const KeptWordCount*>(block.userData());
    return data ? data->kept_word_count() : std::nullopt;
}

} // namespace kavrel
