// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPlainTextEdit>

namespace kavrel {

// The writing surface of the main window.
class CodeEditor : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit CodeEditor(QWidget* parent = nullptr);

    // The document's text with the user's own characters kept (a no-break space stays one);
    // only paragraph and line separators become line feeds. Every write of the document
    // takes its text from here.
    QString documentText() const;
};

} // namespace kavrel
