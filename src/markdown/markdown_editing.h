// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <functional>

class QAction;
class QWidget;

namespace kavrel {

class CodeEditor;
class Prompts;
struct TextEdit;

// The commands that change the text in one step: the whole-document clean-ups, Go To,
// Time/Date, NFC normalisation, the Markdown markers and the link and image dialogs. Each
// change is one edit block (one undo step); the text arithmetic is in markdown/text_edits.h.
class MarkdownEditing : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void status_message(const QString& text, int timeout_ms);

public:
    // The commands this area runs (Edit and Markdown menus).
    struct Commands {
        QAction* goto_line = nullptr;
        QAction* time_date = nullptr;
        QAction* collapse_blank_lines = nullptr;
        QAction* insert_blank_lines = nullptr;
        QAction* normalize_unicode = nullptr;
        std::array<QAction*, 6> headings{};
        QAction* unordered_list = nullptr;
        QAction* ordered_list = nullptr;
        QAction* checkbox = nullptr;
        QAction* emphasis = nullptr;
        QAction* strong = nullptr;
        QAction* strong_emphasis = nullptr;
        QAction* highlight = nullptr;
        QAction* strikethrough = nullptr;
        QAction* quote = nullptr;
        QAction* code_block = nullptr;
        QAction* image = nullptr;
        QAction* hyperlink = nullptr;
        QAction* horizontal_rule = nullptr;
        QAction* table = nullptr;
    };

    // `window` parents the dialogs; `prompts` asks Go To and "URL Validation Failed".
    MarkdownEditing(CodeEditor* editor, Prompts& prompts, QWidget* window);

    void set_commands(const Commands& commands);
    void set_dialog_style_sheet(std::function<QString()> style_sheet) { _dialog_style_sheet = std::move(style_sheet); }
    // How long each address check waits for the server (5 s unless a test says otherwise).
    void set_url_check_timeout(std::chrono::milliseconds timeout) { _url_check_timeout = timeout; }

    // --- Edit
    void collapse_blank_lines();
    void insert_blank_lines();
    void goto_line();
    void insert_time_date();
    void _normalize_unicode_text();

    // --- Markdown
    void _insert_heading(int level);
    void _insert_unordered_list();
    void _insert_ordered_list();
    void _insert_checkbox();
    // Wraps the selection in `prefix` and `suffix` (the prefix when none is given), or puts
    // the caret between the two markers.
    void _wrap_selection(const QString& prefix, const QString& suffix = QString());
    void _insert_emphasis() { _wrap_selection(QStringLiteral("*")); }
    void _insert_strong() { _wrap_selection(QStringLiteral("**")); }
    void _insert_strong_emphasis() { _wrap_selection(QStringLiteral("***")); }
    void _insert_highlight() { _wrap_selection(QStringLiteral("==")); }
    void _insert_strikethrough() { _wrap_selection(QStringLiteral("~~")); }
    void _insert_quote();
    void _insert_code_block();
    void _insert_horizontal_rule();
    void _insert_table();
    void _insert_image();
    void _insert_hyperlink();

private:
    // Makes `edit` in one edit block and places the caret (and anchor) as it says.
    void _apply(const TextEdit& edit);
    // Replaces the selection (or inserts at the caret) with `text`.
    void _replace_selection(const QString& text);
    void _set_line_start_marker(const QString& marker);
    void _run_link_dialog(bool image);

    CodeEditor* _editor;
    Prompts& _prompts;
    QWidget* _window;
    std::function<QString()> _dialog_style_sheet;
    std::chrono::milliseconds _url_check_timeout;
};

} // namespace kavrel
