// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

namespace kavrel {

// True for the period at `i` of `text` when it ends no sentence although no other terminator
// follows it: a decimal point between two digits («2.5», «3.14»), or the period after an initial,
// one letter cluster of a Tamil or Latin letter that stands alone before it (no word character,
// nor a connector joined to one, right before it): «மு.» in «மு. வரதராசன்», «J.» and «K.» in
// «J. K. Rowling». «ஆண்டு 1947.», «Rowling.», «Mr.» and a run such as «J..» end sentences.
bool period_continues_sentence(QStringView text, qsizetype i);

} // namespace kavrel
