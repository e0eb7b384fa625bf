// SPDX-License-Identifier: GPL-3.0-or-later
#include "find/find_replace.h"

#include "editor/code_editor.h"
#include "editor/search_text.h"
#include "editor/selected_text.h"
#include "analysis/canonical_search.h"
#include "find/escape_sequences.h"
#include "find/find_replace_dialog.h"
#include "find/search_query.h"
#include "platform/monotonic_clock.h"
#include "settings/preferences.h"
#include "ui/desktop.h"
#include "ui/prompts.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <vector>

namespace kavrel {

namespace {

// How often a long Replace All tells its progress, and how often at most the status bar is
// painted for it while the loop holds the event loop.
constexpr int REPLACE_PROGRESS_STEP = 50;
// The interval is 0.05 s, so the status bar is painted at most 20 times a second during a Replace
// All.
constexpr double REPLACE_REPAINT_INTERVAL_S = 0.05;

} // namespace

FindReplace::FindReplace(CodeEditor* editor, QStatusBar* status_bar, Prompts& prompts, Desktop& desktop,
                         QWidget* window)
    : _editor(editor), _status(status_bar), _prompts(prompts), _desktop(desktop), _window(window)
{
    // The search prefixes start from a default-constructed Preferences, so a web search works
    // before apply_preferences is first called.
    const Preferences defaults;
    _google_search_url_prefix = defaults.google_search_url_prefix;
    _sorkuvai_search_url_prefix = defaults.sorkuvai_search_url_prefix;
}

FindReplace::~FindReplace() = default;

void FindReplace::apply_preferences(const Preferences& preferences)
{
    _google_search_url_prefix = preferences.google_search_url_prefix;
    _sorkuvai_search_url_prefix = preferences.sorkuvai_search_url_prefix;
}

void FindReplace::store_preferences(Preferences& preferences) const
{
    preferences.google_search_url_prefix = _google_search_url_prefix;
    preferences.sorkuvai_search_url_prefix = _sorkuvai_search_url_prefix;
}

FindReplaceDialog* FindReplace::find_dialog() const
{
    return _find_dialog;
}

FindReplaceDialog* FindReplace::replace_dialog() const
{
    return _replace_dialog;
}

QProgressBar* FindReplace::progress_bar() const
{
    return _progress_bar;
}

void FindReplace::_show_status(const QString& text, int timeout_ms)
{
    _status->showMessage(text, timeout_ms);
}

// --- The dialogs ---------------------------------------------------------------------------

FindReplaceDialog* FindReplace::_ensure_find_dialog()
{
    // The dialog is built once, on first use, as a child of the window. If the style-sheet
    // callback is set, it styles the dialog now, and it is also handed to the dialog.
    if (!_find_dialog) {
        _find_dialog = new FindReplaceDialog(_window, false);
        if (_dialog_style_sheet)
            _find_dialog->setStyleSheet(_dialog_style_sheet());
        _find_dialog->set_dialog_style_sheet(_dialog_style_sheet);
        connect(_find_dialog, &FindReplaceDialog::find_next, this, &FindReplace::_on_find_request);
    }
    return _find_dialog;
}

FindReplaceDialog* FindReplace::_ensure_replace_dialog()
{
    if (!_replace_dialog) {
        _replace_dialog = new FindReplaceDialog(_window, true);
        if (_dialog_style_sheet)
            _replace_dialog->setStyleSheet(_dialog_style_sheet());
        _replace_dialog->set_dialog_style_sheet(_dialog_style_sheet);
        // Only the replace dialog connects the replace and replace_all signals; both dialogs send
        // find requests to the same handler.
        connect(_replace_dialog, &FindReplaceDialog::find_next, this, &FindReplace::_on_find_request);
        connect(_replace_dialog, &FindReplaceDialog::replace, this, &FindReplace::_on_replace_request);
        connect(_replace_dialog, &FindReplaceDialog::replace_all, this, &FindReplace::_on_replace_all_request);
    }
    return _replace_dialog;
}

void FindReplace::_prefill_find_field(FindReplaceDialog& dialog) const
{
    // The selection wins over the last search. It is encoded so that a tab or line break in it
    // shows as an escape in the field and decodes back to the same text. _last_find_raw is already
    // in field form.
    const QString selected = selected_text(*_editor);
    if (!selected.isEmpty())
        dialog.set_find_text(encode_special_sequences(selected));
    else if (!_last_find_raw.isEmpty())
        dialog.set_find_text(_last_find_raw);
}

void FindReplace::find_text()
{
    FindReplaceDialog* dialog = _ensure_find_dialog();
    // Showing one dialog hides the other, so at most one of the two is visible.
    if (_replace_dialog)
        _replace_dialog->hide();
    _prefill_find_field(*dialog);
    dialog->set_default_action(QStringLiteral("find"));
    dialog->show();
    dialog->focus_find_field();
}

void FindReplace::_show_replace_dialog(const QString& preferred_action)
{
    FindReplaceDialog* dialog = _ensure_replace_dialog();
    if (_find_dialog)
        _find_dialog->hide();
    _prefill_find_field(*dialog);
    // An empty last replacement leaves the field as it is.
    if (!_last_replace_raw.isEmpty())
        dialog->set_replace_text(_last_replace_raw);
    dialog->set_default_action(preferred_action);
    dialog->show();
    // For Replace All the caret goes to the replacement field; for Replace it goes to the find
    // field.
    if (preferred_action == QLatin1String("replace_all"))
        dialog->focus_replace_field();
    else
        dialog->focus_find_field();
}

void FindReplace::replace_text()
{
    _show_replace_dialog(QStringLiteral("replace"));
}

void FindReplace::replace_all()
{
    _show_replace_dialog(QStringLiteral("replace_all"));
}

// --- Finding -------------------------------------------------------------------------------

void FindReplace::_on_find_request(const QString& raw)
{
    // The raw text is kept for prefilling the fields, and the decoded text is used for searching.
    // On empty input neither is stored, so the previous search stays.
    const QString text = decode_special_sequences(raw);
    if (text.isEmpty()) {
        _show_status(QStringLiteral("Enter text to find"), 2000);
        return;
    }
    _last_find_raw = raw;
    _last_find = text;
    _perform_find_with_progress(text, QStringLiteral("Match found"));
}

void FindReplace::find_next()
{
    // With no previous search, a selection becomes the search. It is encoded because
    // _on_find_request decodes its argument. Otherwise the find dialog opens.
    if (_last_find.isEmpty()) {
        const QString selected = selected_text(*_editor);
        if (!selected.isEmpty())
            _on_find_request(encode_special_sequences(selected));
        else
            find_text();
        return;
    }
    // No success message is passed, so a found match only clears the busy message.
    _perform_find_with_progress(_last_find);
}

bool FindReplace::_find_forward(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QTextDocument& document = *_editor->document();
    CanonicalSearch search(text);
    // A search from a cursor with a selection starts at the selection's end.
    std::optional<TextRange> found = find_in_document(search, document, _editor->textCursor().selectionEnd());
    if (!found)
        found = find_in_document(search, document, 0);
    if (!found)
        return false;
    // The anchor is put at the match start and the position at its end, so the match is selected;
    // centerCursor then scrolls it into the middle of the view.
    QTextCursor cursor(_editor->document());
    cursor.setPosition(int(found->start));
    cursor.setPosition(int(found->end), QTextCursor::KeepAnchor);
    _editor->setTextCursor(cursor);
    _editor->centerCursor();
    return true;
}

bool FindReplace::_perform_find_with_progress(const QString& text, const std::optional<QString>& success_message)
{
    if (text.isEmpty())
        return false;
    // The message and bar are shown before the search, which holds the event loop until it
    // returns.
    _show_progress_indicator(QStringLiteral("Searching…"));
    const bool found = _find_forward(text);
    if (!found)
        _hide_progress_indicator(QStringLiteral("Text not found"), 2000);
    else if (success_message)
        _hide_progress_indicator(*success_message, 1500);
    else
        _hide_progress_indicator();
    return found;
}

// --- Replacing -----------------------------------------------------------------------------

bool FindReplace::_selection_is_match(const QString& text) const
{
    const QTextCursor selection = _editor->textCursor();
    if (!selection.hasSelection())
        return false;
    // What a search from the selection's start selects: the same matching rules (case ignored,
    // a space for a no-break space, either form of a letter) as the search that selected it.
    CanonicalSearch search(text);
    // The selection counts as a match only when a search from its start selects exactly its
    // bounds, so selecting part of a match or more than a match is not enough.
    const std::optional<TextRange> found =
        find_in_document(search, *_editor->document(), selection.selectionStart());
    return found && found->start == selection.selectionStart() && found->end == selection.selectionEnd();
}

void FindReplace::_replace_selection(const QString& replacement)
{
    QTextCursor cursor = _editor->textCursor();
    // insertText replaces the selected text, and setting the cursor back leaves the editor's caret
    // just after the replacement.
    cursor.insertText(replacement);
    _editor->setTextCursor(cursor);
}

bool FindReplace::_take_replace_request(const QString& raw_find, const QString& raw_replace)
{
    // Both the raw and the decoded texts are stored for later prefills and Find Next. An empty
    // find stores nothing; an empty replacement is allowed and deletes the match.
    const QString find = decode_special_sequences(raw_find);
    if (find.isEmpty()) {
        _show_status(QStringLiteral("Enter text to find"), 2000);
        return false;
    }
    _last_find_raw = raw_find;
    _last_find = find;
    _last_replace_raw = raw_replace;
    _last_replace = decode_special_sequences(raw_replace);
    return true;
}

void FindReplace::_on_replace_request(const QString& raw_find, const QString& raw_replace)
{
    if (!_take_replace_request(raw_find, raw_replace))
        return;
    const QString& find = _last_find;

    // A selection that is no match yet: the next match is found and replaced at once. A match
    // that differs from the find text only in case is replaced too, as Replace All does.
    if (!_selection_is_match(find) && !_perform_find_with_progress(find))
        return;
    _replace_selection(_last_replace);
    _show_status(QStringLiteral("Replaced 1 occurrence"), 2000);
    // The search goes on from the caret after the replacement, so the next Replace finds the next
    // match already selected. Because _find_forward wraps, "No further matches" appears only when
    // no match is left anywhere.
    if (!_find_forward(find))
        _show_status(QStringLiteral("No further matches"), 2000);
}

void FindReplace::_on_replace_all_request(const QString& raw_find, const QString& raw_replace)
{
    if (!_take_replace_request(raw_find, raw_replace))
        return;

    _show_progress_indicator(QStringLiteral("Replacing…"));
    const int count = _replace_all_occurrences(_last_find, _last_replace);
    if (count == 0)
        _hide_progress_indicator(QStringLiteral("No matches found"), 2000);
    else
        _hide_progress_indicator(QStringLiteral("Replaced %1 occurrence(s)").arg(count), 3000);
}

int FindReplace::_replace_all_occurrences(const QString& find, const QString& replacement)
{
    QTextDocument* document = _editor->document();
    // The edits go through a cursor of their own, separate from the editor's caret.
    QTextCursor cursor(document);
    // One edit block: the whole loop is one step for undo and redo, and the layout follows once.
    cursor.beginEditBlock();
    // The guard closes the edit block on every way out of the function.
    const auto close_block = qScopeGuard([&cursor] { cursor.endEditBlock(); });

    QTextCursor caret = _editor->textCursor();
    caret.movePosition(QTextCursor::Start);
    _editor->setTextCursor(caret);

    CanonicalSearch search(find);
    int count = 0;
    double last_paint = monotonic_seconds();
    std::vector<TextRange> matches;
    for (QTextBlock block = document->begin(); block.isValid();) {
        // The matches of one paragraph are found on its text as it stands, then replaced from
        // the last to the first, so each offset still holds when its turn comes and the search
        // never reads a replacement (one holding the find text is not searched again).
        const QString text = block.text();
        matches.clear();
        // Returning true from the callback asks for every match of the paragraph.
        search.for_each_match(text, 0, [&matches](const TextRange& range) {
            matches.push_back(range);
            return true;
        });
        const int base = block.position();
        // The distance from the block's end to the document's end does not change while this block
        // is edited, so the next block can be found even when replacements change this one's
        // length. For example, with 100 characters and a block at 40 of length 20, after_block is
        // 40; if the block shrinks by 5, the count is 95 and 95 - 40 = 55 is the next block's
        // start.
        const int after_block = document->characterCount() - (base + block.length());
        for (auto range = matches.rbegin(); range != matches.rend(); ++range) {
            cursor.setPosition(base + int(range->start));
            cursor.setPosition(base + int(range->end), QTextCursor::KeepAnchor);
            cursor.insertText(replacement);
            ++count;
            // Every 50th replacement updates the count in the status bar. A repaint follows only
            // if 0.05 s have passed since the last one and the bar is visible.
            if (count % REPLACE_PROGRESS_STEP == 0) {
                _show_status(QStringLiteral("Replacing… %1").arg(count), 0);
                // The loop holds the event loop: paint the bar now and then so the progress shows.
                const double now = monotonic_seconds();
                if (now - last_paint >= REPLACE_REPAINT_INTERVAL_S && _status->isVisible()) {
                    _status->repaint();
                    last_paint = now;
                }
            }
        }
        // A replacement holding a line break splits the paragraph: go on after all of its parts.
        if (after_block <= 0)
            break;
        block = document->findBlock(document->characterCount() - after_block);
    }
    return count;
}

// --- The busy indicator --------------------------------------------------------------------

void FindReplace::_show_progress_indicator(const QString& message)
{
    // A timeout of 0 keeps the message until another message replaces it.
    _show_status(message, 0);
    if (!_progress_bar) {
        _progress_bar = new QProgressBar(_status);
        _progress_bar->setObjectName(QStringLiteral("find_progress_bar"));
        // A range of 0 to 0 makes the bar a busy indicator with no percentage.
        _progress_bar->setRange(0, 0);
        _progress_bar->setTextVisible(false);
        _progress_bar->setFixedWidth(100);
        _status->addPermanentWidget(_progress_bar);
    }
    // The work that follows holds the event loop: show the message and bar before it starts.
    if (_status->isVisible())
        _status->repaint();
}

void FindReplace::_hide_progress_indicator(const std::optional<QString>& message, int timeout_ms)
{
    if (_progress_bar) {
        _status->removeWidget(_progress_bar);
        delete _progress_bar;
    }
    // Without a message, the status bar is left empty.
    if (message)
        _show_status(*message, timeout_ms);
    else
        _status->clearMessage();
}

// --- Web search ----------------------------------------------------------------------------

void FindReplace::_search_web_shortcut()
{
    QTextCursor cursor = _editor->textCursor();
    if (!cursor.hasSelection())
        cursor = CodeEditor::_word_cursor(cursor);
    const QString text = normalize_search_text(cursor.selectedText());
    if (text.isEmpty()) {
        _show_status(QStringLiteral("No text selected for search"), 1500);
        return;
    }
    // The text is put through normalize_search_text once more in _launch_search.
    launch_web_search(text);
}

void FindReplace::launch_web_search(const QString& text)
{
    _launch_search(_google_search_url_prefix, text, QStringLiteral("No text selected for search"),
                   QStringLiteral("Google search"));
}

void FindReplace::launch_sorkuvai_search(const QString& text)
{
    _launch_search(_sorkuvai_search_url_prefix, text, QStringLiteral("No word selected for Sorkuvai search"),
                   QStringLiteral("Sorkuvai search"));
}

void FindReplace::_launch_search(const QString& prefix, const QString& text, const QString& empty_message,
                                 const QString& label)
{
    const QString normalized = normalize_search_text(text);
    if (normalized.isEmpty()) {
        _show_status(empty_message, 1500);
        return;
    }
    // search_url joins the prefix and the normalized text. If the desktop cannot open the address,
    // a warning names it and no status message is shown.
    const QString address = search_url(prefix, normalized);
    if (!_desktop.open_url(QUrl(address))) {
        _prompts.warning(_window, QStringLiteral("Search Failed"),
                         QStringLiteral("Could not launch browser:\n%1")
                             .arg(QStringLiteral("No web browser could be started for %1").arg(address)));
        return;
    }
    // The status shows the label and the searched text, as in: Google search: "word".
    _show_status(QStringLiteral("%1: \"%2\"").arg(label, normalized), 2000);
}

} // namespace kavrel
