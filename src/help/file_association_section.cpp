// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/file_association_section.h"

#include "platform/external_addresses.h"
#include "platform/platform_integration.h"
#include "ui/desktop.h"
#include "ui/prompts.h"

#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kavrel {
QLabel* file_associations_header(QWidget* parent)
{
    auto* header = new QLabel(QStringLiteral("File Associations"), parent);
    header->setObjectName(QStringLiteral("file_associations_header"));
    header->setStyleSheet(QStringLiteral("font-weight: 600; margin-top: 10px;"));
    return header;
}

// Rich text lets the <b>, <i> and <a> markup render. A style is applied only when one is given.
QLabel* association_label(QWidget* parent, const QString& object_name, const QString& text, const QString& style)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(object_name);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

FileAssociationSection* FileAssociationSection::create(HostOs os, PackageIdentityPlatform& package,
                                                       DefaultHandlerPlatform& handler, SandboxPlatform& sandbox,
                                                       Prompts& prompts, Desktop& desktop, QWidget* parent)
{
    // No section is created for other hosts, so the caller must handle nullptr. Windows gets the
    // Windows build, and every other host reaching the else gets the macOS build.
    if (os == HostOs::Other)
        return nullptr;
    auto* section = new FileAssociationSection(package, handler, sandbox, prompts, desktop, parent);
    if (os == HostOs::Windows)
        section->_build_windows();
    else
        section->_build_macos();
    return section;
}

// The sandbox object is not kept, only its answer, which _build_macos and _refresh_md_status read
// later. If the query throws, the host is treated as not sandboxed.
FileAssociationSection::FileAssociationSection(PackageIdentityPlatform& package, DefaultHandlerPlatform& handler,
                                               SandboxPlatform& sandbox, Prompts& prompts, Desktop& desktop,
                                               QWidget* parent)
    : QWidget(parent)
    , _package(package)
    , _handler(handler)
    , _prompts(prompts)
    , _desktop(desktop)
{
    setObjectName(QStringLiteral("file_association_section"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(file_associations_header(this));
    try {
        _sandboxed = sandbox.is_sandboxed();
    } catch (...) {
        _sandboxed = false;
    }
}

// Labels are appended to the section's layout in the order of the calls.
QLabel* FileAssociationSection::_add_label(const QString& object_name, const QString& text, const QString& style)
{
    QLabel* label = association_label(this, object_name, text, style);
    layout()->addWidget(label);
    return label;
}

void FileAssociationSection::_build_windows()
{
    // Dead "Open With" entries left by earlier versions go before anything is shown; the
    // section is built whatever the repair did.
    try {
        _package.repair_orphaned_associations();
    } catch (...) {
    }

    // If the query throws, packaged stays false and the direct-download text is shown.
    bool packaged = false;
    try {
        packaged = _package.is_packaged();
    } catch (...) {
    }
    _add_label(QStringLiteral("windows_install_label"),
               packaged ? QStringLiteral("This copy is installed from the <b>Microsoft Store</b>, so <b>.txt</b>, <b>.md</b> and "
                             "<b>.markdown</b> are registered by the app package itself. Kavrel appears under "
                             "right-click → <b>Open With</b> for those file types.")
                        : QStringLiteral("This copy is a <b>direct download</b>, which is not registered with the Windows shell, "
                             "so Kavrel will not appear under right-click → <b>Open With</b>. The <b>Microsoft "
                             "Store</b> version registers <b>.txt</b>, <b>.md</b> and <b>.markdown</b> "
                             "automatically."));
    _add_label(QStringLiteral("windows_default_apps_note"),
               QStringLiteral("Windows only lets <i>you</i> choose the default app, never the app itself. To open these files "
                  "in Kavrel by default, set it in Windows Settings."),
               QStringLiteral("color: palette(mid); margin-top: 2px;"));

    auto* button = new QPushButton(QStringLiteral("Open Windows Default Apps settings…"), this);
    button->setObjectName(QStringLiteral("default_apps_button"));
    // Exceptions from opening the settings are swallowed, and the user sees nothing.
    connect(button, &QPushButton::clicked, this, [this] {
        try {
            _package.open_default_apps_settings();
        } catch (...) {
        }
    });
    layout()->addWidget(button);

    // The address is HTML-escaped because it is placed inside the href attribute.
    const QString help_url = QString::fromLatin1(WINDOWS_DEFAULT_APPS_HELP_URL);
    QLabel* help = _add_label(QStringLiteral("default_apps_help_link"),
                              QStringLiteral("<a href=\"%1\">%2</a>")
                                  .arg(help_url.toHtmlEscaped(), QStringLiteral("How to change default apps in Windows")),
                              QStringLiteral("margin-top: 2px;"));
    help->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Qt does not open the link itself. The click arrives through linkActivated and goes to
    // _desktop.open_url.
    help->setOpenExternalLinks(false);
    connect(help, &QLabel::linkActivated, this, [this](const QString& link) { _desktop.open_url(QUrl(link)); });
}

void FileAssociationSection::_build_macos()
{
    try {
        // If the identifier is empty or the call throws, only the note is shown. No status label
        // or button is made, so _md_status stays null and _refresh_md_status returns early.
        _bundle_id = _handler.bundle_identifier();
    } catch (...) {
        _bundle_id.clear();
    }
    if (_bundle_id.isEmpty()) {
        _add_label(QStringLiteral("md_bundle_note"),
                   QStringLiteral("Setting the default application requires the built <b>Kavrel.app</b>. Launch Services "
                      "identifies handlers by bundle identifier, which a source checkout does not have."),
                   QLatin1String(GREY_NOTE_STYLE));
        return;
    }

    _md_status = _add_label(QStringLiteral("md_status_label"), QString());
    _md_default_button = new QPushButton(QStringLiteral("Open .md files with Kavrel"), this);
    _md_default_button->setObjectName(QStringLiteral("md_default_button"));
    _md_default_button->setToolTip(QStringLiteral("Makes Kavrel the default application for Markdown files "
                                      "(net.daringfireball.markdown) via Launch Services."));
    connect(_md_default_button, &QPushButton::clicked, this, &FileAssociationSection::_on_set_md_default);
    layout()->addWidget(_md_default_button);
    // The button stays visible but disabled, with the manual steps shown below it.
    if (_sandboxed) {
        _add_label(QStringLiteral("md_sandbox_note"),
                   QStringLiteral("To make Kavrel the default: select a <b>.md</b> file in Finder, press <b>⌘I</b>, choose Kavrel "
                      "under <b>Open with</b>, then click <b>Change All…</b>"),
                   QLatin1String(GREY_NOTE_STYLE));
        _md_default_button->setEnabled(false);
        _md_default_button->setToolTip(
            QStringLiteral("The App Store version of Kavrel is sandboxed and cannot change this setting."));
    }
    // Runs after the sandbox check. It never re-enables the button for a sandboxed host, because
    // it sets enabled to !_sandboxed or to false.
    _refresh_md_status();
}

void FileAssociationSection::_refresh_md_status()
{
    if (!_md_status)
        return;
    bool is_default = false;
    QString current;
    try {
        // The current handler is asked for only when Kavrel is not already the default. If
        // anything throws, the section shows "none" as not default.
        is_default = _handler._macos_markdown_is_default();
        if (!is_default)
            current = _handler.default_handler(QString::fromLatin1(_MACOS_MARKDOWN_UTI));
    } catch (...) {
        is_default = false;
        current.clear();
    }
    if (is_default) {
        _md_status->setText(QStringLiteral("Kavrel <b>is</b> the default app for .md files."));
        // There is nothing left to set, so the button is disabled whatever the sandbox state.
        _md_default_button->setEnabled(false);
        return;
    }
    _md_status->setText(QStringLiteral("Default app for .md files: <b>%1</b>")
                            .arg(current.isEmpty() ? QStringLiteral("none") : current.toHtmlEscaped()));
    _md_default_button->setEnabled(!_sandboxed);
}

void FileAssociationSection::_on_set_md_default()
{
    bool done = false;
    try {
        // If the call throws, this counts as a refusal and produces the same warning.
        done = _handler.set_default_handler(QString::fromLatin1(_MACOS_MARKDOWN_UTI), _bundle_id);
    } catch (...) {
        done = false;
    }
    if (done) {
        Q_EMIT status_message(QStringLiteral("Kavrel is now the default app for .md files"), 4000);
    } else {
        _prompts.warning(this, QStringLiteral("Could Not Set Default"),
                         QStringLiteral("macOS refused the change.\n\nThis usually means Kavrel.app is not registered with "
                            "Launch Services yet — move it to /Applications and launch it once from there, then try "
                            "again."));
    }
    // The status is re-read after both success and failure, so the label and button show what the
    // system now reports rather than what was requested.
    _refresh_md_status();
}

} // namespace kavrel
