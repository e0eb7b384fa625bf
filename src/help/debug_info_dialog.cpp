// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/debug_info_dialog.h"

#include "documents/atomic_write.h"
#include "platform/file_error.h"

#include "settings/preferences_store.h"
#include "settings/settings_manager.h"
#include "help/debug_report.h"
#include "ui/desktop.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kavrel {
namespace {

QToolButton* small_button(QWidget* parent, const QString& name, const QString& theme_icon, const QString& fallback,
                          const QString& tooltip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    const QIcon icon = QIcon::fromTheme(theme_icon);
    if (icon.isNull())
        button->setText(fallback);
    else
        button->setIcon(icon);
    button->setToolTip(tooltip);
    button->setFixedSize(28, 24);
    return button;
}

QLabel* wrapped_label(const QString& text, QWidget* parent, const QString& name = QString())
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

} // namespace

// Turns both FileError and any other std::exception into message text for the caller to show, so
// nothing propagates out of the reset handler. An empty string means the file was replaced.
QString clear_text_file(const QString& path)
{
    // The log is the program's own file: an empty one takes its place, and a link planted at its
    // name is replaced rather than the file it names emptied.
    try {
        // Empty contents, so the replacement is a zero-length file at the same path.
        replace_owned_file(path, {});
        return QString();
    } catch (const FileError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
}

// Builds the widgets top to bottom in the order they appear on screen. Only log_path is kept from
// `content`, because the reset handler needs it later; every other field is used once here. Paths
// shown in the rows are copied into their buttons' lambdas.
DebugInfoDialog::DebugInfoDialog(const DebugInfoContent& content, PreferencesStore& store, Prompts& prompts,
                                 Desktop& desktop, QWidget* parent)
    : QDialog(parent), _store(store), _prompts(prompts), _desktop(desktop), _log_path(content.log_path)
{
    setObjectName(QStringLiteral("debugInfoDialog"));
    setWindowTitle(QStringLiteral("Debug Info"));
    setModal(true);
    // Qt deletes the dialog once it closes. This includes closing through reject(), so pointers
    // returned by the accessors must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(600, 460);
    setStyleSheet(content.style_sheet);

    _layout = new QVBoxLayout(this);
    _layout->addWidget(wrapped_label(QStringLiteral("The information below describes your system environment. You "
                                                    "can copy and paste it when reporting issues or bugs."),
                                     this));

    // Tab moves the focus out of the box instead of being typed into it. That lets keyboard users
    // reach the path rows.
    _report = new QPlainTextEdit(content.report, this);
    _report->setObjectName(QStringLiteral("report"));
    _report->setReadOnly(true);
    _report->setTabChangesFocus(true);
    _report->setFont(QFont(QStringLiteral("Consolas"), 9));
    // Stretch 1 gives all extra height to the report when the dialog grows. The labels and rows
    // keep their natural height.
    _layout->addWidget(_report, 1);

    auto* header = new QLabel(QStringLiteral("File Paths"), this);
    header->setStyleSheet(QStringLiteral("font-weight: 600; margin-top: 6px;"));
    _layout->addWidget(header);

    _caution = wrapped_label(QStringLiteral("\u26A0  Caution: modifying or deleting these files may cause data "
                                            "loss or reset your preferences."),
                             this, QStringLiteral("caution"));
    _caution->setStyleSheet(caution_style(content.dark_caution));
    _layout->addWidget(_caution);

    // The settings row gets the reset button after the fact. It is placed just before the row's
    // existence label, which _path_row named "settings" + "_exists", so the button sits after the
    // open button. If no label had that name, indexOf would give -1 and insertWidget would append
    // the button at the row's end.
    QWidget* settings_row = _path_row(QStringLiteral("Settings JSON:"), content.settings_path, QStringLiteral("settings"));
    _reset = small_button(settings_row, QStringLiteral("reset_button"), QStringLiteral("view-refresh"),
                          QStringLiteral("\u21BA"), QStringLiteral("Reset configuration"));
    // The cast holds because _path_row gives every row a QHBoxLayout.
    auto* settings_layout = static_cast<QHBoxLayout*>(settings_row->layout());
    settings_layout->insertWidget(settings_layout->indexOf(settings_row->findChild<QLabel*>(QStringLiteral("settings_exists"))),
                                  _reset);
    connect(_reset, &QToolButton::clicked, this, &DebugInfoDialog::_confirm_reset);
    _layout->addWidget(settings_row);
    _layout->addWidget(_path_row(QStringLiteral("Autosave Log:"), content.log_path, QStringLiteral("log")));

    _format = wrapped_label(document_format_label_text(content.format_description, content.pending_conversions), this,
                            QStringLiteral("format"));
    // The amber style appears only when a save would convert something. A plain format line keeps
    // the dialog's style.
    if (!content.pending_conversions.isEmpty())
        _format->setStyleSheet(QStringLiteral("color: #b06000; margin-top: 4px;"));
    _layout->addWidget(_format);

    // The label exists only when there are problems, so problems_label() stays null otherwise.
    if (!content.problems.isEmpty()) {
        _problems = wrapped_label(content.problems.join(QLatin1Char('\n')), this, QStringLiteral("problems"));
        _problems->setStyleSheet(QStringLiteral("color: #d93025; margin-top: 4px;"));
        _layout->addWidget(_problems);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role. reject() closes the dialog, and with WA_DeleteOnClose that
    // deletes it.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Kept so add_section can insert sections above it and find its neighbours in the focus chain.
    _close_row = buttons;
    _layout->addWidget(buttons);
    _report->setFocus();
}

void DebugInfoDialog::add_section(QWidget* section)
{
    section->setParent(this);
    _layout->insertWidget(_layout->indexOf(_close_row), section);
    // A widget joins the focus chain at its end, behind the button box (which hands the focus on
    // to Close), so the section's stops move in front of the box: Tab goes down the dialog as it
    // is seen.
    QList<QWidget*> stops;
    // Collects, in focus-chain order, the widgets inside the section that accept Tab. The walk
    // stops at the first widget that is no longer a descendant of the section. Labels and other
    // NoFocus children are skipped.
    for (QWidget* w = section->nextInFocusChain(); section->isAncestorOf(w); w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            stops << w;
    // Walks backwards from the button box to the nearest widget that takes Tab. The section's
    // stops are threaded in after that widget.
    QWidget* previous = _close_row->previousInFocusChain();
    while (previous != _close_row && !(previous->focusPolicy() & Qt::TabFocus))
        previous = previous->previousInFocusChain();
    // Reaching the box again means there is no tab stop anywhere before it. The chain is then left
    // as it was.
    if (previous == _close_row)
        return;
    for (QWidget* stop : stops) {
        // setTabOrder(a, b) puts b right after a. Chaining each stop after the one before keeps
        // the section's own order, and the last stop leads into the box.
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

// Child names are built from `name`, so the constructor and the accessors' users can find them
// with findChild.
QWidget* DebugInfoDialog::_path_row(const QString& label_text, const QString& path, const QString& name)
{
    auto* row = new QWidget(this);
    row->setObjectName(name + QStringLiteral("_row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* label = new QLabel(label_text, row);
    label->setObjectName(name + QStringLiteral("_label"));
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // The fixed width lines up the path fields of both rows at the same x position.
    label->setFixedWidth(130);
    layout->addWidget(label);

    auto* field = new QLineEdit(path, row);
    field->setObjectName(name + QStringLiteral("_path"));
    field->setReadOnly(true);
    // A long path then shows its beginning rather than its end.
    field->setCursorPosition(0);
    layout->addWidget(field, 1);

    QToolButton* copy = small_button(row, name + QStringLiteral("_copy"), QStringLiteral("edit-copy"),
                                     QStringLiteral("\u29C9"), QStringLiteral("Copy path"));
    // The lambda holds its own copy of the path. The dialog is the connection's context, so the
    // connection ends with it.
    connect(copy, &QToolButton::clicked, this, [path] { QApplication::clipboard()->setText(path); });
    layout->addWidget(copy);

    QToolButton* open = small_button(row, name + QStringLiteral("_open"), QStringLiteral("document-open"),
                                     QStringLiteral("\u25B6"), QStringLiteral("Open in default application"));
    connect(open, &QToolButton::clicked, this, [this, path] { _desktop.open_url(QUrl::fromLocalFile(path)); });
    layout->addWidget(open);

    // Existence is checked once, when the row is built. The label does not change after a reset or
    // after the log is cleared.
    const bool exists = QFileInfo::exists(path);
    auto* state = new QLabel(exists ? QStringLiteral("exists") : QStringLiteral("not yet created"), row);
    state->setObjectName(name + QStringLiteral("_exists"));
    state->setStyleSheet(exists ? QStringLiteral("color: green;") : QStringLiteral("color: grey;"));
    state->setFixedWidth(110);
    layout->addWidget(state);
    return row;
}

void DebugInfoDialog::_confirm_reset()
{
    const QString question =
        QStringLiteral("This will permanently erase your current configuration and restore all settings to their "
                       "factory defaults.\n\n"
                       "All customizations \u2014 including appearance, preferences, and behavior options \u2014 will "
                       "be lost and cannot be recovered.\n\n"
                       "Use with caution. Restart Kavrel after resetting for changes to take effect.\n\n"
                       "Are you sure you want to proceed?");
    // Cancel is the default button, so pressing Enter declines. Anything but Yes, including
    // closing the box, leaves everything untouched.
    if (_prompts.question(this, QStringLiteral("Reset Configuration"), question,
                          StandardButton::Yes | StandardButton::Cancel, StandardButton::Cancel, PromptIcon::Warning)
        != StandardButton::Yes)
        return;

    // The log is touched only after the store has reset. On failure the manager's last save error
    // is shown, or "Unknown error" when it is empty.
    if (!_store.reset_to_defaults()) {
        const QString error = _store.manager().last_save_error;
        _prompts.critical(this, QStringLiteral("Reset Failed"),
                          QStringLiteral("Could not reset the configuration file:\n\n")
                              + (error.isEmpty() ? QStringLiteral("Unknown error") : error));
        return;
    }
    // An absent log is skipped, so no empty file is created where none existed.
    if (QFileInfo::exists(_log_path)) {
        const QString error = clear_text_file(_log_path);
        // A failed clear only warns, because the reset already happened. The status message below
        // is still sent.
        if (!error.isEmpty())
            _prompts.warning(this, QStringLiteral("Log Clear Failed"),
                             QStringLiteral("Configuration was reset, but the autosave log could not be cleared:\n\n")
                                 + error);
    }
    // 5000 is the timeout in milliseconds passed along with the text.
    Q_EMIT status_message(QStringLiteral("Configuration reset to defaults. Restart Kavrel to apply."), 5000);
}

} // namespace kavrel
