// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>

class QLabel;
class QPushButton;

namespace kavrel {

class Desktop;

// The About box: the program's icon at 64 × 64 pixels (none for a null icon), the version,
// the description, the disclaimer and the "README" | "Privacy" links, which open through
// `desktop`. As in a message box, Ctrl+C copies its text.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    AboutDialog(const QString& version, const QIcon& icon, Desktop& desktop, QWidget* parent = nullptr);

    QLabel* text_label() const { return _text; }
    QLabel* icon_label() const { return _icon; }
    QPushButton* ok_button() const { return _ok; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Desktop& _desktop;
    QLabel* _text = nullptr;
    QLabel* _icon = nullptr;
    QPushButton* _ok = nullptr;
};

} // namespace kavrel
