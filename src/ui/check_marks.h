// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QActionGroup>
#include <QVariant>

#include <functional>

class QAction;

namespace kavrel {

// Sets a checkable command's mark without running its handlers (its signals are blocked
// meanwhile); a missing command is ignored. For marks that follow stored state.
void set_checked_quietly(QAction* action, bool checked);

// Checks the entries of a one-of-N group whose data `matches` and unchecks the others, quietly.
// No entry may match (a margin of 0, an interval without an entry), which an exclusive group
// alone would not allow; the group's policy is restored afterwards. A missing group is ignored.
void check_group_entries(QActionGroup* group, const std::function<bool(const QVariant& data)>& matches);

} // namespace kavrel
