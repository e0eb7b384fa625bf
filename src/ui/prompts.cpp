// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prompts.h"

namespace kavrel {

StandardButton escape_button_of(StandardButtons buttons)
{
    for (StandardButton b : {StandardButton::Cancel, StandardButton::No, StandardButton::Close, StandardButton::Ok}) {
        if (buttons.testFlag(b))
            return b;
    }
    return StandardButton::NoButton;
}

ItemsChoice Prompts::choose_items(QWidget* parent, PromptIcon icon, const QString& title, const QString& text,
                                  const QStringList& items, const QList<Choice>& choices, int default_index)
{
    ItemsChoice answer;
    answer.choice = choose(parent, icon, title, text + QStringLiteral("\n\n") + items.join(QLatin1Char('\n')), choices,
                           default_index);
    for (qsizetype i = 0; i < items.size(); ++i)
        answer.ticked.append(static_cast<int>(i));
    return answer;
}

} // namespace kavrel
