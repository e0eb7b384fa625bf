// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QTextDocument;
class QTimer;

namespace kavrel {

// Tells the writer, once, that the document holds the same letters in both of their Unicode
// forms (one «கொ» composed, another decomposed, as text pasted from elsewhere often is), and
// names the command that makes them one. Search, highlighting and counts treat the two forms
// alike already; the notice is there because the file's bytes still differ, and it never
// changes the text itself.
//
// It follows the document's changes (opening a file, pasting, typing) and looks, a moment after
// the last one, at the paragraphs they touched; only when those bring a form the document may
// hold in the other way too does it read the whole document to be sure. A document whose whole
// text is replaced (another file opened, New) may be noticed again.
class MixedFormsNotice : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void status_message(const QString& text, int timeout_ms);

public:
    static constexpr int CHECK_DELAY_MS = 400;
    static constexpr int MESSAGE_TIMEOUT_MS = 10000;
    static const QString MESSAGE;

    explicit MixedFormsNotice(QTextDocument* document, QObject* parent = nullptr);
    ~MixedFormsNotice() override;

    // The timer's slot: looks at what changed since the last look.
    void _check();

    bool noticed() const { return _noticed; }
    QTimer* timer() const { return _timer; }

private:
    void _on_contents_change(int position, int removed, int added);
    // Reads the whole document: the NFC forms of its decomposed stretches, and whether any of
    // them also stands in the document as it is.
    bool _document_mixes_forms();

    QTextDocument* _document;
    QTimer* _timer = nullptr;
    bool _noticed = false;
    int _known_length = 0;
    int _dirty_from = -1; // the changed range not looked at yet, in document positions
    int _dirty_to = -1;
    QStringList _forms; // NFC forms of the decomposed stretches seen (may hold some since deleted)
};

} // namespace kavrel
