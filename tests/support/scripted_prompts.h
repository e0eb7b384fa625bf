// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/prompts.h"

#include <QStringList>
#include <deque>
#include <variant>

namespace kavrel::test {

// Prompts for tests: records every prompt (kind, title, text, buttons) and answers questions
// and dialogs from a queue. A question or dialog with no queued answer, or an answer of the
// wrong kind, is recorded as a problem and answered as if cancelled; problems() and
// unused_answers() let the test's clean-up fail on either.
class ScriptedPrompts final : public Prompts {
public:
    struct Record {
        QString kind;      // "information", "warning", "critical", "question", "choose", "open_file_name", ...
        QString title;     // title or caption
        QString text;      // text, label, or the start folder of a file dialog
        QStringList buttons; // button names ("Yes", "No", ...) or labels; the filter of a file dialog
        QString default_button;
    };

    using Answer = std::variant<StandardButton, int, QString, std::optional<QString>, std::optional<QFont>,
                                std::optional<QColor>, ItemsChoice>;

    void answer_button(StandardButton b);
    void answer_choice(int index);
    // For a choose_items box: the button's index and the entries ticked.
    void answer_items(int index, QList<int> ticked);
    // For file dialogs: the path returned ("" for a cancelled dialog).
    void answer_path(const QString& path);
    void answer_text(std::optional<QString> text);
    void answer_font(std::optional<QFont> font);
    void answer_color(std::optional<QColor> color);

    const QList<Record>& records() const { return records_; }
    const Record& last() const { return records_.back(); }
    // The entries of the last choose_items box.
    const QStringList& last_items() const { return last_items_; }
    void clear_records() { records_.clear(); }
    QStringList problems() const { return problems_; }
    qsizetype unused_answers() const { return static_cast<qsizetype>(answers_.size()); }
    // Empty when every queued answer was used and no prompt came unanswered; else what went wrong.
    QString verdict() const;

    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void critical(QWidget* parent, const QString& title, const QString& text) override;
    StandardButton question(QWidget* parent, const QString& title, const QString& text, StandardButtons buttons,
                            StandardButton default_button, PromptIcon icon = PromptIcon::Question) override;
    int choose(QWidget* parent, PromptIcon icon, const QString& title, const QString& text,
               const QList<Choice>& choices, int default_index) override;
    ItemsChoice choose_items(QWidget* parent, PromptIcon icon, const QString& title, const QString& text,
                             const QStringList& items, const QList<Choice>& choices, int default_index) override;
    QString open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter) override;
    QString save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter) override;
    std::optional<QString> text(QWidget* parent, const QString& title, const QString& label,
                                const QString& initial) override;
    std::optional<QFont> font(QWidget* parent, const QFont& initial, const QString& title) override;
    std::optional<QColor> color(QWidget* parent, const QColor& initial, const QString& title) override;

    static QString button_name(StandardButton b);

private:
    template <typename T>
    std::optional<T> take(const Record& record);

    QList<Record> records_;
    std::deque<Answer> answers_;
    QStringList problems_;
    QStringList last_items_;
};

} // namespace kavrel::test
