// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: highlighting the occurrences of a selected word. (Being written.)
#include "app/notepad.h"

namespace kavrel {

bool Notepad::_is_single_word(const QString&) { return false; }
void Notepad::_schedule_word_highlight_update() {}
void Notepad::_update_word_highlights() {}
int Notepad::_apply_word_highlights(const QString&) { return 0; }
void Notepad::_clear_word_highlights() {}
void Notepad::_update_word_match_status(const std::optional<QString>&, int) {}
void Notepad::_clear_word_highlight_on_navigation() {}
void Notepad::_clear_word_highlight_on_blur() {}
void Notepad::_toggle_unicode_substring_highlight(bool) {}
bool Notepad::editor_clear_word_highlight_on_navigation() { return false; }
bool Notepad::editor_clear_word_highlight_on_blur() { return false; }

} // namespace kavrel
