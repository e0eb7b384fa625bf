// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: the status bar's counters, the caret's line and column, and the Reading Time dialog.
#include "app/notepad.h"

#include "analysis/reading_time_dialog.h"
#include "analysis/script_class.h"
#include "editor/clickable_label.h"
#include "editor/code_editor.h"
#include "platform/platform_integration.h"
#include "settings/preference_schema.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>

namespace kavrel {

// --- Words and counts, reachable through the window ----------------------------------------

bool Notepad::_is_word_char(char32_t ch)
{
    return is_word_char(ch);
}

std::vector<WordSpan> Notepad::_extract_word_spans(QStringView text)
{
    return extract_word_spans(text);
}

QStringList Notepad::_extract_word_tokens(QStringView text)
{
    return extract_word_tokens(text);
}

QString Notepad::_classify_word_script(QStringView word)
{
    // The script is classified through a cached lookup and handed back as its class name, not as
    // the enum value.
    return script_class_name(classify_word_script_cached(word));
}

qsizetype Notepad::_count_sentences(QStringView text)
{
    return count_sentences(text);
}

ReadingSpeeds Notepad::_reading_speeds() const
{
    // Both speeds are normalized each time they are read, Tamil with 150 and English with 250, the
    // same pairs used when the dialog's values are stored, so what is counted and what the dialog
    // shows agree.
    return {normalize_reading_speed(_tamil_reading_wpm, 150), normalize_reading_speed(_english_reading_wpm, 250)};
}

QString Notepad::_reading_time_body(const QStringList& words) const
{
    return reading_time_body(words, _reading_speeds());
}

CounterFlags Notepad::_status_counter_flags() const
{
    return status_counter_flags(_status_show_words, _status_show_sentences, _status_show_chars,
                                _reading_time_enabled);
}

CountsRecord Notepad::_count_text(QStringView text, CounterFlags flags) const
{
    return count_text(text, flags, _reading_speeds());
}

QString Notepad::_normalize_selected_text(QString text)
{
    // QTextCursor::selectedText marks paragraph breaks with U+2029; turning them into '\n' lets
    // the word, sentence and character counters see ordinary line breaks.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

QString Notepad::_get_selected_text() const
{
    const QTextCursor cursor = editor->textCursor();
    // Without a selection the result is empty, which callers read as "no word" for highlighting
    // and "no selection" for counting.
    if (!cursor.hasSelection())
        return QString();
    return _normalize_selected_text(cursor.selectedText());
}

// --- Construction --------------------------------------------------------------------------

void Notepad::_build_status_bar()
{
    // Where the platform has a Tamil-capable family, it follows the application's own, so
    // Latin text keeps the application's look and Tamil text still renders.
    const QFont app_font = QApplication::font();
    const QStringList families = app_shell_platform().status_bar_font_families(app_font.family());
    // With no Tamil-capable family reported, the status bar keeps the font it already has.
    if (!families.isEmpty()) {
        QFont font = status->font();
        font.setFamilies(families);
        // A font sized in pixels reports a point size of -1, so only a positive point size is
        // carried over.
        if (app_font.pointSize() > 0)
            font.setPointSize(app_font.pointSize());
        status->setFont(font);
    }

    const QFontMetrics metrics = fontMetrics();
    // Each label gets a minimum width measured from a sample string in the window's font, so it
    // does not jump as its digits change; a null sample, as for the layout label, reserves no
    // width.
    const auto place = [&](QLabel* label, const QString& name, const char* width_sample) {
        label->setObjectName(name);
        if (width_sample)
            label->setMinimumWidth(metrics.horizontalAdvance(QLatin1String(width_sample)));
        status->addPermanentWidget(label);
        return label;
    };
    reading_time_label = place(new QLabel(status), QStringLiteral("reading_time_label"),
                               "Read: 000 min | Ta 100% En 100%");
    word_match_label = place(new QLabel(status), QStringLiteral("word_match_label"), "Matches: 0000");
    // Created apart from the others because it is a ClickableLabel; the value that place returns
    // for it is not needed.
    words_label = new ClickableLabel(QString(), status);
    words_label->setToolTip(QStringLiteral("Toggle Word Index overlay"));
    place(words_label, QStringLiteral("words_label"), "Words: 000000");
    sentences_label = place(new QLabel(status), QStringLiteral("sentences_label"), "Sentences: 00000");
    chars_label = place(new QLabel(status), QStringLiteral("chars_label"), "Chars: 0000000");
    line_label = place(new QLabel(status), QStringLiteral("line_label"), "Ln 000000");
    col_label = place(new QLabel(status), QStringLiteral("col_label"), "Col 0000");
    layout_label = place(new QLabel(status), QStringLiteral("layout_label"), nullptr);
    count_label = words_label;

    reading_time_label->setVisible(_reading_time_enabled);
}

// --- Keeping the counters current ----------------------------------------------------------

void Notepad::_on_text_changed()
{
    // The timer restarts at each change, so the counters are computed only once typing pauses for
    // 250 ms.
    _schedule_status_update();

    // The highlighted occurrences may no longer be the selected word's: forget the word so
    // that the next judgement searches again.
    _current_highlight_word.reset();
    // With a selection the highlight is judged again after the highlight timer; without one any
    // pending judgement is cancelled and the highlights go at once.
    if (editor->textCursor().hasSelection()) {
        _schedule_word_highlight_update();
        return;
    }
    _word_highlight_timer->stop();
    _drop_word_highlights();
}

void Notepad::_schedule_status_update()
{
    _status_update_timer->start(250);
}

void Notepad::_refresh_document_counts(CounterFlags flags)
{
    // The document is counted again only when its revision, the counter flags or either reading
    // speed differ from those of the cached record; showing Chars, for example, changes the flags
    // and forces a recount.
    const int revision = editor->document()->revision();
    const ReadingSpeeds speeds = _reading_speeds();
    const bool same_speeds = _doc_counts_speeds && _doc_counts_speeds->tamil_wpm == speeds.tamil_wpm
                             && _doc_counts_speeds->english_wpm == speeds.english_wpm;
    if (_doc_counts && _doc_revision == revision && _doc_counts_flags == flags && same_speeds)
        return;
    // Held as a shared const record so that a whole-document selection can point at the same
    // counts instead of counting them twice.
    _doc_counts = std::make_shared<const CountsRecord>(count_text(editor->documentText(), flags, speeds));
    _doc_counts_flags = flags;
    _doc_revision = revision;
    _doc_counts_speeds = speeds;
}

void Notepad::_update_status_bar()
{
    const CounterFlags flags = _status_counter_flags();
    // With every counter hidden the caches are dropped, so enabling one later counts afresh; the
    // line and column still follow the caret.
    if (!flags.any()) {
        _doc_counts.reset();
        _doc_counts_flags.reset();
        _doc_revision.reset();
        _doc_counts_speeds.reset();
        _sel_counts.reset();
        _update_cursor_position_status();
        return;
    }
    _refresh_document_counts(flags);
    // Only a selection already being counted is recounted here; a new selection is counted by the
    // selection timer.
    if (_sel_counts)
        _recount_selection(flags);
    _render_counter_labels();
    _update_cursor_position_status();
}

void Notepad::_on_selection_changed_counts()
{
    // A selection is counted only once it has stood still; a drag in progress restarts the wait.
    if (editor->textCursor().hasSelection()) {
        _selection_count_timer->start();
        return;
    }
    _selection_count_timer->stop();
    // The labels are rewritten only when selection counts were showing, to return them to the
    // plain totals.
    if (_sel_counts) {
        _sel_counts.reset();
        _render_counter_labels();
    }
}

void Notepad::_update_selection_counts()
{
    const CounterFlags flags = _status_counter_flags();
    if (!flags.any())
        return;
    // Document counts come first: a whole-document selection reuses them, and the labels show
    // "selection of total".
    _refresh_document_counts(flags);
    _recount_selection(flags);
    _render_counter_labels();
}

void Notepad::_recount_selection(CounterFlags flags)
{
    if (_selection_is_whole_document()) {
        _sel_counts = _doc_counts;
        return;
    }
    const QString selected = _get_selected_text();
    if (selected.isEmpty()) {
        _sel_counts.reset();
        return;
    }
    _sel_counts = std::make_shared<const CountsRecord>(_count_text(selected, flags));
}

bool Notepad::_selection_is_whole_document() const
{
    const QTextCursor cursor = editor->textCursor();
    // characterCount includes the final paragraph separator, so "abc" has 4 and a full selection
    // ends at 3.
    return cursor.hasSelection() && cursor.selectionStart() == 0
           && cursor.selectionEnd() >= editor->document()->characterCount() - 1;
}

// --- Labels --------------------------------------------------------------------------------

void Notepad::_render_counter_labels()
{
    const CountsRecord* selection = _sel_counts.get();
    // The widths change before the text, so the longer "of" form never lands in a label that is
    // still narrow.
    _apply_counter_widths(selection != nullptr);

    const CountsRecord no_counts;
    // Without document counts every entry of the empty record reads as 0 through value_or.
    const CountsRecord& document = _doc_counts ? *_doc_counts : no_counts;
    // The member pointer picks the same entry from both records; a hidden counter's label is left
    // untouched.
    const auto write = [&](QLabel* label, bool shown, const char* name, std::optional<qsizetype> CountsRecord::*entry) {
        if (!shown)
            return;
        const QString total = QString::number((document.*entry).value_or(0));
        // With a selection a label reads, for example, "Words: 12 of 340".
        if (selection)
            label->setText(QStringLiteral("%1: %2 of %3")
                               .arg(QLatin1String(name), QString::number((selection->*entry).value_or(0)), total));
        else
            label->setText(QStringLiteral("%1: %2").arg(QLatin1String(name), total));
    };
    write(words_label, _status_show_words, "Words", &CountsRecord::words);
    write(sentences_label, _status_show_sentences, "Sentences", &CountsRecord::sentences);
    write(chars_label, _status_show_chars, "Chars", &CountsRecord::chars);

    if (!_reading_time_enabled) {
        reading_time_label->clear();
        return;
    }
    // Shown whenever the record holds no reading-time text.
    const QString missing = QStringLiteral("<1 min");
    if (selection)
        reading_time_label->setText(QStringLiteral("Read (sel): ") + selection->reading.value_or(missing));
    else
        reading_time_label->setText(QStringLiteral("Read: ") + document.reading.value_or(missing));
}

void Notepad::_apply_counter_widths(bool wide)
{
    // The labels move once when selection counts appear and once when they go, never while
    // the numbers change; the wide set is reserved only while a selection is counted.
    if (_counter_widths_wide == wide)
        return;
    // Index 0 holds the narrow samples and 1 the wide ones; each set lists its four samples in the
    // order of the labels below.
    const auto& samples = _COUNTER_WIDTHS[wide ? 1 : 0];
    QLabel* const labels[] = {words_label, sentences_label, chars_label, reading_time_label};
    const QFontMetrics metrics = fontMetrics();
    for (int i = 0; i < 4; ++i)
        labels[i]->setMinimumWidth(metrics.horizontalAdvance(QLatin1String(samples[i])));
    _counter_widths_wide = wide;
}

void Notepad::_update_cursor_position_status()
{
    // The line is the paragraph, not the wrapped screen line.
    const QTextCursor cursor = editor->textCursor();
    // Both values are 1-based, and a hidden label is not updated.
    if (_status_show_line)
        line_label->setText(QStringLiteral("Ln %1").arg(cursor.blockNumber() + 1));
    if (_status_show_col)
        col_label->setText(QStringLiteral("Col %1").arg(cursor.positionInBlock() + 1));
}

// --- Status Bar menu and the Reading Time dialog ---------------------------------------------

void Notepad::_toggle_status_item(const QString& item, bool visible)
{
    // Maps a menu item's name to its flag and label; a name not in the table changes nothing and
    // saves nothing.
    struct Item {
        QLatin1String name;
        bool Notepad::*shown;
        QLabel* label;
    };
    const Item items[] = {
        {QLatin1String("words"), &Notepad::_status_show_words, words_label},
        {QLatin1String("sentences"), &Notepad::_status_show_sentences, sentences_label},
        {QLatin1String("chars"), &Notepad::_status_show_chars, chars_label},
        {QLatin1String("line"), &Notepad::_status_show_line, line_label},
        {QLatin1String("col"), &Notepad::_status_show_col, col_label},
    };
    for (const Item& entry : items) {
        if (item != entry.name)
            continue;
        this->*entry.shown = visible;
        entry.label->setVisible(visible);
        // Showing a counter changes the counter flags, so the cached counts no longer match and
        // are computed again; hiding one only empties its label.
        if (visible)
            _update_status_bar(); // the changed flags make it count again
        else
            entry.label->clear();
        _save_preferences();
        return;
    }
}

void Notepad::_show_reading_time_dialog()
{
    const ReadingSpeeds speeds = _reading_speeds();
    ReadingTimeDialog dialog(_reading_time_enabled, speeds.tamil_wpm, speeds.english_wpm, this);
    dialog.setStyleSheet(_make_dialog_stylesheet());
    // A cancelled dialog leaves the settings, the labels and the preferences as they were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    _reading_time_enabled = dialog.estimate_enabled();
    reading_time_label->setVisible(_reading_time_enabled);
    // The dialog's values are normalized with the same defaults used when speeds are read, so an
    // out-of-range entry is stored already corrected.
    _tamil_reading_wpm = normalize_reading_speed(dialog.tamil_wpm(), 150);
    _english_reading_wpm = normalize_reading_speed(dialog.english_wpm(), 250);
    _save_preferences();
    // The new flags or speeds no longer match the cached counts, so the document, and any counted
    // selection, is counted again.
    _update_status_bar();
}

} // namespace kavrel
