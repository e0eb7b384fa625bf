// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/mixed_forms_notice.h"

#include "editor/unicode_forms.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace kavrel {

const QString MixedFormsNotice::MESSAGE = QStringLiteral(
    "Some letters here are stored in two Unicode forms (composed and decomposed); "
    "Edit \u203A Normalize Unicode (NFC) makes them one");

MixedFormsNotice::MixedFormsNotice(QTextDocument* document, QObject* parent)
    : QObject(parent), _document(document)
{
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    _timer->setInterval(CHECK_DELAY_MS);
    connect(_timer, &QTimer::timeout, this, &MixedFormsNotice::_check);
    // A document reports its changes only once it has a layout.
    _document->documentLayout();
    _known_length = _document->characterCount();
    if (!_document->isEmpty()) {
        _dirty_from = 0;
        _dirty_to = _known_length;
        _timer->start();
    }
    connect(_document, &QTextDocument::contentsChange, this, &MixedFormsNotice::_on_contents_change);
}

MixedFormsNotice::~MixedFormsNotice() = default;

void MixedFormsNotice::_on_contents_change(int position, int removed, int added)
{
    // Everything replaced at once is another text (a file opened, New): it may be noticed anew.
    if (position == 0 && removed > 0 && removed + 1 >= _known_length) {
        _noticed = false;
        _forms.clear();
        _dirty_from = -1;
    }
    _known_length = _document->characterCount();
    if (_noticed)
        return;
    const int end = position + added;
    if (_dirty_from < 0) {
        _dirty_from = position;
        _dirty_to = end;
    } else {
        // Positions after an earlier change moved with it; the range only needs to cover both.
        _dirty_from = std::min(_dirty_from, position);
        _dirty_to = std::max(_dirty_to + added - removed, end);
    }
    _timer->start();
}

void MixedFormsNotice::_check()
{
    if (_noticed || _dirty_from < 0)
        return;
    const int last_position = std::max(0, _document->characterCount() - 1);
    QTextBlock block = _document->findBlock(std::clamp(_dirty_from, 0, last_position));
    const QTextBlock last = _document->findBlock(std::clamp(_dirty_to, 0, last_position));
    _dirty_from = -1;
    _dirty_to = -1;

    // Worth reading the whole document only when the changed paragraphs bring a decomposed form
    // not seen before, or a form that the document holds decomposed elsewhere.
    bool worth_a_look = false;
    for (; block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (const QString& form : unnormalized_forms(text)) {
            if (!_forms.contains(form)) {
                _forms.append(form);
                worth_a_look = true;
            }
        }
        if (!worth_a_look)
            worth_a_look = std::any_of(_forms.cbegin(), _forms.cend(),
                                       [&text](const QString& form) { return text.contains(form); });
        if (block == last)
            break;
    }
    if (!worth_a_look || !_document_mixes_forms())
        return;
    _noticed = true;
    Q_EMIT status_message(MESSAGE, MESSAGE_TIMEOUT_MS);
}

bool MixedFormsNotice::_document_mixes_forms()
{
    // The forms seen may be gone since; count only those the document holds now.
    _forms.clear();
    for (QTextBlock block = _document->begin(); block.isValid(); block = block.next()) {
        for (const QString& form : unnormalized_forms(block.text())) {
            if (!_forms.contains(form))
                _forms.append(form);
        }
    }
    if (_forms.isEmpty())
        return false;
    for (QTextBlock block = _document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (const QString& form : std::as_const(_forms)) {
            if (text.contains(form))
                return true;
        }
    }
    return false;
}

} // namespace kavrel
