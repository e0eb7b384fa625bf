// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/text_counts.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QTextBlock;
class QTextDocument;

namespace kavrel {

// The counts of a whole document kept up to date edit by edit, so that reading them costs
// nothing however large the document is.
//
// Each paragraph that is not empty carries its own summary (words by script, characters, its sentences and the
// kind of its first and last non-blank character) as block user data. An edit summarises again
// only the paragraphs it touched, as the document's contentsChange names them, and looks at
// most as far as the nearest non-blank paragraph on either side, because a sentence can run
// on across line breaks. Totals follow by differences: a paragraph's summary is added when it
// is attached and taken off again when it is replaced or its paragraph is removed (the
// document deletes the user data of removed paragraphs). A change of the whole text (Open,
// New) is therefore one pass over the paragraphs, about the cost of one full count.
//
// The kept totals always equal summarize_text of the document's plain text (paragraphs joined by
// line feeds). The block user data of the document's paragraphs belongs to this class.
class ParagraphCounts : public QObject {
    Q_OBJECT

public:
    // Summarises every paragraph of `document` now and follows its edits from then on.
    explicit ParagraphCounts(QTextDocument* document, QObject* parent = nullptr);
    ~ParagraphCounts() override;

    // The summary of the whole document as it stands.
    TextSummary summary() const;
    // The document's counts under `flags`: the same record as count_text of its plain text.
    CountsRecord counts(CounterFlags flags, ReadingSpeeds speeds) const { return summary().counts(flags, speeds); }

    // The number of words of `block` as kept by the ParagraphCounts that follows its document;
    // none when none does, and none for an empty paragraph, which carries no summary.
    static std::optional<qsizetype> words_in(const QTextBlock& block);

    // Sums of the paragraphs' summaries; shared with the block user data that feeds them.
    struct Totals;

private:
    void _on_contents_change(int position, int removed, int added);
    // Summarises the paragraphs from `first` to `last` (inclusive) again, then settles whether
    // a sentence runs on into the next non-blank paragraph after them.
    void _summarize_paragraphs(const QTextBlock& first, const QTextBlock& last);

    QPointer<QTextDocument> _document;
    std::shared_ptr<Totals> _totals;
};

} // namespace kavrel
