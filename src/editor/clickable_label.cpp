// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/clickable_label.h"

#include <QMouseEvent>

namespace kavrel {

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

// The press is taken too: otherwise it travels on to the parent (the status bar, which opens
// its menu on a press) and the release would never come back here.
void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        Q_EMIT clicked();
        event->accept();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace kavrel
