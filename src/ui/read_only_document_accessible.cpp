// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/read_only_document_accessible.h"

#include <QAccessibleWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace kavrel {

namespace {

// The browsers that want to be read as documents carry this property.
constexpr char READ_ONLY_DOCUMENT[] = "kavrel_read_only_document";

// Exposes a QTextBrowser with the Document role plus the text interface. Every offset is a
// character position in the document, where each paragraph break counts as one.
class ReadOnlyDocumentAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadOnlyDocumentAccessible(QTextBrowser* browser)
        : QAccessibleWidget(browser, QAccessible::Document)
    {
    }

    using QAccessibleWidget::text;

    // Adds read-only, multi-line and selectable-text flags to the widget's own state, so the
    // browser is read as text that can be selected but not edited.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    // Without handing out the text interface here, assistive tools would reach only the widget and
    // could not read or select the text through it.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // --- The text interface, in the document's positions.
    void selection(int index, int* start, int* end) const override
    {
        const QTextCursor cursor = browser()->textCursor();
        // Only selection 0 can exist. Any other index, or a cursor with no selection, reports the
        // empty range 0..0.
        const bool any = index == 0 && cursor.hasSelection();
        *start = any ? cursor.selectionStart() : 0;
        *end = any ? cursor.selectionEnd() : 0;
    }
    int selectionCount() const override { return browser()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    // The index is ignored because there is at most one selection. The cursor keeps its position
    // and only the anchor collapses onto it.
    void removeSelection(int) override
    {
        QTextCursor cursor = browser()->textCursor();
        cursor.clearSelection();
        browser()->setTextCursor(cursor);
    }
    void setSelection(int, int start, int end) override { browser()->setTextCursor(span(start, end)); }
    int cursorPosition() const override { return browser()->textCursor().position(); }
    void setCursorPosition(int position) override { browser()->setTextCursor(span(position, position)); }
    QString text(int start, int end) const override
    {
        // selectedText marks paragraph breaks with U+2029, which is replaced by '\n'. For a
        // document "a", break, "b", text(0, 3) returns "a\nb".
        return span(start, end).selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }
    // QTextDocument::characterCount includes the final paragraph separator, so subtracting one
    // gives the readable length. An empty document gives 0.
    int characterCount() const override { return browser()->document()->characterCount() - 1; }
    QRect characterRect(int offset) const override
    {
        const QTextCursor at = span(offset, offset);
        QRect rect = browser()->cursorRect(at);
        const QString character = text(offset, offset + 1);
        // The width is the advance of the single character, at least 1 pixel, so that the end of
        // the text and zero-width characters still get a box.
        rect.setWidth(std::max(1, browser()->fontMetrics().horizontalAdvance(character)));
        return QRect(browser()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        // The point arrives in global coordinates and is mapped into the viewport before asking
        // for the cursor there.
        return browser()->cursorForPosition(browser()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int start, int end) override
    {
        // The end first, then the start: the start stays in view when both cannot.
        const QTextCursor kept = browser()->textCursor();
        browser()->setTextCursor(span(end, end));
        browser()->ensureCursorVisible();
        browser()->setTextCursor(span(start, start));
        browser()->ensureCursorVisible();
        // Puts back the user's cursor and selection, so scrolling for a reader does not move them.
        browser()->setTextCursor(kept);
    }
    QString attributes(int, int* start, int* end) const override
    {
        // No text attributes are reported: one run over the whole text.
        *start = 0;
        *end = characterCount();
        return QString();
    }

private:
    // The widget is always the QTextBrowser given to the constructor, so the static_cast holds.
    QTextBrowser* browser() const { return static_cast<QTextBrowser*>(widget()); }

    // A cursor from `anchor` to `position`, both kept inside the document.
    QTextCursor span(int anchor, int position) const
    {
        // Out-of-range offsets are clamped. For the text "abc", last is 3, so span(-5, 10) selects
        // 0..3.
        const int last = std::max(0, characterCount());
        QTextCursor cursor(browser()->document());
        cursor.setPosition(std::clamp(anchor, 0, last));
        cursor.setPosition(std::clamp(position, 0, last), QTextCursor::KeepAnchor);
        return cursor;
    }
};

QAccessibleInterface* read_only_document_factory(const QString& class_name, QObject* object)
{
    // Anything that is not a QTextBrowser with the property set gets nullptr, so Qt falls back to
    // its default interface.
    if (class_name != QLatin1String("QTextBrowser") || !object || !object->property(READ_ONLY_DOCUMENT).toBool())
        return nullptr;
    auto* browser = qobject_cast<QTextBrowser*>(object);
    return browser ? new ReadOnlyDocumentAccessible(browser) : nullptr;
}

} // namespace

void present_as_read_only_document(QTextBrowser* browser, const QString& name)
{
    // A function-local static is initialised once, on the first call. The factory is therefore
    // installed only once, however many browsers are presented.
    static const bool installed = [] {
        QAccessible::installFactory(read_only_document_factory);
        return true;
    }();
    Q_UNUSED(installed);
    // The factory reads this property when the interface is first requested, so it has to be set
    // before that happens.
    browser->setProperty(READ_ONLY_DOCUMENT, true);
    browser->setAccessibleName(name);
}

} // namespace kavrel
