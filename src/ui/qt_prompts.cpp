// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/qt_prompts.h"

#include "platform/host_os.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <QFileDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

namespace kavrel {

namespace {

// Maps every PromptIcon value; NoIcon is reached only for a value outside the enum.
QMessageBox::Icon to_qt(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Critical: return QMessageBox::Critical;
    case PromptIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// The button box role of a labelled button; QMessageBox's roles have the same values.
QDialogButtonBox::ButtonRole button_role(ChoiceRole role)
{
    // Accept falls through to the final return, as would any value outside the enum.
    switch (role) {
    case ChoiceRole::Reject: return QDialogButtonBox::RejectRole;
    case ChoiceRole::Action: return QDialogButtonBox::ActionRole;
    case ChoiceRole::Accept: break;
    }
    return QDialogButtonBox::AcceptRole;
}

// This one table drives both directions of conversion and also the order in which question() adds
// its buttons.
constexpr std::pair<StandardButton, QMessageBox::StandardButton> kButtonMap[] = {
    {StandardButton::Ok, QMessageBox::Ok},       {StandardButton::Yes, QMessageBox::Yes},
    {StandardButton::No, QMessageBox::No},       {StandardButton::Cancel, QMessageBox::Cancel},
    {StandardButton::Close, QMessageBox::Close},
};

// A button with no entry in the table, including NoButton, maps to QMessageBox::NoButton.
QMessageBox::StandardButton to_qt(StandardButton b)
{
    for (const auto& [ours, theirs] : kButtonMap) {
        if (ours == b)
            return theirs;
    }
    return QMessageBox::NoButton;
}

// Takes an int because QMessageBox::exec() reports the clicked standard button as an int; a value
// with no entry gives NoButton.
StandardButton from_qt(int b)
{
    for (const auto& [ours, theirs] : kButtonMap) {
        if (theirs == b)
            return ours;
    }
    return StandardButton::NoButton;
}

} // namespace

void QtPrompts::information(QWidget* parent, const QString& title, const QString& text)
{
    // One Ok button serves as both the default and, through escape_button_of, the escape button;
    // the answer is discarded.
    question(parent, title, text, StandardButton::Ok, StandardButton::Ok, PromptIcon::Information);
}

void QtPrompts::warning(QWidget* parent, const QString& title, const QString& text)
{
    question(parent, title, text, StandardButton::Ok, StandardButton::Ok, PromptIcon::Warning);
}

void QtPrompts::critical(QWidget* parent, const QString& title, const QString& text)
{
    question(parent, title, text, StandardButton::Ok, StandardButton::Ok, PromptIcon::Critical);
}

StandardButton QtPrompts::question(QWidget* parent, const QString& title, const QString& text,
                                   StandardButtons buttons, StandardButton default_button, PromptIcon icon)
{
    // The box starts with no buttons, so only the requested flags appear, added in table order.
    QMessageBox box(to_qt(icon), title, text, QMessageBox::NoButton, parent);
    box.setStyleSheet(style_sheet());
    for (const auto& [ours, theirs] : kButtonMap) {
        if (buttons.testFlag(ours))
            box.addButton(theirs);
    }
    if (default_button != StandardButton::NoButton)
        box.setDefaultButton(to_qt(default_button));
    const StandardButton escape = escape_button_of(buttons);
    if (escape != StandardButton::NoButton)
        box.setEscapeButton(to_qt(escape));
    // When the box is closed through its escape button, exec() reports that button. Any result the
    // table cannot map falls back to `escape`. Example: Yes|No closed gives No.
    const int result = box.exec();
    const StandardButton chosen = from_qt(result);
    return chosen == StandardButton::NoButton ? escape : chosen;
}

int QtPrompts::choose(QWidget* parent, PromptIcon icon, const QString& title, const QString& text,
                      const QList<Choice>& choices, int default_index)
{
    // Labelled buttons go on a message box here, while choose_items builds its own dialog because
    // it needs a list.
    QMessageBox box(to_qt(icon), title, text, QMessageBox::NoButton, parent);
    box.setStyleSheet(style_sheet());
    QList<QAbstractButton*> buttons;
    int escape_index = -1;
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const Choice& c = choices[i];
        QPushButton* button = box.addButton(c.label, static_cast<QMessageBox::ButtonRole>(button_role(c.role)));
        if (!c.icon_theme_name.isEmpty()) {
            QIcon themed = QIcon::fromTheme(c.icon_theme_name);
            // A theme name that resolves to no icon falls back to the style's detailed-view icon;
            // an empty name leaves the button without an icon.
            button->setIcon(themed.isNull() ? box.style()->standardIcon(QStyle::SP_FileDialogDetailedView) : themed);
        }
        // Only the first Reject button becomes the escape button and the closing answer; later
        // Reject buttons are ordinary.
        if (c.role == ChoiceRole::Reject && escape_index < 0) {
            escape_index = static_cast<int>(i);
            box.setEscapeButton(button);
        }
        // A default_index outside the list matches no button, so the box keeps its own default.
        if (i == default_index)
            box.setDefaultButton(button);
        buttons.append(button);
    }
    box.exec();
    // clickedButton() is null or unknown when the box closes without a click, so indexOf gives -1
    // and the escape index is returned.
    const int index = static_cast<int>(buttons.indexOf(box.clickedButton()));
    return index >= 0 ? index : escape_index;
}

ItemsChoice QtPrompts::choose_items(QWidget* parent, PromptIcon icon, const QString& title, const QString& text,
                                    const QStringList& items, const QList<Choice>& choices, int default_index)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setStyleSheet(style_sheet());
    auto* layout = new QVBoxLayout(&dialog);
    auto* heading = new QHBoxLayout;
    auto* icon_label = new QLabel(&dialog);
    // This array's order must match PromptIcon's enumerators, because the enum value indexes it
    // directly.
    const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning,
                                              QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxQuestion};
    icon_label->setPixmap(dialog.style()->standardIcon(pixmaps[static_cast<int>(icon)]).pixmap(32, 32));
    heading->addWidget(icon_label, 0, Qt::AlignTop);
    auto* text_label = new QLabel(text, &dialog);
    text_label->setWordWrap(true);
    heading->addWidget(text_label, 1);
    layout->addLayout(heading);
    auto* list = new QListWidget(&dialog);
    for (const QString& item : items) {
        // Each entry is owned by the list widget, and through it by the dialog, and is removed
        // with it.
        auto* entry = new QListWidgetItem(item, list);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Checked);
    }
    layout->addWidget(list);
    auto* box = new QDialogButtonBox(&dialog);
    int chosen = -1;
    int escape_index = -1;
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const Choice& c = choices[i];
        QPushButton* button = box->addButton(c.label, button_role(c.role));
        if (c.role == ChoiceRole::Reject && escape_index < 0)
            escape_index = static_cast<int>(i);
        if (i == default_index)
            button->setDefault(true);
        // The lambda captures `dialog` and `chosen` by reference. That holds because exec() blocks
        // in this frame. A Reject button clicked here still ends with Accepted and returns its own
        // index with the ticks.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &chosen, i] {
            chosen = static_cast<int>(i);
            dialog.done(QDialog::Accepted);
        });
    }
    layout->addWidget(box);
    // Escape or closing the window rejects the dialog, so the first Reject index is returned with
    // nothing ticked, as choose() would answer.
    if (dialog.exec() != QDialog::Accepted || chosen < 0)
        return {escape_index, {}};
    ItemsChoice answer{chosen, {}};
    // Ticked indices are collected in list order, from the state at the moment a button was
    // clicked.
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            answer.ticked.append(i);
    }
    return answer;
}

QString QtPrompts::open_file_name(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    // QFileDialog returns an empty string when cancelled, which is what the interface promises.
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString QtPrompts::save_file_name(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

std::optional<QString> QtPrompts::text(QWidget* parent, const QString& title, const QString& label,
                                       const QString& initial)
{
    // `ok` separates cancelling from accepting an empty line; the latter returns an empty string,
    // not nullopt.
    bool ok = false;
    QString value = QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<QFont> QtPrompts::font(QWidget* parent, const QFont& initial, const QString& title)
{
    QFontDialog dialog(initial, parent);
    dialog.setWindowTitle(title);
    dialog.setStyleSheet(style_sheet());
    // The second family choice: the Tamil family drawn beside the chosen one, among the families
    // that cover Tamil; "Automatic" matches it to the chosen family.
    auto* tamil = new QComboBox(&dialog);
    tamil->setObjectName(QStringLiteral("tamil_font_combo"));
    // "Automatic" carries an empty string as its data, and that empty string becomes the second
    // family on return.
    tamil->addItem(QStringLiteral("Automatic"), QString());
    for (const QString& family : QFontDatabase::families(QFontDatabase::Tamil))
        tamil->addItem(family, family);
    const QStringList initial_families = initial.families();
    // The initial font's second family selects the matching entry. `at > 0` skips index 0, and a
    // family not in the list (-1) leaves "Automatic".
    if (initial_families.size() > 1) {
        const int at = tamil->findData(initial_families.at(1));
        if (at > 0)
            tamil->setCurrentIndex(at);
    }
    // The combo is placed only when the dialog's layout is a grid. It goes in a new bottom row,
    // spanning every column after the label's.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* label = new QLabel(QStringLiteral("Tamil font"), &dialog);
        label->setBuddy(tamil);
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(tamil, row, 1, 1, grid->columnCount() - 1);
    } else {
        tamil->hide();
    }
    // Native panels (the macOS one ignores the style sheet and reports its choice
    // asynchronously) have no room for the Tamil family.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QFont chosen = dialog.selectedFont();
    // The returned font always has two families, the dialog's chosen family followed by the Tamil
    // choice; any further families the dialog gave are dropped.
    chosen.setFamilies({chosen.family(), tamil->currentData().toString()});
    return chosen;
}

std::optional<QColor> QtPrompts::color(QWidget* parent, const QColor& initial, const QString& title)
{
    // QColorDialog returns an invalid colour when cancelled, and that is turned into none here.
    QColor chosen = QColorDialog::getColor(initial, parent, title);
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

} // namespace kavrel
