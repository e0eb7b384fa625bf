// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/document_text.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace kavrel {

// The editor selection's text with paragraph ends as line feeds; "" without a selection.
inline QString selected_text(const QPlainTextEdit& editor)
{
    const QTextCursor cursor = editor.textCursor();
    if (!cursor.hasSelection())
        return QString();
    return normalize_selected_text(cursor.selectedText());
}

} // namespace kavrel
