// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/code_editor.h"

#include <QFont>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace kavrel::test {

// A fixed font, so that pixel numbers depend only on the font files installed with the build
// dependencies.
inline QFont editor_test_font()
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans Tamil")});
    font.setPixelSize(15);
    return font;
}

// The editor with the toolkit's protected geometry queries opened up for the tests.
class ProbeEditor : public CodeEditor {
public:
    using QAbstractScrollArea::viewportMargins;
    using QPlainTextEdit::blockBoundingGeometry;
    using QPlainTextEdit::blockBoundingRect;
    using QPlainTextEdit::contentOffset;
    using QPlainTextEdit::firstVisibleBlock;

    // The block's rectangle in viewport coordinates.
    QRectF viewportGeometry(const QTextBlock& block) const
    {
        return blockBoundingGeometry(block).translated(contentOffset());
    }
};

// A shown top-level editor of a fixed size and font. Check `exposed` before using it.
struct ShownEditor {
    explicit ShownEditor(QSize size = QSize(600, 400))
    {
        editor.setFont(editor_test_font());
        editor.resize(size);
        editor.show();
        exposed = QTest::qWaitForWindowExposed(&editor);
    }

    ProbeEditor editor;
    bool exposed = false;
};

// Words appended until the paragraph wraps over exactly `lines` visual lines in `editor`.
inline QString paragraph_of_lines(CodeEditor& editor, int lines, const QString& tail = QString())
{
    static const QStringList words = {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma"),
                                      QStringLiteral("delta"), QStringLiteral("epsilon")};
    QString text;
    for (int i = 0; i < 400; ++i) {
        const QString candidate = text + (text.isEmpty() ? QString() : QStringLiteral(" ")) + words.at(i % words.size());
        editor.setPlainText(candidate + tail);
        const QTextBlock first = editor.document()->firstBlock();
        editor.document()->documentLayout()->blockBoundingRect(first); // lays the block out
        if (first.layout()->lineCount() > lines)
            return text;
        text = candidate;
    }
    return text;
}

// Rows of every line spacing preset (percent) at a small, a middle and the Writer size (pixels),
// for the tests of what the spacing does to drawn lines.
inline void add_spacing_and_size_rows()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<int>("pixels");
    for (const double percent : {75.0, 100.0, 150.0, 200.0, 300.0}) {
        for (const int pixels : {15, 21, 32}) {
            const QByteArray name = QByteArray::number(percent) + "% at " + QByteArray::number(pixels) + " px";
            QTest::newRow(name.constData()) << percent << pixels;
        }
    }
}

} // namespace kavrel::test
