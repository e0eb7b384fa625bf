// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/status_counters.h"

#include "analysis/paragraph_counts.h"
#include "analysis/reading_time_dialog.h"
#include "editor/clickable_label.h"
#include "editor/code_editor.h"
#include "editor/selected_text.h"
#include "settings/preference_schema.h"
#include "settings/preferences.h"
#include "settings/settings_json.h"
#include "ui/check_marks.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QTextBlock>
#include <QTimer>

namespace kavrel {

StatusCounters::StatusCounters(CodeEditor* editor, QWidget* status_bar, QWidget* window)
    : _editor(editor)
    , _window(window)
{
    const QFontMetrics metrics = _window->fontMetrics();
    // Each label's minimum width is the width of a sample in the window font, so it does not grow
    // or shrink as its number gains or loses digits up to the sample's size.
    const auto make = [&](QLabel* label, const QString& name, const char* width_sample) {
        label->setObjectName(name);
        label->setMinimumWidth(metrics.horizontalAdvance(QLatin1String(width_sample)));
        return label;
    };
    reading_time_label =
        make(new QLabel(status_bar), QStringLiteral("reading_time_label"), "Read: 000 min | Ta 100% En 100%");
    words_label = new ClickableLabel(QString(), status_bar);
    words_label->setToolTip(QStringLiteral("Toggle Word Index overlay"));
    make(words_label, QStringLiteral("words_label"), "Words: 000000");
    sentences_label = make(new QLabel(status_bar), QStringLiteral("sentences_label"), "Sentences: 00000");
    chars_label = make(new QLabel(status_bar), QStringLiteral("chars_label"), "Chars: 0000000");
    line_label = make(new QLabel(status_bar), QStringLiteral("line_label"), "Ln 000000");
    col_label = make(new QLabel(status_bar), QStringLiteral("col_label"), "Col 0000");
    // count_label is another name for the same words label, not a separate widget.
    count_label = words_label;
    reading_time_label->setVisible(_reading_time_enabled);
    connect(words_label, &ClickableLabel::clicked, this, &StatusCounters::word_counter_clicked);

    // Parented to this object, so it is destroyed with it. Building it summarises every paragraph
    // of the document once; later reads of its totals cost nothing per paragraph.
    _paragraph_counts = new ParagraphCounts(_editor->document(), this);

    // Single-shot and restarted by every textChanged, so a burst of typing yields one update 250
    // ms after the last change.
    _status_update_timer = new QTimer(this);
    _status_update_timer->setSingleShot(true);
    connect(_status_update_timer, &QTimer::timeout, this, &StatusCounters::_update_status_bar);
    _selection_count_timer = new QTimer(this);
    _selection_count_timer->setSingleShot(true);
    _selection_count_timer->setInterval(250);
    connect(_selection_count_timer, &QTimer::timeout, this, &StatusCounters::_update_selection_counts);

    // Text changes go through the timer; cursor moves update line and column at once because they
    // need no counting.
    connect(_editor, &QPlainTextEdit::textChanged, this, &StatusCounters::_schedule_status_update);
    connect(_editor, &QPlainTextEdit::selectionChanged, this, &StatusCounters::_on_selection_changed_counts);
    connect(_editor, &QPlainTextEdit::cursorPositionChanged, this, &StatusCounters::_update_cursor_position_status);
}

StatusCounters::~StatusCounters() = default;

void StatusCounters::set_commands(const Commands& commands)
{
    _commands = commands;
    const std::pair<QAction*, QString> items[] = {
        {commands.words, QStringLiteral("words")}, {commands.sentences, QStringLiteral("sentences")},
        {commands.chars, QStringLiteral("chars")}, {commands.line, QStringLiteral("line")},
        {commands.col, QStringLiteral("col")},
    };
    for (const auto& [action, item] : items) {
        // The item name captured here must match a name in _toggle_status_item's table, or the
        // toggle changes nothing.
        connect(action, &QAction::toggled, this, [this, item](bool on) { _toggle_status_item(item, on); });
    }
}

// --- Preferences ---------------------------------------------------------------------------

void StatusCounters::apply_preferences(const Preferences& p)
{
    // The flags are stored before the menu marks and labels follow them, so both reflect the new
    // preferences.
    _status_show_words = p.status_show_words;
    _status_show_sentences = p.status_show_sentences;
    _status_show_chars = p.status_show_chars;
    _status_show_line = p.status_show_line;
    _status_show_col = p.status_show_col;
    const std::pair<QAction*, bool> marks[] = {
        {_commands.words, _status_show_words}, {_commands.sentences, _status_show_sentences},
        {_commands.chars, _status_show_chars}, {_commands.line, _status_show_line},
        {_commands.col, _status_show_col},
    };
    for (const auto& [action, checked] : marks)
        set_checked_quietly(action, checked);
    _show_counter_labels();
    _reading_time_enabled = p.reading_time_enabled;
    reading_time_label->setVisible(_reading_time_enabled);
    // Clearing means turning the estimate back on shows no stale reading before the next update.
    if (!_reading_time_enabled)
        reading_time_label->clear();
    _tamil_reading_wpm = p.tamil_reading_wpm;
    _english_reading_wpm = p.english_reading_wpm;
}

void StatusCounters::store_preferences(Preferences& p) const
{
    p.status_show_words = _status_show_words;
    p.status_show_sentences = _status_show_sentences;
    p.status_show_chars = _status_show_chars;
    p.status_show_line = _status_show_line;
    p.status_show_col = _status_show_col;
    p.reading_time_enabled = _reading_time_enabled;
    p.tamil_reading_wpm = _tamil_reading_wpm;
    p.english_reading_wpm = _english_reading_wpm;
}

void StatusCounters::_show_counter_labels()
{
    const std::pair<QLabel*, bool> labels[] = {
        {words_label, _status_show_words}, {sentences_label, _status_show_sentences},
        {chars_label, _status_show_chars}, {line_label, _status_show_line},
        {col_label, _status_show_col},
    };
    // A hidden counter keeps no stale number: it is filled again when it comes back.
    for (const auto& [label, shown] : labels) {
        label->setVisible(shown);
        if (!shown)
            label->clear();
    }
}

ReadingSpeeds StatusCounters::_reading_speeds() const
{
    // Each stored speed is normalised against its own default before use; the stored values
    // themselves are kept as they are.
    return {normalize_reading_speed(_tamil_reading_wpm, DEFAULT_TAMIL_READING_WPM),
            normalize_reading_speed(_english_reading_wpm, DEFAULT_ENGLISH_READING_WPM)};
}

CounterFlags StatusCounters::_status_counter_flags() const
{
    return status_counter_flags(_status_show_words, _status_show_sentences, _status_show_chars, _reading_time_enabled);
}

// --- Keeping the counters current ----------------------------------------------------------

void StatusCounters::_schedule_status_update()
{
    _status_update_timer->start(250);
}

void StatusCounters::_refresh_document_counts(CounterFlags flags)
{
    // The cached record is reused only while the document revision, the requested flags and both
    // speeds all match; any edit changes the revision and forces a rebuild.
    const int revision = _editor->document()->revision();
    const ReadingSpeeds speeds = _reading_speeds();
    const bool same_speeds = _doc_counts_speeds && _doc_counts_speeds->tamil_wpm == speeds.tamil_wpm
        && _doc_counts_speeds->english_wpm == speeds.english_wpm;
    if (_doc_counts && _doc_revision == revision && _doc_counts_flags == flags && same_speeds)
        return;
    // Held by shared pointer so that a whole-document selection can share this very record as its
    // selection counts.
    _doc_counts = std::make_shared<const CountsRecord>(_paragraph_counts->counts(flags, speeds));
    _doc_counts_flags = flags;
    _doc_revision = revision;
    _doc_counts_speeds = speeds;
}

void StatusCounters::_update_status_bar()
{
    const CounterFlags flags = _status_counter_flags();
    // With no counter wanted, every cache is dropped so that enabling one later recounts from
    // scratch; line and column still update, since they need no counts.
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
    // An existing selection count is redone against the new text; a selection not yet counted
    // waits for its own timer.
    if (_sel_counts)
        _recount_selection(flags);
    _render_counter_labels();
    _update_cursor_position_status();
}

void StatusCounters::_on_selection_changed_counts()
{
    // A selection is counted only once it has stood still; a drag in progress restarts the wait.
    if (_editor->textCursor().hasSelection()) {
        _selection_count_timer->start();
        return;
    }
    // Stopping the timer keeps a count of a selection that is already gone from running later.
    _selection_count_timer->stop();
    if (_sel_counts) {
        _sel_counts.reset();
        _render_counter_labels();
    }
}

void StatusCounters::_update_selection_counts()
{
    const CounterFlags flags = _status_counter_flags();
    if (!flags.any())
        return;
    // The document counts are refreshed first, because a whole-document selection reuses them and
    // the labels show selection against total.
    _refresh_document_counts(flags);
    _recount_selection(flags);
    _render_counter_labels();
}

void StatusCounters::_recount_selection(CounterFlags flags)
{
    // A selection of the whole document reuses the document's record instead of extracting and
    // recounting the text.
    if (_selection_is_whole_document()) {
        _sel_counts = _doc_counts;
        return;
    }
    const QString selected = selected_text(*_editor);
    // With nothing selected, the selection counts are dropped and the labels show totals only.
    if (selected.isEmpty()) {
        _sel_counts.reset();
        return;
    }
    _sel_counts = std::make_shared<const CountsRecord>(count_text(selected, flags, _reading_speeds()));
}

bool StatusCounters::_selection_is_whole_document() const
{
    const QTextCursor cursor = _editor->textCursor();
    // characterCount includes the final paragraph separator, hence the -1: for a document holding
    // "ab" it is 3, and a selection from 0 to 2 counts as the whole document.
    return cursor.hasSelection() && cursor.selectionStart() == 0
        && cursor.selectionEnd() >= _editor->document()->characterCount() - 1;
}

// --- Labels --------------------------------------------------------------------------------

void StatusCounters::_render_counter_labels()
{
    const CountsRecord* selection = _sel_counts.get();
    _apply_counter_widths(selection != nullptr);

    const CountsRecord no_counts;
    const CountsRecord& document = _doc_counts ? *_doc_counts : no_counts;
    // The pointer to member picks which optional count is shown, and a count that is absent shows
    // as 0, e.g. "Words: 12 of 340" while a selection is counted, "Words: 340" otherwise.
    const auto write = [&](QLabel* label, bool shown, const char* name, std::optional<qsizetype> CountsRecord::*entry) {
        if (!shown)
            return;
        const QString total = QString::number((document.*entry).value_or(0));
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
    // A reading time that is absent from the record is shown as "<1 min".
    const QString missing = QStringLiteral("<1 min");
    if (selection)
        reading_time_label->setText(QStringLiteral("Read (sel): ") + selection->reading.value_or(missing));
    else
        reading_time_label->setText(QStringLiteral("Read: ") + document.reading.value_or(missing));
}

void StatusCounters::_apply_counter_widths(bool wide)
{
    // The labels move once when selection counts appear and once when they go, never while
    // the numbers change; the wide set is reserved only while a selection is counted.
    if (_counter_widths_wide == wide)
        return;
    // Row 1 of the samples is used while a selection is counted, row 0 otherwise; each row lists
    // its four samples in the order of `labels`.
    const auto& samples = _COUNTER_WIDTHS[wide ? 1 : 0];
    QLabel* const labels[] = {words_label, sentences_label, chars_label, reading_time_label};
    const QFontMetrics metrics = _window->fontMetrics();
    for (int i = 0; i < 4; ++i)
        labels[i]->setMinimumWidth(metrics.horizontalAdvance(QLatin1String(samples[i])));
    _counter_widths_wide = wide;
}

void StatusCounters::_update_cursor_position_status()
{
    // The line is the paragraph, not the wrapped screen line.
    const QTextCursor cursor = _editor->textCursor();
    // The line is the paragraph number plus one and the column the position in the paragraph plus
    // one, so the first character is Ln 1, Col 1.
    if (_status_show_line)
        line_label->setText(QStringLiteral("Ln %1").arg(cursor.blockNumber() + 1));
    if (_status_show_col)
        col_label->setText(QStringLiteral("Col %1").arg(cursor.positionInBlock() + 1));
}

// --- Status Bar menu and the Reading Time dialog ---------------------------------------------

void StatusCounters::_toggle_status_item(const QString& item, bool visible)
{
    // One table maps each menu name to its shown flag, through a pointer to member, and to its
    // label.
    struct Item {
        QLatin1String name;
        bool StatusCounters::*shown;
        QLabel* label;
    };
    const Item items[] = {
        {QLatin1String("words"), &StatusCounters::_status_show_words, words_label},
        {QLatin1String("sentences"), &StatusCounters::_status_show_sentences, sentences_label},
        {QLatin1String("chars"), &StatusCounters::_status_show_chars, chars_label},
        {QLatin1String("line"), &StatusCounters::_status_show_line, line_label},
        {QLatin1String("col"), &StatusCounters::_status_show_col, col_label},
    };
    for (const Item& entry : items) {
        if (item != entry.name)
            continue;
        // The flag is written before _update_status_bar runs, so the counter flags it builds
        // already include or exclude this item.
        this->*entry.shown = visible;
        entry.label->setVisible(visible);
        if (visible)
            _update_status_bar(); // the changed flags make it count again
        else
            entry.label->clear();
        // Emitted whether the item was shown or hidden, once its flag and label have changed.
        Q_EMIT preferences_changed();
        return;
    }
}

void StatusCounters::_show_reading_time_dialog()
{
    // The dialog gets normalised speeds, so its lists find an entry to select even when a stored
    // speed is not on them.
    const ReadingSpeeds speeds = _reading_speeds();
    ReadingTimeDialog dialog(_reading_time_enabled, speeds.tamil_wpm, speeds.english_wpm, _window);
    if (_dialog_style_sheet)
        dialog.setStyleSheet(_dialog_style_sheet());
    // Cancel leaves the enabled flag and both speeds as they were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    _reading_time_enabled = dialog.estimate_enabled();
    reading_time_label->setVisible(_reading_time_enabled);
    _tamil_reading_wpm = normalize_reading_speed(dialog.tamil_wpm(), DEFAULT_TAMIL_READING_WPM);
    _english_reading_wpm = normalize_reading_speed(dialog.english_wpm(), DEFAULT_ENGLISH_READING_WPM);
    Q_EMIT preferences_changed();
    // The cache key includes the flags and speeds, so a changed choice makes this update recount
    // the document.
    _update_status_bar();
}

} // namespace kavrel
