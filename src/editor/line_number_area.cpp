// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/line_number_area.h"

#include "editor/code_editor.h"

namespace kavrel {

LineNumberArea::LineNumberArea(CodeEditor* editor) : QWidget(editor), _editor(editor)
{
}

// The width comes from the editor, so the gutter and the room the editor keeps for it agree; the
// height is 0 because the editor sets the gutter's geometry itself.
QSize LineNumberArea::sizeHint() const
{
    return {_editor->lineNumberAreaWidth(), 0};
}

void LineNumberArea::paintEvent(QPaintEvent* event)
{
    // The editor paints the numbers, since it knows where each visible block lies.
    _editor->lineNumberAreaPaintEvent(event);
}

} // namespace kavrel
