// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/paragraph_counts.h"

#include "editor/kept_word_count.h"

#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTextDocument>

#include <algorithm>

namespace kavrel {

struct ParagraphCounts::Totals {
    qsizetype words = 0;
    qsizetype tamil_words = 0;
    qsizetype english_words = 0;
    qsizetype code_points = 0;
    qsizetype sentences = 0;
    // Paragraphs whose first sentence is the last one of the non-blank paragraph before them.
    qsizetype sentences_run_on = 0;
    // False once the ParagraphCounts is gone: the summaries left behind are no longer updated.
    bool followed = true;

    void add(const TextSummary& summary, bool runs_on, qsizetype sign) noexcept
    {
        words += sign * summary.words;
        tamil_words += sign * summary.tamil_words;
        english_words += sign * summary.english_words;
        code_points += sign * summary.code_points;
        sentences += sign * summary.sentences;
        sentences_run_on += sign * qsizetype(runs_on);
    }
};

namespace {

// One paragraph's summary, counted in the shared totals for exactly as long as it is attached
// to its paragraph.
class ParagraphSummaryData final : public KeptWordCount {
public:
    ParagraphSummaryData(std::shared_ptr<ParagraphCounts::Totals> totals, const TextSummary& summary,
                         bool runs_on)
        : _totals(std::move(totals))
        , _summary(summary)
        , _runs_on(runs_on)
    {
        _totals->add(_summary, _runs_on, 1);
    }
    ~ParagraphSummaryData() override { _totals->add(_summary, _runs_on, -1); }
    ParagraphSummaryData(const ParagraphSummaryData&) = delete;
    ParagraphSummaryData& operator=(const ParagraphSummaryData&) = delete;

    const TextSummary& summary() const noexcept { return _summary; }
    bool followed() const noexcept { return _totals->followed; }
    std::optional<qsizetype> kept_word_count() const override
    {
        return followed() ? std::optional<qsizetype>(_summary.words) : std::nullopt;
    }
    void set_runs_on(bool runs_on) noexcept
    {
        _totals->sentences_run_on += qsizetype(runs_on) - qsizetype(_runs_on);
        _runs_on = runs_on;
    }

private:
    std::shared_ptr<ParagraphCounts::Totals> _totals;
    TextSummary _summary;
    // Whether this paragraph's first sentence continues the previous non-blank paragraph's.
    bool _runs_on;
};

ParagraphSummaryData* summary_data(const QTextBlock& block)
{
    return dynamic_cast<ParagraphSummaryData*>(block.userData());
}

// An empty paragraph adds nothing to any count and carries no summary: a document of a million
// empty lines costs nothing per line.
bool is_empty_paragraph(const QTextBlock& block)
{
    return block.length() <= 1;
}

} // namespace

ParagraphCounts::ParagraphCounts(QTextDocument* document, QObject* parent)
    : QObject(parent)
    , _document(document)
    , _totals(std::make_shared<Totals>())
{
    // A document reports its changes only once it has a layout; an editor's document has one
    // already, a bare document gets the default one.
    document->documentLayout();
    _summarize_paragraphs(document->firstBlock(), document->lastBlock());
    connect(document, &QTextDocument::contentsChange, this, &ParagraphCounts::_on_contents_change);
}

ParagraphCounts::~ParagraphCounts()
{
    _totals->followed = false;
}

std::optional<qsizetype> ParagraphCounts::words_in(const QTextBlock& block)
{
    const ParagraphSummaryData* data = summary_data(block);
    if (!data || !data->followed())
        return std::nullopt;
    return data->summary().words;
}

TextSummary ParagraphCounts::summary() const
{
    // The document's edges would need a walk over blank paragraphs; the counts do not use them.
    TextSummary summary;
    const qsizetype line_breaks = _document ? _document->blockCount() - 1 : 0;
    summary.words = _totals->words;
    summary.tamil_words = _totals->tamil_words;
    summary.english_words = _totals->english_words;
    summary.code_points = _totals->code_points + line_breaks;
    summary.sentences = _totals->sentences - _totals->sentences_run_on;
    return summary;
}

void ParagraphCounts::_on_contents_change(int position, int, int added)
{
    // The added characters are in the document now; the paragraphs from the one holding the
    // change's start to the one holding the character after it are all that changed (removed
    // paragraphs took their summaries with them). The toolkit sometimes names more than really
    // changed, never less; a range reaching past the end is cut at the last paragraph.
    const int end = std::clamp(position + added, 0, std::max(0, _document->characterCount() - 1));
    QTextBlock first = _document->findBlock(std::max(position, 0));
    QTextBlock last = _document->findBlock(end);
    if (!first.isValid())
        first = _document->lastBlock();
    if (!last.isValid())
        last = _document->lastBlock();
    _summarize_paragraphs(first, last);
}

void ParagraphCounts::_summarize_paragraphs(const QTextBlock& first, const QTextBlock& last)
{
    // How the text before `first` ends: the last edge of the nearest non-blank paragraph.
    SentenceEdge before = SentenceEdge::None;
    for (QTextBlock block = first.previous(); block.isValid(); block = block.previous()) {
        if (is_empty_paragraph(block))
            continue;
        const ParagraphSummaryData* data = summary_data(block);
        if (!data) {
            // Only paragraphs an edit touched lack a summary, and those are summarised below;
            // one missing here is summarised on its own (which looks further back itself).
            _summarize_paragraphs(block, block);
            data = summary_data(block);
        }
        if (!data->summary().blank()) {
            before = data->summary().last;
            break;
        }
    }

    QTextBlock block = first;
    for (;;) {
        // Replacing the user data deletes the old summary, which takes itself off the totals.
        if (is_empty_paragraph(block)) {
            if (block.userData())
                block.setUserData(nullptr);
        } else {
            const TextSummary summary = summarize_text(block.text());
            block.setUserData(new ParagraphSummaryData(_totals, summary, sentence_runs_on(before, summary.first)));
            if (!summary.blank())
                before = summary.last;
        }
        if (block == last || !block.next().isValid())
            break;
        block = block.next();
    }

    // Whether the next non-blank paragraph's first sentence runs on from here may have changed.
    for (QTextBlock next = block.next(); next.isValid(); next = next.next()) {
        if (is_empty_paragraph(next))
            continue;
        ParagraphSummaryData* data = summary_data(next);
        if (!data) {
            _summarize_paragraphs(next, next);
            return;
        }
        if (!data->summary().blank()) {
            data->set_runs_on(sentence_runs_on(before, data->summary().first));
            return;
        }
    }
}

} // namespace kavrel
