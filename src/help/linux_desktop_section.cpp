// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/linux_desktop_section.h"

#include "help/file_association_section.h"
#include "platform/xdg_mime.h"
#include "ui/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavrel {
namespace {

// Shown whenever the button can be used; the two cases in which it is disabled each put their own
// reason in its place instead.
const QString BUTTON_TOOLTIP =
    QStringLiteral("Makes Kavrel the default application for Markdown files (text/markdown) via xdg-mime.");

QString markdown_type()
{
    // The same type is used to ask for the default and to set it, so the check after a change asks
    // about what was just written.
    return QString::fromLatin1(MARKDOWN_MIME_TYPE);
}

// The first line xdg-mime printed: the desktop file of the default application.
QString first_line(const QString& output)
{
    // Only the first line is kept, with its spaces trimmed: output "kavrel.desktop\n" gives
    // "kavrel.desktop". Empty output gives an empty string, which the status line shows as "none".
    return output.section(QLatin1Char('\n'), 0, 0).trimmed();
}

} // namespace

LinuxDesktopSection::LinuxDesktopSection(const XdgPlaces& places, std::unique_ptr<XdgMime> mime, Prompts& prompts,
                                         const QString& desktop_file, QWidget* parent)
    : QWidget(parent), _mime(mime.release()), _prompts(prompts), _desktop_file(desktop_file)
{
    setObjectName(QStringLiteral("linux_desktop_section"));
    _mime->setParent(this); // runs still going stop with the section
    // Empty when the entry is not found. This path chooses the label's wording, and while it is
    // empty the button can never be enabled.
    _entry_path = find_desktop_entry(places, desktop_file);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(file_associations_header(this));

    // Labels are rich text, so the file name and folder are HTML-escaped before they go between
    // the <b> tags.
    const QString entry = desktop_file.toHtmlEscaped();
    layout->addWidget(association_label(
        this, QStringLiteral("desktop_entry_label"),
        _entry_path.isEmpty()
            ? QStringLiteral("Kavrel's desktop entry <b>%1</b> is not installed, so the desktop does not offer Kavrel "
                             "under <b>Open With</b> and cannot open files with it by default. Installing Kavrel (for "
                             "example from its Debian package) adds the entry.")
                  .arg(entry)
            : QStringLiteral("Kavrel's desktop entry <b>%1</b> is installed in <b>%2</b>, so the desktop offers "
                             "Kavrel under <b>Open With</b>.")
                  .arg(entry, QDir::toNativeSeparators(QFileInfo(_entry_path).absolutePath()).toHtmlEscaped())));

    // Starts empty; _refresh_md_status fills it. That call has to come after the button exists,
    // because it calls _update_button, which uses _md_default_button.
    _md_status = association_label(this, QStringLiteral("md_status_label"), QString());
    layout->addWidget(_md_status);
    _md_default_button = new QPushButton(QStringLiteral("Open .md files with Kavrel"), this);
    _md_default_button->setObjectName(QStringLiteral("md_default_button"));
    connect(_md_default_button, &QPushButton::clicked, this, &LinuxDesktopSection::_on_set_md_default);
    layout->addWidget(_md_default_button);
    layout->addWidget(association_label(this, QStringLiteral("md_mimeapps_note"),
                                        QStringLiteral("The choice is kept in <b>mimeapps.list</b> in your "
                                                       "configuration folder; your desktop's own settings can change "
                                                       "it again."),
                                        QLatin1String(GREY_NOTE_STYLE)));
    // The first query runs as the section is built; the line reads "checking…" until xdg-mime
    // answers.
    _refresh_md_status();
}

void LinuxDesktopSection::_refresh_md_status()
{
    // Set at once, before the answer. _update_button then works from the previous answer's flags,
    // which are all false the first time.
    _md_status->setText(QStringLiteral("Default app for .md files: <b>checking…</b>"));
    _update_button();
    // The answer comes back later through the callback; _show_md_status then sets _current,
    // _is_default and _tool_missing from it.
    _mime->query_default(markdown_type(), [this](const XdgMimeAnswer& answer) { _show_md_status(answer); });
}

void LinuxDesktopSection::_show_md_status(const XdgMimeAnswer& answer)
{
    // Only a failure to start xdg-mime disables the button. Other failed answers leave it usable,
    // so the user can still try.
    _tool_missing = answer.outcome == XdgMimeAnswer::Outcome::NotStarted;
    _current = answer.answered() ? first_line(answer.output) : QString();
    // Example: output "other.desktop\n" with _desktop_file "kavrel.desktop" gives _current
    // "other.desktop" and _is_default false, so the line names other.desktop. An empty answer can
    // never count as Kavrel.
    _is_default = answer.answered() && !_current.isEmpty() && _current == _desktop_file;
    if (_is_default) {
        _md_status->setText(QStringLiteral("Kavrel <b>is</b> the default app for .md files."));
    } else if (answer.answered()) {
        _md_status->setText(QStringLiteral("Default app for .md files: <b>%1</b>")
                                .arg(_current.isEmpty() ? QStringLiteral("none") : _current.toHtmlEscaped()));
    } else {
        // No answer: the answer's detail is shown after "unknown".
        _md_status->setText(
            QStringLiteral("Default app for .md files: <b>unknown</b> (%1)").arg(answer.detail.toHtmlEscaped()));
    }
    _update_button();
    // Emitted after every answer, including the check that follows a change.
    Q_EMIT md_status_shown();
}

void LinuxDesktopSection::_update_button()
{
    // The desktop can only start Kavrel for these files through its installed entry.
    if (_entry_path.isEmpty()) {
        // The missing entry is tested first, so its reason wins over a missing xdg-mime.
        _md_default_button->setEnabled(false);
        _md_default_button->setToolTip(
            QStringLiteral("Kavrel's desktop entry (%1) is not installed, so the desktop could not start Kavrel for "
                           "these files.")
                .arg(_desktop_file));
        return;
    }
    if (_tool_missing) {
        _md_default_button->setEnabled(false);
        _md_default_button->setToolTip(QStringLiteral("xdg-mime (from xdg-utils) is not available."));
        return;
    }
    _md_default_button->setToolTip(BUTTON_TOOLTIP);
    // Enabled only when no change is running and Kavrel is not already the default.
    _md_default_button->setEnabled(!_busy && !_is_default);
}

void LinuxDesktopSection::_on_set_md_default()
{
    // The method is public and can be called while the button is disabled, so the busy and
    // missing-entry cases are checked here again.
    if (_busy || _entry_path.isEmpty())
        return;
    const QString question =
        QStringLiteral("Make Kavrel the default application for Markdown files (text/markdown)?\n\nCurrent default: %1")
            .arg(_current.isEmpty() ? QStringLiteral("none") : _current);
    // Only Yes goes on; Cancel or closing the dialog leaves everything as it was.
    if (_prompts.question(this, QStringLiteral("Make Kavrel the Default"), question,
                          StandardButton::Yes | StandardButton::Cancel, StandardButton::Yes)
        != StandardButton::Yes)
        return;

    // Set before the change starts, so _update_button disables the button until a callback clears
    // the flag.
    _busy = true;
    _update_button();
    _mime->make_default(_desktop_file, markdown_type(), [this](const XdgMimeAnswer& set) {
        // When the write itself fails, the user is warned and the desktop is asked again, so the
        // line shows its real state.
        if (!set.answered()) {
            _busy = false;
            _tell_failure(set.detail);
            _refresh_md_status();
            return;
        }
        // Success is what the desktop answers afterwards, not what xdg-mime said: a desktop
        // may keep its own choice above the one written.
        _mime->query_default(markdown_type(), [this](const XdgMimeAnswer& check) {
            // Cleared before _show_md_status, so that its _update_button call can enable the
            // button again.
            _busy = false;
            _show_md_status(check);
            // _is_default was just set by _show_md_status from this check, so this branch depends
            // on that call coming first.
            if (_is_default)
                Q_EMIT status_message(QStringLiteral("Kavrel is now the default app for .md files"), 4000);
            else if (check.answered())
                _tell_failure(QStringLiteral("The desktop still opens .md files with %1.")
                                  .arg(_current.isEmpty() ? QStringLiteral("no application") : _current));
            else
                _tell_failure(check.detail);
        });
    });
}

void LinuxDesktopSection::_tell_failure(const QString& detail)
{
    // The detail comes after a blank line. It is either what xdg-mime reported or the sentence
    // naming the application the desktop still uses.
    _prompts.warning(this, QStringLiteral("Could Not Set Default"),
                     QStringLiteral("xdg-mime could not make Kavrel the default app for .md files.\n\n") + detail);
}

} // namespace kavrel
