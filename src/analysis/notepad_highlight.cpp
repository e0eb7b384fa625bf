// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: highlighting the occurrences of a selected word, and the match count beside it.
#include "app/notepad.h"

#include "analysis/word_matches.h"
#include "editor/code_editor.h"
#include "editor/search_text.h"

#include <QLabel>
#include <QLocale>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>

namespace kavrel {

bool Notepad::_is_single_word(const QString& text)
{
    return !text.isEmpty() && is_single_word(text);
}

void Notepad::_schedule_word_highlight_update()
{
    _word_highlight_timer->start();
}

void Notepad::_update_word_highlights()
{
    // Without a selection the selected text is empty, which is no single word either.
    const QString word = _get_selected_text();
    if (!_is_single_word(word)) {
        _drop_word_highlights();
        return;
    }
    // The same word selected again (or the selection grown and shrunk back) costs no search.
    if (_current_highlight_word == word)
        return;
    _clear_word_highlights();
    const int count = _apply_word_highlights(word);
    _update_word_match_status(word, count);
}

int Notepad::_apply_word_highlights(const QString& word)
{
    const WordMatchMode mode = _unicode_substring_highlight ? WordMatchMode::Partial : WordMatchMode::WholeWords;
    QTextDocument* document = editor->document();
    const WordMatches found = find_word_matches(*document, word, mode, _HIGHLIGHT_MATCH_LIMIT);

    QTextCharFormat format;
    format.setBackground(QColor(QStringLiteral("yellow")));
    QList<QTextEdit::ExtraSelection> selections;
    selections.reserve(static_cast<qsizetype>(found.matches.size()));
    for (const WordMatch& match : found.matches) {
        QTextCursor cursor(document);
        cursor.setPosition(match.position);
        cursor.setPosition(match.position + match.length, QTextCursor::KeepAnchor);
        selections.append({cursor, format});
    }

    _base_extra_selections = editor->extraSelections();
    editor->setExtraSelections(_base_extra_selections + selections);
    _word_highlight_selections = std::move(selections);
    _current_highlight_word = word;
    _word_highlight_capped = found.capped;
    return static_cast<int>(found.matches.size());
}

void Notepad::_clear_word_highlights()
{
    if (_word_highlight_selections.isEmpty() && !_current_highlight_word)
        return;
    editor->setExtraSelections(_base_extra_selections);
    _word_highlight_selections.clear();
    _current_highlight_word.reset();
    _base_extra_selections.clear();
}

void Notepad::_drop_word_highlights()
{
    _clear_word_highlights();
    _update_word_match_status(std::nullopt, 0);
}

void Notepad::_update_word_match_status(const std::optional<QString>& word, int count)
{
    if (!word) {
        word_match_label->clear();
        return;
    }
    if (_word_highlight_capped) {
        word_match_label->setText(QStringLiteral("Matches: %1+").arg(count));
        // Thousands are grouped with commas whatever the user's locale.
        const QString grouped = QLocale(QLocale::English, QLocale::UnitedStates).toString(count);
        _show_status(QStringLiteral("Only first %1 matches are shown").arg(grouped), 4000);
        return;
    }
    word_match_label->setText(QStringLiteral("Matches: %1").arg(count));
}

void Notepad::_clear_word_highlight_on_navigation()
{
    // A Shift-extended selection keeps its highlights until the timer judges it.
    if (editor->textCursor().hasSelection())
        return;
    _drop_word_highlights();
}

void Notepad::_clear_word_highlight_on_blur()
{
    _drop_word_highlights();
}

void Notepad::_toggle_unicode_substring_highlight(bool enabled)
{
    // Highlights on screen stay; the mode applies from the next word highlighted.
    _unicode_substring_highlight = enabled;
    _save_preferences();
}

bool Notepad::editor_clear_word_highlight_on_navigation()
{
    _clear_word_highlight_on_navigation();
    return true;
}

bool Notepad::editor_clear_word_highlight_on_blur()
{
    _clear_word_highlight_on_blur();
    return true;
}

} // namespace kavrel
