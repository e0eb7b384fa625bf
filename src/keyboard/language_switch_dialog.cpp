// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/language_switch_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace kavrel {
namespace {

QLabel* wrapped_label(const QString& text, const char* name, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Layout names come from the system and may hold anything, markup included: drawn as written.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

const QString HINT_STYLE = QStringLiteral("color: gray; margin-left: 20px; margin-bottom: 2px;");

QString quoted(const QString& name)
{
    return QStringLiteral("\u201c%1\u201d").arg(name);
}

} // namespace

// Caches the layout count and whether a Tamil/English pair exists, because `_update_visibility`
// reads both each time the switch box is toggled.
LanguageSwitchDialog::LanguageSwitchDialog(const InstalledLayouts& layouts, const LayoutChoices& choices,
                                           bool quick_switch_enabled, bool force_anjal_english,
                                           const QString& key_name, QWidget* parent)
    : QDialog(parent), _layout_count(layouts.size()), _has_pair(choices.has_pair())
{
    QVBoxLayout* layout = _frame();

    // `key_name` is HTML-escaped here because this one label is switched to rich text below, so
    // any markup in the key name is drawn as text and only the bold tags render.
    auto* intro = wrapped_label(
        QStringLiteral("<b>Switch between two keyboard languages instantly</b><br><br>"
                       "If you write in more than one language \u2014 for example, mixing Tamil and English \u2014 "
                       "you can press the <b>%1 key twice in quick succession</b> to toggle your keyboard layout "
                       "without leaving the editor. No need to open System Settings or click the menu bar.")
            .arg(key_name.toHtmlEscaped()),
        "intro", {}, this);
    // Overrides the plain text format set by `wrapped_label`; no other label in the dialog takes
    // markup.
    intro->setTextFormat(Qt::RichText);
    layout->addWidget(intro);

    auto* separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("separator"));
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background-color: #aaaaaa;"));
    layout->addWidget(separator);

    _quick_switch = new QCheckBox(QStringLiteral("Enable double-Ctrl language switch"), this);
    _quick_switch->setObjectName(QStringLiteral("quick_switch_check"));
    _quick_switch->setChecked(quick_switch_enabled);
    layout->addWidget(_quick_switch);
    layout->addWidget(wrapped_label(
        QStringLiteral("Tap %1 twice quickly to cycle between two keyboard layouts.").arg(key_name),
        "quick_switch_hint", HINT_STYLE, this));

    // With fewer than two layouts the box is forced unchecked and disabled, so a stored "on"
    // cannot come back through OK: `quick_switch_enabled()` needs the box both checked and
    // enabled. For example, one layout with `quick_switch_enabled` true yields false.
    if (_layout_count < 2) {
        _quick_switch->setChecked(false);
        _quick_switch->setEnabled(false);
        layout->addWidget(wrapped_label(
            QStringLiteral("\u26a0  Only one keyboard layout is installed on this system. Add a second layout in "
                           "System Settings \u2192 Keyboard to enable this feature."),
            "single_layout_warning", QStringLiteral("color: #b05010; margin-left: 20px;"), this));
    }

    // Stays empty unless there are more than two layouts, but the `_info` label is still created,
    // so `_update_visibility` can always call `setVisible` on it.
    QString info;
    if (_layout_count > 2) {
        const QString pair_hint =
            _has_pair ? QStringLiteral("To always switch between the detected Tamil and English keyboards (%1 and %2) "
                                       "instead, enable the option below.")
                            .arg(quoted(choices.tamil_name), quoted(choices.english_name))
                      : QStringLiteral("No Tamil/English keyboard pair could be auto-detected on this system.");
        // The count is above two in this branch, so entries 0 and 1 exist for `at()`.
        info = QStringLiteral("\u26a0\u202f You have more than two keyboard layouts installed. The quick switch will "
                              "toggle between the first two in your system list \u2014 currently %1 and %2. ")
                   .arg(quoted(layouts.at(0).name), quoted(layouts.at(1).name))
            + pair_hint;
    }
    _info = wrapped_label(info, "layouts_info",
                          QStringLiteral("color: #8B6914; background: #FFF8DC; border: 1px solid #DEB887; "
                                         "border-radius: 4px; padding: 6px; margin-left: 20px;"),
                          this);
    layout->addWidget(_info);

    // Without a pair, the text names the missing side: when `choices.tamil` holds a value the
    // missing keyboard is called English, otherwise Tamil.
    const QString force_text =
        _has_pair ? QStringLiteral("Always switch between %1 and %2 (auto-detected Tamil \u2194 English pair)")
                        .arg(choices.tamil_name, choices.english_name)
                  : QStringLiteral("Always switch between auto-detected Tamil and English keyboards (no %1 keyboard "
                                   "detected \u2014 option unavailable)")
                        .arg(choices.tamil ? QStringLiteral("English") : QStringLiteral("Tamil"));
    _force = new QCheckBox(force_text, this);
    _force->setObjectName(QStringLiteral("force_check"));
    // Checked only when stored as on and a pair exists. The box is also disabled without a pair,
    // so `force_anjal_english()` stays false in that case.
    _force->setChecked(force_anjal_english && _has_pair);
    layout->addWidget(_force);
    _force_hint = wrapped_label(QStringLiteral("Useful when you have other layouts installed alongside Tamil and "
                                               "English. This keeps the switch always between Tamil and English, "
                                               "ignoring everything else."),
                                "force_hint", HINT_STYLE, this);
    layout->addWidget(_force_hint);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Connect first, then run once, so the initial visibility matches the stored option before the
    // dialog is shown.
    connect(_quick_switch, &QCheckBox::toggled, this, &LanguageSwitchDialog::_update_visibility);
    _update_visibility();
}

// This form never creates the option widgets, so `_quick_switch`, `_info` and `_force` stay null;
// that is why the accessors test for null.
LanguageSwitchDialog::LanguageSwitchDialog(const QString& reason, QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* layout = _frame();
    layout->addWidget(wrapped_label(reason, "unavailable_reason", {}, this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

// Installs the vertical layout on the dialog itself; `offer_tamil_keyboards` later finds it again
// through `this->layout()`.
QVBoxLayout* LanguageSwitchDialog::_frame()
{
    setWindowTitle(QStringLiteral("Language Switch"));
    setModal(true);
    setMinimumWidth(520);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(16, 16, 16, 16);
    return layout;
}

// Example: three layouts, no pair, box checked gives info and force both visible, with force
// greyed out. Unchecking the box hides all three.
void LanguageSwitchDialog::_update_visibility()
{
    const bool on = _quick_switch->isEnabled() && _quick_switch->isChecked();
    _info->setVisible(on && _layout_count > 2);
    _force->setVisible(on);
    _force_hint->setVisible(on);
    _force->setEnabled(on && _has_pair);
}

bool LanguageSwitchDialog::quick_switch_enabled() const
{
    // In the reason-only form the pointer is null and this returns false.
    return _quick_switch && _quick_switch->isChecked() && _quick_switch->isEnabled();
}

bool LanguageSwitchDialog::force_anjal_english() const
{
    // Reads the check regardless of visibility. Hiding the force box by unchecking the switch
    // keeps its check, so this can be true while the switch is off.
    return _force && _force->isChecked();
}

// Does nothing when the layout is not vertical, there is no "buttons" child, `keyboards` is empty,
// or the combo already exists, so a second call leaves the dialog unchanged. Both forms name their
// button box "buttons".
void LanguageSwitchDialog::offer_tamil_keyboards(const InstalledLayouts& keyboards, const QString& current)
{
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    auto* buttons = findChild<QWidget*>(QStringLiteral("buttons"));
    if (!layout || !buttons || keyboards.isEmpty() || _tamil_keyboard)
        return;
    _tamil_keyboard = new QComboBox(this);
    _tamil_keyboard->setObjectName(QStringLiteral("tamil_keyboard_combo"));
    for (const InstalledLayout& keyboard : keyboards)
        _tamil_keyboard->addItem(keyboard.name, keyboard.id);
    // `findData` gives -1 when `current` is not listed; `max` turns that into 0, the first entry.
    _tamil_keyboard->setCurrentIndex(std::max(0, _tamil_keyboard->findData(current)));
    auto* label = new QLabel(QStringLiteral("Tamil keyboard:"), this);
    label->setBuddy(_tamil_keyboard);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(_tamil_keyboard, 1);
    // The row goes in at the buttons' index and the hint right after it, so the button box moves
    // down two places and stays last.
    const int at = layout->indexOf(buttons);
    layout->insertLayout(at, row);
    layout->insertWidget(at + 1, wrapped_label(QStringLiteral("The keyboards marked \u201cbuilt in\u201d are part of "
                                                              "Kavrel: they type Tamil on any keyboard without "
                                                              "setting anything up in the system."),
                                               "tamil_keyboard_hint", HINT_STYLE, this));
}

std::optional<QString> LanguageSwitchDialog::tamil_keyboard() const
{
    if (!_tamil_keyboard)
        return std::nullopt;
    // Returns the ID stored as item data, not the displayed name.
    return _tamil_keyboard->currentData().toString();
}

} // namespace kavrel
