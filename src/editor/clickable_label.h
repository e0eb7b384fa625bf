// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace kavrel {

// A label that reports left clicks, shown with the pointing-hand cursor (the status bar's
// word counter, which toggles the word index overlay).
class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickableLabel(const QString& text = QString(), QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    // A release of the left button emits `clicked` and is accepted; other buttons get the
    // label's ordinary handling.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace kavrel
