// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/markdown_editing.h"

#include "editor/code_editor.h"
#include "editor/selected_text.h"
#include "markdown/link_dialog.h"
#include "markdown/text_edits.h"
#include "markdown/url_check.h"
#include "ui/prompts.h"

#include <QAction>
#include <QDateTime>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace kavrel {

// The timeout starts at URL_CHECK_TIMEOUT and stays so until set_url_check_timeout changes it;
// each link dialog made afterwards gets the value current at that time.
MarkdownEditing::MarkdownEditing(CodeEditor* editor, Prompts& prompts, QWidget* window)
    : _editor(editor), _prompts(prompts), _window(window), _url_check_timeout(URL_CHECK_TIMEOUT)
{
}

void MarkdownEditing::set_commands(const Commands& c)
{
    // Connects an action's triggered signal to a member handler on this object, so Qt drops the
    // connection when this object is destroyed.
    const auto run = [this](QAction* action, void (MarkdownEditing::*handler)()) {
        connect(action, &QAction::triggered, this, handler);
    };
    run(c.goto_line, &MarkdownEditing::goto_line);
    run(c.time_date, &MarkdownEditing::insert_time_date);
    run(c.collapse_blank_lines, &MarkdownEditing::collapse_blank_lines);
    run(c.insert_blank_lines, &MarkdownEditing::insert_blank_lines);
    run(c.normalize_unicode, &MarkdownEditing::_normalize_unicode_text);
    // headings[0] is level 1 through headings[5] for level 6; the lambda copies `level`, so each
    // action keeps its own level.
    for (int level = 1; level <= 6; ++level)
        connect(c.headings[level - 1], &QAction::triggered, this, [this, level] { _insert_heading(level); });
    run(c.unordered_list, &MarkdownEditing::_insert_unordered_list);
    run(c.ordered_list, &MarkdownEditing::_insert_ordered_list);
    run(c.checkbox, &MarkdownEditing::_insert_checkbox);
    run(c.emphasis, &MarkdownEditing::_insert_emphasis);
    run(c.strong, &MarkdownEditing::_insert_strong);
    run(c.strong_emphasis, &MarkdownEditing::_insert_strong_emphasis);
    run(c.highlight, &MarkdownEditing::_insert_highlight);
    run(c.strikethrough, &MarkdownEditing::_insert_strikethrough);
    run(c.quote, &MarkdownEditing::_insert_quote);
    run(c.code_block, &MarkdownEditing::_insert_code_block);
    run(c.image, &MarkdownEditing::_insert_image);
    run(c.hyperlink, &MarkdownEditing::_insert_hyperlink);
    run(c.horizontal_rule, &MarkdownEditing::_insert_horizontal_rule);
    run(c.table, &MarkdownEditing::_insert_table);
}

void MarkdownEditing::_apply(const TextEdit& edit)
{
    QTextCursor cursor = _editor->textCursor();
    // One edit block makes the whole replacement a single undo step.
    cursor.beginEditBlock();
    cursor.setPosition(edit.from);
    cursor.setPosition(edit.to, QTextCursor::KeepAnchor);
    QString text = edit.text;
    // Text taken from QTextCursor::selectedText marks its line breaks with U+2029; they become
    // line feeds before insertion.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    cursor.insertText(text);
    cursor.endEditBlock();

    // characterCount counts the document's closing paragraph separator, so the last caret position
    // is one less: for "abc" it is 4 and `last` is 3. Clamping keeps positions computed before the
    // edit inside the new text.
    const int last = _editor->document()->characterCount() - 1;
    // Without an anchor, the anchor falls on the caret and nothing is left selected.
    cursor.setPosition(std::clamp(edit.anchor.value_or(edit.caret), 0, last));
    cursor.setPosition(std::clamp(edit.caret, 0, last), QTextCursor::KeepAnchor);
    _editor->setTextCursor(cursor);
}

void MarkdownEditing::_replace_selection(const QString& text)
{
    const QTextCursor cursor = _editor->textCursor();
    // With no selection, start and end are both the caret, so the text goes in at the caret.
    _apply(replace_selection(cursor.selectionStart(), cursor.selectionEnd(), text));
}

void MarkdownEditing::collapse_blank_lines()
{
    const QString text = _editor->documentText();
    if (text.isEmpty()) {
        Q_EMIT status_message(QStringLiteral("Document is empty"), 1500);
        return;
    }
    const CollapsedText collapsed = kavrel::collapse_blank_lines(text);
    if (collapsed.count() == 0) {
        Q_EMIT status_message(QStringLiteral("No extra blank lines found"), 2000);
        return;
    }
    const QTextCursor cursor = _editor->textCursor();
    // The whole document is replaced, and the caret and anchor are mapped through the collapse, so
    // they stay on the same text even though the lines before them shrank.
    TextEdit edit{0, int(text.size()), collapsed.text, collapsed.map_position(cursor.position()),
                  collapsed.map_position(cursor.anchor())};
    _apply(edit);
    Q_EMIT status_message(QStringLiteral("Collapsed %1 blank block(s)").arg(collapsed.count()), 3000);
}

void MarkdownEditing::insert_blank_lines()
{
    const QString text = _editor->documentText();
    if (text.isEmpty()) {
        Q_EMIT status_message(QStringLiteral("Document is empty"), 1500);
        return;
    }
    const BlankLinesAdded spaced = kavrel::insert_blank_lines(text);
    if (spaced.added == 0) {
        Q_EMIT status_message(QStringLiteral("No full lines found to add blank lines after"), 2000);
        return;
    }
    // The whole text is replaced as one edit, from position 0 to its full length.
    _apply(replace_selection(0, int(text.size()), spaced.text));
    Q_EMIT status_message(QStringLiteral("Inserted %1 blank line(s)").arg(spaced.added), 3000);
}

void MarkdownEditing::goto_line()
{
    const std::optional<QString> input =
        _prompts.text(_window, QStringLiteral("Go To"), QStringLiteral("Line number:"), QString());
    // A cancelled prompt or unreadable input gives no line, and nothing happens.
    const std::optional<int> line = input ? parse_line_number(*input) : std::nullopt;
    if (!line)
        return;
    // The typed numbers count from 1 while blocks count from 0. A number past the last line finds
    // an invalid block and is ignored.
    const QTextBlock block = _editor->document()->findBlockByNumber(*line - 1);
    if (!block.isValid())
        return;
    _editor->setTextCursor(QTextCursor(block));
    _editor->centerCursor();
}

void MarkdownEditing::insert_time_date()
{
    _replace_selection(format_time_date(QDateTime::currentDateTime()));
}

void MarkdownEditing::_normalize_unicode_text()
{
    const QTextCursor cursor = _editor->textCursor();
    const bool selection = cursor.hasSelection();
    // With a selection, only the selected text is normalised and compared.
    const QString text = selection ? selected_text(*_editor) : _editor->documentText();
    const QString normalized = text.normalized(QString::NormalizationForm_C);
    // Text that is already in NFC is left untouched, so no empty undo step is made.
    if (normalized == text) {
        Q_EMIT status_message(QStringLiteral("Unicode text is already normalized (NFC)"), 2000);
        return;
    }
    if (selection) {
        _replace_selection(normalized);
        Q_EMIT status_message(QStringLiteral("Normalized selected text to Unicode NFC"), 2000);
        return;
    }
    // NFC can shorten the text ("e" followed by a combining acute is two characters, while "é" is
    // one), so the caret is clamped to the new length. The empty anchor drops any selection.
    _apply({0, int(text.size()), normalized, std::min(cursor.position(), int(normalized.size())), {}});
    Q_EMIT status_message(QStringLiteral("Normalized document text to Unicode NFC"), 2000);
}

void MarkdownEditing::_set_line_start_marker(const QString& marker)
{
    // Acts only on the caret's block; block.position() is where that line starts in the document.
    const QTextBlock block = _editor->textCursor().block();
    _apply(set_line_start_marker(block.position(), block.text(), marker));
}

void MarkdownEditing::_insert_heading(int level)
{
    _set_line_start_marker(heading_marker(level));
}

void MarkdownEditing::_insert_unordered_list()
{
    _set_line_start_marker(unordered_list_marker);
}

void MarkdownEditing::_insert_ordered_list()
{
    _set_line_start_marker(ordered_list_marker);
}

void MarkdownEditing::_insert_checkbox()
{
    _set_line_start_marker(checkbox_marker);
}

void MarkdownEditing::_wrap_selection(const QString& prefix, const QString& suffix)
{
    const QTextCursor cursor = _editor->textCursor();
    // A null suffix means both sides get the prefix, for example "**" before and after the
    // selection.
    _apply(wrap_selection(cursor.selectionStart(), cursor.selectionEnd(), cursor.selectedText(), prefix,
                          suffix.isNull() ? prefix : suffix));
}

void MarkdownEditing::_insert_quote()
{
    const QTextCursor cursor = _editor->textCursor();
    // The helper gets the whole text and the selection range, so it can find the full paragraphs
    // the selection touches.
    _apply(quote_paragraphs(_editor->documentText(), cursor.selectionStart(), cursor.selectionEnd()));
}

void MarkdownEditing::_insert_code_block()
{
    const QTextCursor cursor = _editor->textCursor();
    _apply(fence_code_block(cursor.selectionStart(), cursor.selectionEnd(), cursor.selectedText()));
}

void MarkdownEditing::_insert_horizontal_rule()
{
    _replace_selection(horizontal_rule_text);
}

void MarkdownEditing::_insert_table()
{
    _replace_selection(table_template_text);
}

void MarkdownEditing::_insert_image()
{
    _run_link_dialog(true);
}

void MarkdownEditing::_insert_hyperlink()
{
    _run_link_dialog(false);
}

void MarkdownEditing::_run_link_dialog(bool image)
{
    // The dialog starts from the selected text and takes the image or hyperlink form from `image`.
    LinkDialog dialog(image ? LinkDialog::Kind::Image : LinkDialog::Kind::Hyperlink, selected_text(*_editor),
                      _prompts, _url_check_timeout, _window);
    // The style sheet callback is optional and runs for each dialog, so every dialog gets the
    // sheet as it is at that moment.
    if (_dialog_style_sheet)
        dialog.setStyleSheet(_dialog_style_sheet());
    // Only an accepted dialog changes the text; cancelling leaves the selection as it was.
    if (dialog.exec() == QDialog::Accepted)
        _replace_selection(dialog.markdown());
}

} // namespace kavrel
