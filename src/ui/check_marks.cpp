// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/check_marks.h"

#include <QAction>
#include <QSignalBlocker>

namespace kavrel {

void set_checked_quietly(QAction* action, bool checked)
{
    if (!action)
        return;
    // The blocker unblocks when the function returns, so toggled/triggered handlers never see this
    // change.
    const QSignalBlocker blocker(action);
    action->setChecked(checked);
}

void check_group_entries(QActionGroup* group, const std::function<bool(const QVariant& data)>& matches)
{
    if (!group)
        return;
    const auto exclusion = group->exclusionPolicy();
    // With exclusion off, every entry takes exactly the mark `matches` gives, so the group cannot
    // re-check or uncheck entries during the loop.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QAction* action : group->actions())
        set_checked_quietly(action, matches(action->data()));
    group->setExclusionPolicy(exclusion);
}

} // namespace kavrel
