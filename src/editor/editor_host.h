// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/words.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace kavrel {

// What the editor may ask of the window around it. Every operation is optional: the default
// does nothing and answers false ("not provided"), so an editor without a host, or with a host
// that lacks an operation, simply leaves that gesture without effect. A host overrides the
// operations it has and answers true.
//
// The editor finds its host through CodeEditor::setHost, or else by asking whether its
// top-level window is one. Each operation is named after the window operation it stands for
// (`launch_web_search`, `_change_font_size`, ...), prefixed so that the two never clash.
class EditorHost {
public:
    virtual ~EditorHost() = default;

    // A Google web search for `text` (already normalised, never empty): the triple click and
    // the "Search Google for" context-menu entry.
    virtual bool editor_launch_web_search(const QString& /*text*/) { return false; }

    // A Sorkuvai dictionary search for `text` (normalised, never empty): the "Search Sorkuvai
    // for" context-menu entry.
    virtual bool editor_launch_sorkuvai_search(const QString& /*text*/) { return false; }

    // One zoom step from the keyboard (+1 or -1). Answering true consumes the key press.
    virtual bool editor_change_font_size(int /*step*/) { return false; }

    // A zoom of `steps` whole points at once (wheel and pinch gestures).
    virtual bool editor_apply_font_size_delta(int /*steps*/) { return false; }

    // The word index overlay's word segmentation: appends the words of one paragraph's text to
    // `spans`. Without it the overlay numbers nothing.
    virtual bool editor_extract_word_spans(QStringView /*text*/, std::vector<WordSpan>& /*spans*/) { return false; }

    // After a navigation key (arrows, Home, End, Page Up, Page Down) was handled.
    virtual bool editor_clear_word_highlight_on_navigation() { return false; }

    // After the editor lost the keyboard focus.
    virtual bool editor_clear_word_highlight_on_blur() { return false; }

protected:
    EditorHost() = default;
    EditorHost(const EditorHost&) = default;
    EditorHost& operator=(const EditorHost&) = default;
};

} // namespace kavrel
