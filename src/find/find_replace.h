// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QProgressBar;
class QStatusBar;
class QWidget;

namespace kavrel {

class CodeEditor;
class Desktop;
class FindReplaceDialog;
class Prompts;
struct Preferences;

// Find, replace and web search: the Find and Replace dialogs (made on first use and kept, at
// most one shown), the last texts searched for and replaced, forward search with wrap-around,
// Replace All as one undo step with a busy indicator in the status bar, and the Google and
// Sorkuvai searches that open in the user's browser.
//
// Matching is CanonicalSearch's (find/canonical_search.h): case is ignored, a match lies inside
// one paragraph (a search text with a line break never matches), a space also matches a
// no-break space, canonically equivalent text is the same text («கொ» however its vowel sign is
// stored) and a match begins and ends on letter-cluster boundaries.
class FindReplace : public QObject {
    Q_OBJECT

public:
    // `window` parents the dialogs and the warning box; the busy indicator and every message
    // go to `status_bar`.
    FindReplace(CodeEditor* editor, QStatusBar* status_bar, Prompts& prompts, Desktop& desktop, QWidget* window);
    ~FindReplace() override;

    // The style sheet of a dialog built now (the theme's).
    void set_dialog_style_sheet(std::function<QString()> provider) { _dialog_style_sheet = std::move(provider); }

    // The search address prefixes.
    void apply_preferences(const Preferences& preferences);
    void store_preferences(Preferences& preferences) const;

    // --- Commands
    // Opens the Find dialog, prefilled from the selection or the last search.
    void find_text();
    // Repeats the last search; before any, searches for the selection or opens Find.
    void find_next();
    // Open the Replace dialog with Replace or Replace All as the default button.
    void replace_text();
    void replace_all();
    // Ctrl+E: the selection, or the word under the caret, searched on the web.
    void _search_web_shortcut();
    // Open the user's browser on a search for `text` (normalised here again).
    void launch_web_search(const QString& text);
    void launch_sorkuvai_search(const QString& text);

    // --- Dialog requests (texts as typed)
    void _on_find_request(const QString& raw);
    void _on_replace_request(const QString& raw_find, const QString& raw_replace);
    void _on_replace_all_request(const QString& raw_find, const QString& raw_replace);

    // --- Steps
    FindReplaceDialog* _ensure_find_dialog();
    FindReplaceDialog* _ensure_replace_dialog();
    void _show_replace_dialog(const QString& preferred_action);
    // One forward search from the end of the selection (or the caret), then once more from the
    // start; a match becomes the selection, centred in the view. False when nothing matched.
    bool _find_forward(const QString& text);
    // _find_forward inside the busy indicator; "Text not found" when nothing matched.
    bool _perform_find_with_progress(const QString& text, const std::optional<QString>& success_message = {});
    // Replaces every match from the start of the document as one undo step; the count.
    int _replace_all_occurrences(const QString& find, const QString& replacement);
    void _show_progress_indicator(const QString& message);
    void _hide_progress_indicator(const std::optional<QString>& message = {}, int timeout_ms = 0);

    FindReplaceDialog* find_dialog() const;
    FindReplaceDialog* replace_dialog() const;
    QProgressBar* progress_bar() const;
    const QString& last_find() const { return _last_find; }
    const QString& last_replace() const { return _last_replace; }
    const QString& google_search_url_prefix() const { return _google_search_url_prefix; }
    const QString& sorkuvai_search_url_prefix() const { return _sorkuvai_search_url_prefix; }

private:
    // Decodes and keeps the texts of a Replace or Replace All request; false (with "Enter
    // text to find") when there is nothing to find.
    bool _take_replace_request(const QString& raw_find, const QString& raw_replace);
    // Fills the find field from the selection (encoded) or else the last search's text.
    void _prefill_find_field(FindReplaceDialog& dialog) const;
    // True when the editor's selection is exactly what a search for `text` from its start
    // would select.
    bool _selection_is_match(const QString& text) const;
    void _replace_selection(const QString& replacement);
    // Hands the search address to the browser; the messages name the search.
    void _launch_search(const QString& prefix, const QString& text, const QString& empty_message,
                        const QString& label);
    void _show_status(const QString& text, int timeout_ms);

    CodeEditor* _editor;
    QStatusBar* _status;
    Prompts& _prompts;
    Desktop& _desktop;
    QWidget* _window;
    std::function<QString()> _dialog_style_sheet;

    QPointer<FindReplaceDialog> _find_dialog;
    QPointer<FindReplaceDialog> _replace_dialog;
    QString _last_find_raw;
    QString _last_find;
    QString _last_replace_raw;
    QString _last_replace;
    QPointer<QProgressBar> _progress_bar;
    QString _google_search_url_prefix;
    QString _sorkuvai_search_url_prefix;
};

} // namespace kavrel
