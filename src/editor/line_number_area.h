// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

namespace kavrel {

class CodeEditor;

// The gutter of paragraph numbers at the editor's left edge. The editor places it by hand and
// paints it (CodeEditor::lineNumberAreaPaintEvent); it is a child of the editor itself, not of
// the viewport, so scrolling the text does not move it.
class LineNumberArea : public QWidget {
    Q_OBJECT

public:
    explicit LineNumberArea(CodeEditor* editor);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CodeEditor* _editor;
};

} // namespace kavrel
