// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/text_counts.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QTimer;
class QWidget;

namespace kavrel {

class ClickableLabel;
class CodeEditor;
class ParagraphCounts;
struct Preferences;

// The status bar's word, sentence and character counters, the reading-time estimate, the
// caret's line and column, the Status Bar menu's check marks and the Reading Time dialog.
//
// The document's counts are kept per paragraph as it is edited (ParagraphCounts), so taking
// them never copies or scans the text; the labels take them 250 ms after the last edit and
// only when the revision, the switched-on counters or the reading speeds changed; a selection is counted once it has
// stood still for 250 ms ("Words: 3 of 120"). The labels are made here; the window places them.
class StatusCounters : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void preferences_changed();
    // A click on the word counter.
    void word_counter_clicked();

public:
    // Width samples of the word, sentence, character and reading-time labels: the normal set,
    // then the set reserved while a selection is counted.
    static constexpr const char* _COUNTER_WIDTHS[2][4] = {
        {"Words: 000000", "Sentences: 00000", "Chars: 0000000", "Read: 000 min | Ta 100% En 100%"},
        {"Words: 000000 of 000000", "Sentences: 00000 of 00000", "Chars: 0000000 of 0000000",
         "Read (sel): 000 min | Ta 100% En 100%"},
    };

    // `window` gives the font the labels' widths are measured in and parents the dialog.
    StatusCounters(CodeEditor* editor, QWidget* status_bar, QWidget* window);
    ~StatusCounters() override;

    // The style sheet of a dialog built now (the theme's).
    void set_dialog_style_sheet(std::function<QString()> provider) { _dialog_style_sheet = std::move(provider); }

    // The Status Bar menu's five check marks: words, sentences, chars, line, col.
    struct Commands {
        QAction* words = nullptr;
        QAction* sentences = nullptr;
        QAction* chars = nullptr;
        QAction* line = nullptr;
        QAction* col = nullptr;
    };
    void set_commands(const Commands& commands);

    // --- Preferences
    // The five counter flags, the reading-time flag and speeds; labels and marks follow.
    void apply_preferences(const Preferences& preferences);
    void store_preferences(Preferences& preferences) const;

    // --- Keeping the counters current
    // Restarts the 250 ms wait before the document is recounted.
    void _schedule_status_update();
    // Brings the document counts up to date (counting only when the revision, the flags or the
    // speeds changed), recounts a counted selection, repaints the labels and the cursor labels.
    void _update_status_bar();
    void _on_selection_changed_counts();
    void _update_selection_counts();
    void _update_cursor_position_status();
    // A selection from position 0 to the end of the document (judged by the cursor alone).
    bool _selection_is_whole_document() const;
    // "words", "sentences", "chars", "line" or "col"; anything else is ignored.
    void _toggle_status_item(const QString& item, bool visible);
    void _show_reading_time_dialog();

    // --- State
    CounterFlags _status_counter_flags() const;
    // The two reading speeds as the normaliser keeps them.
    ReadingSpeeds _reading_speeds() const;
    bool reading_time_enabled() const { return _reading_time_enabled; }
    // The counts of the whole document and of the counted selection; a whole-document
    // selection shares the document's record.
    const std::shared_ptr<const CountsRecord>& document_counts() const { return _doc_counts; }
    const std::shared_ptr<const CountsRecord>& selection_counts() const { return _sel_counts; }
    std::optional<int> counted_revision() const { return _doc_revision; }
    QTimer* status_update_timer() const { return _status_update_timer; }
    QTimer* selection_count_timer() const { return _selection_count_timer; }

    QLabel* reading_time_label = nullptr;
    ClickableLabel* words_label = nullptr;
    ClickableLabel* count_label = nullptr; // the same label as words_label
    QLabel* sentences_label = nullptr;
    QLabel* chars_label = nullptr;
    QLabel* line_label = nullptr;
    QLabel* col_label = nullptr;

private:
    // Counts the document under `flags` unless _doc_counts already holds exactly that count.
    void _refresh_document_counts(CounterFlags flags);
    void _recount_selection(CounterFlags flags);
    void _render_counter_labels();
    // Reserves the selection (wide) or normal widths; does nothing when they are in place.
    void _apply_counter_widths(bool wide);
    void _show_counter_labels();

    CodeEditor* _editor;
    QWidget* _window;
    ParagraphCounts* _paragraph_counts = nullptr;
    std::function<QString()> _dialog_style_sheet;
    Commands _commands;

    bool _status_show_words = true;
    bool _status_show_sentences = true;
    bool _status_show_chars = true;
    bool _status_show_line = true;
    bool _status_show_col = true;
    bool _reading_time_enabled = false;
    int _tamil_reading_wpm = DEFAULT_TAMIL_READING_WPM;
    int _english_reading_wpm = DEFAULT_ENGLISH_READING_WPM;

    std::shared_ptr<const CountsRecord> _doc_counts;
    std::shared_ptr<const CountsRecord> _sel_counts;
    // What _doc_counts was made under.
    std::optional<CounterFlags> _doc_counts_flags;
    std::optional<int> _doc_revision;
    std::optional<ReadingSpeeds> _doc_counts_speeds;
    std::optional<bool> _counter_widths_wide;
    QTimer* _status_update_timer = nullptr;
    QTimer* _selection_count_timer = nullptr;
};

} // namespace kavrel
