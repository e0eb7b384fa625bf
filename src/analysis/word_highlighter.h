// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTextEdit>

#include <optional>

class QAction;
class QLabel;
class QTimer;
class QWidget;

namespace kavrel {

class CodeEditor;
struct Preferences;

// Highlights every occurrence of a selected single word (80 ms after the selection settles),
// at most _HIGHLIGHT_MATCH_LIMIT of them, and shows "Matches: N" in its status-bar label.
// Whole words by default; partial matches with the Partial Word Highlighting command.
// The highlights sit on top of the editor's other extra selections and give them back intact.
class WordHighlighter : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void status_message(const QString& text, int timeout_ms);
    void preferences_changed();

public:
    static constexpr int _HIGHLIGHT_MATCH_LIMIT = 1000;

    WordHighlighter(CodeEditor* editor, QWidget* status_bar);
    ~WordHighlighter() override;

    // The Partial Word Highlighting command.
    void set_command(QAction* partial_highlight);

    void apply_preferences(const Preferences& preferences);
    void store_preferences(Preferences& preferences) const;

    // True for a non-empty text without white space (in the Unicode sense).
    static bool _is_single_word(const QString& text);
    // Restarts the 80 ms wait before the selection is judged.
    void _schedule_word_highlight_update();
    // The timer's slot: highlights the occurrences of a selected single word, or removes them.
    void _update_word_highlights();
    // Removes the highlights and empties the match label.
    void _drop_word_highlights();
    void _clear_word_highlight_on_navigation();
    void _clear_word_highlight_on_blur();
    void _toggle_unicode_substring_highlight(bool enabled);

    bool partial_matches() const { return _unicode_substring_highlight; }
    const std::optional<QString>& current_word() const { return _current_highlight_word; }
    QTimer* timer() const { return _word_highlight_timer; }

    QLabel* word_match_label = nullptr;

private:
    void _on_text_changed();
    // Finds and paints the occurrences of `word`; the number of matches (at most the limit).
    int _apply_word_highlights(const QString& word);
    // Gives the editor back exactly the extra selections it had before the highlights.
    void _clear_word_highlights();
    // "Matches: N", "Matches: N+" when capped, or empty without a word.
    void _update_word_match_status(const std::optional<QString>& word, int count);

    CodeEditor* _editor;
    QAction* _command = nullptr;
    bool _unicode_substring_highlight = false;
    QTimer* _word_highlight_timer = nullptr;
    std::optional<QString> _current_highlight_word;
    QList<QTextEdit::ExtraSelection> _word_highlight_selections;
    QList<QTextEdit::ExtraSelection> _base_extra_selections;
    bool _word_highlight_capped = false;
};

} // namespace kavrel
