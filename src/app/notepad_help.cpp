// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: the Help menu's About box, project page and Debug Info dialog.
#include "app/notepad.h"

#include "app/startup.h"
#include "appearance/theme_controller.h"
#include "documents/document_state.h"
#include "editor/code_editor.h"
#include "keyboard/keyboard_switcher.h"
#include "help/about_dialog.h"
#include "help/about_info.h"
#include "help/debug_info_dialog.h"
#include "help/debug_report.h"
#include "help/file_association_section.h"
#include "help/linux_desktop_section.h"
#include "platform/app_id.h"
#include "platform/host_os.h"
#include "platform/platform_integration.h"
#include "platform/xdg_mime.h"
#include "platform/xdg_places.h"
#include "settings/preferences_store.h"
#include "settings/settings_manager.h"
#include "ui/desktop.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace kavrel {

void Notepad::show_about()
{
    // A missing window icon is looked for in the directory of the program path; when that search
    // returns an empty string, the About box gets the null icon.
    QIcon icon = windowIcon();
    if (icon.isNull()) {
        const QString found = find_about_icon(QFileInfo(_program_path).absolutePath());
        if (!found.isEmpty())
            icon = QIcon(found);
    }
    // The dialog is opened with open(), which returns at once, so it lives on the heap under this
    // window, and WA_DeleteOnClose frees it when it is closed.
    auto* about = new AboutDialog(QString::fromLatin1(VERSION), icon, *_desktop, this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->open();
}

void Notepad::_open_project_page()
{
    _desktop->open_url(project_page_url());
}

// Gathers version, system, keyboard, settings and editor facts into one input record and turns it
// into the report text. Paths, source-format details, settings problems and the dialog style sheet
// go alongside it, and a platform section is added last.
void Notepad::_show_debug_info()
{
    DebugReportInputs inputs;
    inputs.version = QString::fromLatin1(VERSION);
    gather_system_facts(inputs);
    inputs.keyboard_layouts = _keyboard->fresh_installed_imes();
    take_settings(inputs, _preference_values());
    take_editor_font(inputs, editor->font(), editor->logicalDpiY());
    // Any wrap mode other than NoWrap counts as word wrap.
    inputs.word_wrap = editor->lineWrapMode() != QPlainTextEdit::NoWrap;

    const SettingsManager& settings = _preferences->manager();
    DebugInfoContent content;
    content.report = debug_report(inputs);
    content.settings_path = settings.path();
    content.log_path = settings.log_path();
    content.format_description = _document->_describe_source_format();
    content.pending_conversions = _document->_pending_conversions();
    // Both the reason the settings were relocated and the last save error feed the problems text.
    content.problems = settings_problems(settings.relocated_reason, _preferences->last_save_error());
    content.dark_caution = caution_is_dark(_theme->theme_mode(), _theme->_is_os_dark_mode());
    content.style_sheet = _theme->_make_dialog_stylesheet();

    auto* dialog = new DebugInfoDialog(content, *_preferences, *_prompts, *_desktop, this);
    // Status messages from the dialog, and from whichever section is added, end up in this
    // window's status bar.
    connect(dialog, &DebugInfoDialog::status_message, this, &Notepad::_show_status);
    // Hosts reported as Other get the XDG section. Every other host asks
    // FileAssociationSection::create, and when that returns null no section is added.
    if (host_os() == HostOs::Other) {
        // Kavrel's desktop entry and the default application of Markdown files, asked through
        // xdg-mime in the desktop's own environment.
        const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The XdgMime instance is handed over as a unique_ptr and shares the same environment
        // snapshot as xdg_places.
        auto* linux_section = new LinuxDesktopSection(xdg_places(environment, _home_dir),
                                                      std::make_unique<XdgMime>(environment), *_prompts,
                                                      desktop_file_name());
        connect(linux_section, &LinuxDesktopSection::status_message, this, &Notepad::_show_status);
        dialog->add_section(linux_section);
    } else if (auto* associations =
                   FileAssociationSection::create(host_os(), package_identity_platform(), default_handler_platform(),
                                                  sandbox_platform(), *_prompts, *_desktop)) {
        // Windows and macOS: how the system opens .txt and .md files, and what Kavrel may change.
        connect(associations, &FileAssociationSection::status_message, this, &Notepad::_show_status);
        dialog->add_section(associations);
    }
    // The dialog is shown without blocking, so this method returns before the dialog closes.
    dialog->open();
}

} // namespace kavrel
