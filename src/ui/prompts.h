// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace kavrel {

enum class PromptIcon { Information, Warning, Critical, Question };

enum class StandardButton : unsigned {
    NoButton = 0,
    Ok = 1u << 0,
    Yes = 1u << 1,
    No = 1u << 2,
    Cancel = 1u << 3,
    Close = 1u << 4,
};
Q_DECLARE_FLAGS(StandardButtons, StandardButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(StandardButtons)

// The part a labelled button plays in a box: the accepting one, the one that backs out
// (Escape and closing the box choose it), or an action that does something and asks again.
enum class ChoiceRole { Accept, Reject, Action };

struct Choice {
    QString label;
    ChoiceRole role = ChoiceRole::Accept;
    // Icon theme name, tried first; the style's standard icon otherwise (may be empty).
    QString icon_theme_name;
};

// What a box with a list of tickable entries answered: the button chosen (as choose() gives
// it) and the indices of the entries ticked at that moment, in list order.
struct ItemsChoice {
    int choice = -1;
    QList<int> ticked;
};

// Every message box, question, file dialog, input dialog and chooser goes through this
// interface, so that tests can answer them without a real dialog ever opening.
class Prompts {
public:
    virtual ~Prompts() = default;

    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void critical(QWidget* parent, const QString& title, const QString& text) = 0;

    // A box with standard buttons. Returns the button chosen; closing the box counts as the
    // box's escape button (Cancel, else No, else Close, else Ok).
    virtual StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                    StandardButtons buttons, StandardButton default_button,
                                    PromptIcon icon = PromptIcon::Question) = 0;

    // A box with labelled buttons. Returns the index of the one chosen; closing the box or
    // pressing Escape returns the index of the first Reject button (-1 when there is none).
    virtual int choose(QWidget* parent, PromptIcon icon, const QString& title, const QString& text,
                       const QList<Choice>& choices, int default_index) = 0;

    // A box with `text`, the `items` as a list of tick boxes (all ticked at first) and labelled
    // buttons. Closing it answers as choose() does, with nothing ticked.
    virtual ItemsChoice choose_items(QWidget* parent, PromptIcon icon, const QString& title, const QString& text,
                                     const QStringList& items, const QList<Choice>& choices, int default_index) = 0;

    // File dialogs: the chosen path, or an empty string when cancelled.
    virtual QString open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter) = 0;
    virtual QString save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter) = 0;

    // One line of text; none when cancelled.
    virtual std::optional<QString> text(QWidget* parent, const QString& title, const QString& label,
                                        const QString& initial) = 0;
    virtual std::optional<QFont> font(QWidget* parent, const QFont& initial, const QString& title) = 0;
    virtual std::optional<QColor> color(QWidget* parent, const QColor& initial, const QString& title) = 0;
};

// The escape button of a set of standard buttons, as a closed box reports it.
StandardButton escape_button_of(StandardButtons buttons);

} // namespace kavrel
