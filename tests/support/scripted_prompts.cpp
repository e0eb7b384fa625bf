// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/scripted_prompts.h"

namespace kavrel::test {
namespace {

// The labels of a box's buttons, the index Escape chooses (the first Reject, or -1) and the
// default button's label.
struct LabelledButtons {
    QStringList labels;
    int escape = -1;
    QString default_label;
};

// Walks the choices once, keeping their order. For choices Accept "Reset", Reject "Exit" and
// Reject "Quit" with default_index 0, the result is labels {Reset, Exit, Quit}, escape 1 and
// default "Reset". A default_index of -1 or 3 leaves the default label empty.
LabelledButtons labelled_buttons(const QList<Choice>& choices, int default_index)
{
    LabelledButtons out;
    for (qsizetype i = 0; i < choices.size(); ++i) {
        out.labels << choices[i].label;
        // The escape < 0 test keeps the first Reject, so a later Reject never replaces it.
        if (out.escape < 0 && choices[i].role == ChoiceRole::Reject)
            out.escape = static_cast<int>(i);
    }
    if (default_index >= 0 && default_index < out.labels.size())
        out.default_label = out.labels[default_index];
    return out;
}

} // namespace

// Record::buttons and the problem texts use these names. NoButton, and any value the switch does
// not list, come out as "NoButton".
QString ScriptedPrompts::button_name(StandardButton b)
{
    switch (b) {
    case StandardButton::Ok: return QStringLiteral("Ok");
    case StandardButton::Yes: return QStringLiteral("Yes");
    case StandardButton::No: return QStringLiteral("No");
    case StandardButton::Cancel: return QStringLiteral("Cancel");
    case StandardButton::Close: return QStringLiteral("Close");
    case StandardButton::NoButton: break;
    }
    return QStringLiteral("NoButton");
}

// Out of line on purpose: inlined into tests, the variant's construction trips a false
// "may be used uninitialized" warning in GCC 12.
void ScriptedPrompts::answer_button(StandardButton b) { answers_.emplace_back(std::in_place_type<StandardButton>, b); }
// Every answer_* call adds to the back of the queue and take() removes from the front, so each
// prompt that asks uses the next answer in the order the test queued them.
void ScriptedPrompts::answer_choice(int index) { answers_.emplace_back(std::in_place_type<int>, index); }
void ScriptedPrompts::answer_items(int index, QList<int> ticked)
{
    answers_.emplace_back(std::in_place_type<ItemsChoice>, ItemsChoice{index, std::move(ticked)});
}
void ScriptedPrompts::answer_path(const QString& path) { answers_.emplace_back(std::in_place_type<QString>, path); }
void ScriptedPrompts::answer_text(std::optional<QString> text)
{
    answers_.emplace_back(std::in_place_type<std::optional<QString>>, std::move(text));
}
void ScriptedPrompts::answer_font(std::optional<QFont> font)
{
    answers_.emplace_back(std::in_place_type<std::optional<QFont>>, std::move(font));
}
void ScriptedPrompts::answer_color(std::optional<QColor> color)
{
    answers_.emplace_back(std::in_place_type<std::optional<QColor>>, std::move(color));
}

// Problems come first, in the order they arose, then a count of leftover answers. For example, two
// problems and one unused answer give three lines joined by '\n'.
QString ScriptedPrompts::verdict() const
{
    QStringList out = problems_;
    if (!answers_.empty())
        out << QStringLiteral("%1 queued answer(s) never used").arg(answers_.size());
    return out.join(QLatin1Char('\n'));
}

// The prompt is recorded before the queue is checked, so records() shows even unanswered prompts.
// The front answer is popped even when it has the wrong kind, so one wrong answer shifts every
// later answer by one prompt.
template <typename T>
std::optional<T> ScriptedPrompts::take(const Record& record)
{
    records_.append(record);
    if (answers_.empty()) {
        problems_ << QStringLiteral("unexpected %1 \"%2\": %3").arg(record.kind, record.title, record.text);
        return std::nullopt;
    }
    std::optional<T> value;
    // get_if gives null when the front answer holds a different alternative of the variant, and
    // value then stays empty.
    if (const T* v = std::get_if<T>(&answers_.front()))
        value = *v;
    answers_.pop_front();
    // When T is itself an optional (text, font, color), value is a nested optional. A queued
    // std::nullopt still counts as a given answer here and is not a problem.
    if (value)
        return value;
    problems_ << QStringLiteral("answer of the wrong kind for %1 \"%2\"").arg(record.kind, record.title);
    return std::nullopt;
}

// Plain messages are only recorded with a lone "Ok" button. They use no queued answer, so a test
// queues nothing for them.
void ScriptedPrompts::information(QWidget*, const QString& title, const QString& text)
{
    records_.append({QStringLiteral("information"), title, text, {QStringLiteral("Ok")}, {}});
}

void ScriptedPrompts::warning(QWidget*, const QString& title, const QString& text)
{
    records_.append({QStringLiteral("warning"), title, text, {QStringLiteral("Ok")}, {}});
}

void ScriptedPrompts::critical(QWidget*, const QString& title, const QString& text)
{
    records_.append({QStringLiteral("critical"), title, text, {QStringLiteral("Ok")}, {}});
}

StandardButton ScriptedPrompts::question(QWidget*, const QString& title, const QString& text,
                                         StandardButtons buttons, StandardButton default_button, PromptIcon icon)
{
    // Names are collected in the fixed order Ok, Yes, No, Cancel, Close, whatever the order the
    // flags were combined in.
    QStringList names;
    for (StandardButton b : {StandardButton::Ok, StandardButton::Yes, StandardButton::No, StandardButton::Cancel,
                             StandardButton::Close}) {
        if (buttons.testFlag(b))
            names << button_name(b);
    }
    // The icon's integer value picks the kind name. Every icon other than PromptIcon::Question
    // gets "-question" appended, which sets a question apart from a plain message shown with the
    // same icon.
    static const char* const kinds[] = {"information", "warning", "critical", "question"};
    Record r{QString::fromLatin1(kinds[static_cast<int>(icon)]), title, text, names, button_name(default_button)};
    if (icon != PromptIcon::Question)
        r.kind += QLatin1String("-question");
    const std::optional<StandardButton> answer = take<StandardButton>(r);
    // With no usable answer, the question returns what escape_button_of gives for the offered
    // buttons, as though the box were cancelled.
    if (!answer)
        return escape_button_of(buttons);
    // A button that was not offered is still returned. The mismatch is only logged, so the test
    // fails through verdict() and does not fail here.
    if (!buttons.testFlag(*answer))
        problems_ << QStringLiteral("answer %1 is not a button of \"%2\"").arg(button_name(*answer), title);
    return *answer;
}

int ScriptedPrompts::choose(QWidget*, PromptIcon, const QString& title, const QString& text,
                            const QList<Choice>& choices, int default_index)
{
    const auto [labels, escape, def] = labelled_buttons(choices, default_index);
    const std::optional<int> answer = take<int>({QStringLiteral("choose"), title, text, labels, def});
    // With no usable answer, this returns the escape index: the first Reject choice, or -1 when
    // there is none.
    if (!answer)
        return escape;
    // -1 counts as in range, matching an Escape with no Reject choice. With three labels, answers
    // from -1 to 2 pass; 3 is logged but still returned.
    if (*answer < -1 || *answer >= labels.size())
        problems_ << QStringLiteral("choice %1 out of range for \"%2\"").arg(*answer).arg(title);
    return *answer;
}

ItemsChoice ScriptedPrompts::choose_items(QWidget*, PromptIcon, const QString& title, const QString& text,
                                          const QStringList& items, const QList<Choice>& choices, int default_index)
{
    const auto [labels, escape, def] = labelled_buttons(choices, default_index);
    // The items are stored before the answer is taken, so last_items() holds them even when the
    // box goes unanswered.
    last_items_ = items;
    const std::optional<ItemsChoice> answer = take<ItemsChoice>({QStringLiteral("choose_items"), title, text, labels, def});
    if (!answer)
        return {escape, {}};
    // Each ticked index is checked against the items list. An out-of-range index is logged, and
    // the answer is returned unchanged.
    for (int i : answer->ticked) {
        if (i < 0 || i >= items.size())
            problems_ << QStringLiteral("ticked entry %1 out of range for \"%2\"").arg(i).arg(title);
    }
    return *answer;
}

QString ScriptedPrompts::open_file_name(QWidget*, const QString& caption, const QString& dir, const QString& filter)
{
    // The record reuses its fields: the caption goes in title, the folder in text and the filter
    // as the only button. An unanswered dialog returns an empty string, like a cancelled one.
    return take<QString>({QStringLiteral("open_file_name"), caption, dir, {filter}, {}}).value_or(QString());
}

QString ScriptedPrompts::save_file_name(QWidget*, const QString& caption, const QString& dir, const QString& filter)
{
    return take<QString>({QStringLiteral("save_file_name"), caption, dir, {filter}, {}}).value_or(QString());
}

std::optional<QString> ScriptedPrompts::text(QWidget*, const QString& title, const QString& label,
                                             const QString& initial)
{
    // value_or flattens the nested optional. A missing or wrong-kind answer gives nullopt, the
    // same as cancelling, and a queued answer comes back as it was given.
    return take<std::optional<QString>>({QStringLiteral("text"), title, label, {initial}, {}}).value_or(std::nullopt);
}

std::optional<QFont> ScriptedPrompts::font(QWidget*, const QFont&, const QString& title)
{
    return take<std::optional<QFont>>({QStringLiteral("font"), title, {}, {}, {}}).value_or(std::nullopt);
}

std::optional<QColor> ScriptedPrompts::color(QWidget*, const QColor&, const QString& title)
{
    return take<std::optional<QColor>>({QStringLiteral("color"), title, {}, {}, {}}).value_or(std::nullopt);
}

} // namespace kavrel::test
