// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/code_editor.h"

#include "editor/document_text.h"

#include <QTextDocument>

namespace kavrel {

CodeEditor::CodeEditor(QWidget* parent) : QPlainTextEdit(parent)
{
}

QString CodeEditor::documentText() const
{
    return separators_to_line_feeds(document()->toRawText());
}

} // namespace kavrel
