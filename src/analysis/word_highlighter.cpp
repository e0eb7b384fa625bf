// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/word_highlighter.h"

#include "analysis/word_matches.h"
#include "editor/code_editor.h"
#include "editor/search_text.h"
#include "editor/selected_text.h"
#include "settings/preferences.h"
#include "ui/check_marks.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>

namespace kavrel {

WordHighlighter::WordHighlighter(CodeEditor* editor, QWidget* status_bar)
    : _editor(editor)
{
    // The label is a child of the status bar, so it lives as long as the bar does. Its minimum
    // width is the window font's advance for "Matches: 0000", which keeps the label from widening
    // as counts of up to four digits change.
    word_match_label = new QLabel(status_bar);
    word_match_label->setObjectName(QStringLiteral("word_match_label"));
    word_match_label->setMinimumWidth(
        status_bar->window()->fontMetrics().horizontalAdvance(QStringLiteral("Matches: 0000")));

    // Single-shot, so each start() restarts the 80 ms countdown. A burst of selection changes
    // leads to one judgement, 80 ms after the last change.
    _word_highlight_timer = new QTimer(this);
    _word_highlight_timer->setSingleShot(true);
    _word_highlight_timer->setInterval(80);
    connect(_word_highlight_timer, &QTimer::timeout, this, &WordHighlighter::_update_word_highlights);

    // Edits get their own slot because an edit makes the remembered word stale even when the
    // selection itself does not change.
    connect(_editor, &QPlainTextEdit::textChanged, this, &WordHighlighter::_on_text_changed);
    connect(_editor, &QPlainTextEdit::selectionChanged, this, &WordHighlighter::_schedule_word_highlight_update);
}

WordHighlighter::~WordHighlighter() = default;

void WordHighlighter::set_command(QAction* partial_highlight)
{
    _command = partial_highlight;
    // Toggling only records the mode and reports a preference change; highlights already painted
    // are left as they are.
    connect(_command, &QAction::toggled, this, &WordHighlighter::_toggle_unicode_substring_highlight);
}

void WordHighlighter::apply_preferences(const Preferences& p)
{
    _unicode_substring_highlight = p.unicode_substring_highlight;
    // This relies on set_command having stored the action already, so set_command must be called
    // before apply_preferences.
    set_checked_quietly(_command, _unicode_substring_highlight);
}

void WordHighlighter::store_preferences(Preferences& p) const
{
    p.unicode_substring_highlight = _unicode_substring_highlight;
}

bool WordHighlighter::_is_single_word(const QString& text)
{
    // The emptiness test comes first, so is_single_word is never asked about an empty text.
    return !text.isEmpty() && is_single_word(text);
}

void WordHighlighter::_on_text_changed()
{
    // The highlighted occurrences may no longer be the selected word's: forget the word so
    // that the next judgement searches again.
    _current_highlight_word.reset();
    // If a selection survives the edit, the timer judges it again. Otherwise any pending judgement
    // is cancelled, and the highlights and count go at once.
    if (_editor->textCursor().hasSelection()) {
        _schedule_word_highlight_update();
        return;
    }
    _word_highlight_timer->stop();
    _drop_word_highlights();
}

void WordHighlighter::_schedule_word_highlight_update()
{
    _word_highlight_timer->start();
}

void WordHighlighter::_update_word_highlights()
{
    // Without a selection the selected text is empty, which is no single word either.
    const QString word = selected_text(*_editor);
    if (!_is_single_word(word)) {
        _drop_word_highlights();
        return;
    }
    // The same word selected again (or the selection grown and shrunk back) costs no search.
    if (_current_highlight_word == word)
        return;
    // The old highlights come off before the search, so that _apply_word_highlights saves the
    // editor's extra selections without the previous word's ranges among them.
    _clear_word_highlights();
    const int count = _apply_word_highlights(word);
    _update_word_match_status(word, count);
}

int WordHighlighter::_apply_word_highlights(const QString& word)
{
    // The mode is read at each search, which is why a toggle affects only the next word
    // highlighted.
    const WordMatchMode mode = _unicode_substring_highlight ? WordMatchMode::Partial : WordMatchMode::WholeWords;
    QTextDocument* document = _editor->document();
    const WordMatches found = find_word_matches(*document, word, mode, _HIGHLIGHT_MATCH_LIMIT);

    QTextCharFormat format;
    format.setBackground(QColor(QStringLiteral("yellow")));
    QList<QTextEdit::ExtraSelection> selections;
    selections.reserve(static_cast<qsizetype>(found.matches.size()));
    for (const WordMatch& match : found.matches) {
        QTextCursor cursor(document);
        // Each cursor spans the match's own length, which may differ from the selected word's
        // length when a canonically equivalent form is found.
        cursor.setPosition(match.position);
        cursor.setPosition(match.position + match.length, QTextCursor::KeepAnchor);
        selections.append({cursor, format});
    }

    // Whatever the editor shows now becomes the base, and the highlights are appended after it.
    // _clear_word_highlights sets exactly this base back.
    _base_extra_selections = _editor->extraSelections();
    _editor->setExtraSelections(_base_extra_selections + selections);
    _word_highlight_selections = std::move(selections);
    _current_highlight_word = word;
    _word_highlight_capped = found.capped;
    return static_cast<int>(found.matches.size());
}

void WordHighlighter::_clear_word_highlights()
{
    // With nothing painted and no word remembered, the base is already empty, and setting it would
    // replace the editor's list with nothing.
    if (_word_highlight_selections.isEmpty() && !_current_highlight_word)
        return;
    _editor->setExtraSelections(_base_extra_selections);
    _word_highlight_selections.clear();
    _current_highlight_word.reset();
    _base_extra_selections.clear();
}

void WordHighlighter::_drop_word_highlights()
{
    _clear_word_highlights();
    _update_word_match_status(std::nullopt, 0);
}

void WordHighlighter::_update_word_match_status(const std::optional<QString>& word, int count)
{
    if (!word) {
        word_match_label->clear();
        return;
    }
    // The capped flag is set as soon as the limit is reached, even if no further occurrence
    // exists. So a document with exactly 1000 occurrences shows "Matches: 1000+" together with the
    // message.
    if (_word_highlight_capped) {
        word_match_label->setText(QStringLiteral("Matches: %1+").arg(count));
        // Thousands are grouped with commas whatever the user's locale.
        const QString grouped = QLocale(QLocale::English, QLocale::UnitedStates).toString(count);
        // The message asks for a 4000 ms display. For example, a count of 1000 is written "1,000"
        // here but "1000" in the label.
        Q_EMIT status_message(QStringLiteral("Only first %1 matches are shown").arg(grouped), 4000);
        return;
    }
    word_match_label->setText(QStringLiteral("Matches: %1").arg(count));
}

void WordHighlighter::_clear_word_highlight_on_navigation()
{
    // A Shift-extended selection keeps its highlights until the timer judges it.
    if (_editor->textCursor().hasSelection())
        return;
    // Moving the caret with no selection removes the highlights at once, without waiting for the
    // timer.
    _drop_word_highlights();
}

void WordHighlighter::_clear_word_highlight_on_blur()
{
    // Losing focus removes the highlights and empties the count even while text stays selected.
    _drop_word_highlights();
}

void WordHighlighter::_toggle_unicode_substring_highlight(bool enabled)
{
    // Highlights on screen stay; the mode applies from the next word highlighted.
    _unicode_substring_highlight = enabled;
    // Saving happens in whoever listens; Notepad routes this signal to _save_preferences.
    Q_EMIT preferences_changed();
}

} // namespace kavrel
