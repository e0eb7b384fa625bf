// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: the command table, the menu bar, the extra shortcuts and the wiring of the areas.
#include "app/notepad.h"

#include "analysis/status_counters.h"
#include "analysis/word_highlighter.h"
#include "app/export_visibility.h"
#include "appearance/theme_controller.h"
#include "documents/autosaver.h"
#include "documents/disk_watch.h"
#include "documents/document_state.h"
#include "documents/recovery_offer.h"
#include "editor/clickable_label.h"
#include "editor/code_editor.h"
#include "editor/editor_view.h"
#include "editor/word_index_settings.h"
#include "markdown/markdown_editing.h"
#include "markdown/markdown_preview.h"
#include "markdown/pdf_export.h"
#include "keyboard/keyboard_switcher.h"
#include "find/find_replace.h"
#include "platform/platform_integration.h"
#include "settings/mode_presets.h"
#include "settings/preferences_store.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShortcut>
#include <QStatusBar>

namespace kavrel {

// Creates an action owned by the window, sets the given object name, and stores the action through
// the pointer to member. The field named in the call therefore holds the command afterwards. An
// empty shortcut is left unset rather than assigned.
QAction* Notepad::_new_action(QAction* Notepad::*field, const char* name, const QString& label,
                              const QKeySequence& shortcut)
{
    auto* action = new QAction(label, this);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    this->*field = action;
    return action;
}

// The same as _new_action, and the action is also appended to _document_commands. Commands created
// with plain _new_action, such as Copy, Select All and New, stay out of that list.
QAction* Notepad::_new_doc_action(QAction* Notepad::*field, const char* name, const QString& label,
                                  const QKeySequence& shortcut)
{
    QAction* action = _new_action(field, name, label, shortcut);
    _document_commands.append(action);
    return action;
}

// The check state is set on a new action that nothing is connected to yet. Setting it therefore
// reaches no handler; each caller connects the toggle only after this returns.
QAction* Notepad::_new_toggle(QAction* Notepad::*field, const char* name, const QString& label, bool checked,
                              const QKeySequence& shortcut)
{
    QAction* action = _new_action(field, name, label, shortcut);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

// Every entry becomes an unchecked toggle that carries its value in data(); for example, the
// margin group's "15%" entry carries the int 15. With the Exclusive policy, at most one entry is
// checked, and clicking the checked entry leaves it checked.
QActionGroup* Notepad::_new_group(std::initializer_list<GroupEntry> entries)
{
    auto* group = new QActionGroup(this);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (const GroupEntry& e : entries) {
        QAction* action = _new_toggle(e.field, e.name, QLatin1String(e.label), false);
        action->setData(e.value);
        group->addAction(action);
    }
    return group;
}

// The area objects used here (_pdf_export, _autosaver, _find, _view, _word_index, _highlighter,
// _counters, _markdown, _markdown_preview, _keyboard, _presets) must already exist. This must also
// run before _create_menus, which reads the fields filled here.
void Notepad::_create_actions()
{
    AppShellPlatform& platform = app_shell_platform();

    // File.
    connect(_new_action(&Notepad::new_act, "new_act", QStringLiteral("New"), QKeySequence::New), &QAction::triggered,
            this, &Notepad::new_file);
    // New Window and Exit take their key sequences from the platform object rather than from fixed
    // sequences.
    connect(_new_action(&Notepad::new_window_act, "new_window_act", QStringLiteral("New Window"),
                        platform.new_window_shortcut()),
            &QAction::triggered, this, &Notepad::new_window);
    connect(_new_action(&Notepad::open_act, "open_act", QStringLiteral("Open…"), QKeySequence::Open),
            &QAction::triggered, this, &Notepad::open_file);
    // The lambda drops triggered's checked argument and calls save_file with no arguments; Save As
    // is wired the same way.
    connect(_new_doc_action(&Notepad::save_act, "save_act", QStringLiteral("&Save"), QKeySequence::Save),
            &QAction::triggered, this, [this] { save_file(); });
    connect(_new_doc_action(&Notepad::save_as_act, "save_as_act", QStringLiteral("Save &As…"),
                            QKeySequence(QStringLiteral("Ctrl+Shift+S"))),
            &QAction::triggered, this, [this] { save_file_as(); });
    // Both PDF export commands are document commands. They are handed to the PDF export area
    // rather than connected here.
    _pdf_export->set_commands(
        _new_doc_action(&Notepad::export_text_pdf_act, "export_text_pdf_act",
                        QStringLiteral("Export Text to PDF\u2026")),
        _new_doc_action(&Notepad::export_md_pdf_act, "export_md_pdf_act",
                        QStringLiteral("Export Markdown to PDF\u2026")));
    connect(_new_action(&Notepad::exit_act, "exit_act", QStringLiteral("E&xit"), platform.quit_shortcut()),
            &QAction::triggered, this, &Notepad::close);
    QAction* view_recovery = _new_action(&Notepad::view_recovery_folder_act, "view_recovery_folder_act",
                                         QStringLiteral("View Recovery Folder"));
    view_recovery->setToolTip(
        QStringLiteral("Open the Kavrel recovery folder in Finder (macOS) or Explorer (Windows)."));
    // The two recovery-folder commands are connected directly to the autosaver's slots. Neither of
    // them is a document command.
    connect(view_recovery, &QAction::triggered, _autosaver.get(), &Autosaver::_view_recovery_folder);
    QAction* empty_recovery =
        _new_action(&Notepad::empty_recovery_act, "empty_recovery_act", QStringLiteral("Empty Recovery Folder"));
    empty_recovery->setToolTip(
        QStringLiteral("Delete all recovery-*.txt and recovery-*.md files from the Kavrel recovery folder."));
    connect(empty_recovery, &QAction::triggered, _autosaver.get(), &Autosaver::_empty_recovery_folder);

    // Edit: the editor's own operations.
    connect(_new_doc_action(&Notepad::undo_act, "undo_act", QStringLiteral("Undo"), QKeySequence::Undo),
            &QAction::triggered, editor, &CodeEditor::undo);
    connect(_new_doc_action(&Notepad::redo_act, "redo_act", QStringLiteral("Redo"), QKeySequence::Redo),
            &QAction::triggered, editor, &CodeEditor::redo);
    connect(_new_doc_action(&Notepad::cut_act, "cut_act", QStringLiteral("Cut"), QKeySequence::Cut),
            &QAction::triggered, editor, &CodeEditor::cut);
    connect(_new_action(&Notepad::copy_act, "copy_act", QStringLiteral("Copy"), QKeySequence::Copy),
            &QAction::triggered, editor, &CodeEditor::copy);
    connect(_new_doc_action(&Notepad::paste_act, "paste_act", QStringLiteral("Paste"), QKeySequence::Paste),
            &QAction::triggered, editor, &CodeEditor::paste);
    // Edit: find, replace and web search.
    connect(_new_doc_action(&Notepad::find_act, "find_act", QStringLiteral("Find…"), QKeySequence::Find),
            &QAction::triggered, _find.get(), &FindReplace::find_text);
    // Find Next has the fixed key F3 rather than a platform standard key.
    connect(_new_doc_action(&Notepad::find_next_act, "find_next_act", QStringLiteral("Find Next"),
                            QKeySequence(QStringLiteral("F3"))),
            &QAction::triggered, _find.get(), &FindReplace::find_next);
    // Where the platform binds no key to Replace (a bare X11 session, several desktops), Ctrl+H.
    const QKeySequence replace_key = QKeySequence::keyBindings(QKeySequence::Replace).isEmpty()
        ? QKeySequence(QStringLiteral("Ctrl+H"))
        : QKeySequence(QKeySequence::Replace);
    // replace_key is Ctrl+H only when the platform's Replace binding list is empty; otherwise the
    // standard Replace sequence is used.
    connect(_new_doc_action(&Notepad::replace_act, "replace_act", QStringLiteral("Replace…"), replace_key),
            &QAction::triggered, _find.get(), &FindReplace::replace_text);
    connect(_new_doc_action(&Notepad::replace_all_act, "replace_all_act", QStringLiteral("Replace All…")),
            &QAction::triggered, _find.get(), &FindReplace::replace_all);
    // Ctrl+E is fixed and goes to FindReplace's shortcut slot, while the editor's own
    // web_search_requested signal is wired to launch_web_search further on.
    connect(_new_action(&Notepad::search_web_act, "search_web_act", QStringLiteral("Search with Google"),
                        QKeySequence(QStringLiteral("Ctrl+E"))),
            &QAction::triggered, _find.get(), &FindReplace::_search_web_shortcut);
    connect(_new_action(&Notepad::select_all_act, "select_all_act", QStringLiteral("Select All"),
                        QKeySequence::SelectAll),
            &QAction::triggered, editor, &CodeEditor::selectAll);

    // Format and View: the editor view's commands. The one-of-five groups call their handler
    // when chosen, and the handler keeps exactly one mark.
    EditorView::Commands view;
    // The Format and View commands are collected in one struct and given to EditorView in a single
    // set_commands call.
    view.font = _new_action(&Notepad::font_act, "font_act", QStringLiteral("Font…"));
    // Word Wrap starts checked.
    view.wrap = _new_toggle(&Notepad::wrap_act, "wrap_act", QStringLiteral("Word Wrap"), true);
    // Line spacing entries carry string values, from "condensed" to "triple".
    view.line_spacing = _new_group({
        {&Notepad::line_spacing_condensed_act, "line_spacing_condensed_act", "Condensed", QStringLiteral("condensed")},
        {&Notepad::line_spacing_single_act, "line_spacing_single_act", "Single Line", QStringLiteral("single_line")},
        {&Notepad::line_spacing_one_half_act, "line_spacing_one_half_act", "1.5 Lines",
         QStringLiteral("one_half_lines")},
        {&Notepad::line_spacing_double_act, "line_spacing_double_act", "Double", QStringLiteral("double")},
        {&Notepad::line_spacing_triple_act, "line_spacing_triple_act", "Triple", QStringLiteral("triple")},
    });
    // Margin entries carry integer percentages from 5 to 25.
    view.margins = _new_group({
        {&Notepad::margin_5_act, "margin_5_act", "5%", 5},
        {&Notepad::margin_10_act, "margin_10_act", "10%", 10},
        {&Notepad::margin_15_act, "margin_15_act", "15%", 15},
        {&Notepad::margin_20_act, "margin_20_act", "20%", 20},
        {&Notepad::margin_25_act, "margin_25_act", "25%", 25},
    });
    // Reset Margin is a plain action outside the margin group, so choosing it does not check or
    // uncheck any margin entry itself.
    view.margin_reset = _new_action(&Notepad::margin_reset_act, "margin_reset_act", QStringLiteral("Reset Margin"));
    // Gutter line numbers start checked and toggle with Ctrl+Shift+L; the scrollbar toggle below
    // starts unchecked.
    view.line_numbers =
        _new_toggle(&Notepad::line_numbers_act, "line_numbers_act", QStringLiteral("Gutter Line Numbers"), true,
                    QKeySequence(QStringLiteral("Ctrl+Shift+L")));
    view.auto_hide_scrollbar = _new_toggle(&Notepad::auto_hide_scrollbar_act, "auto_hide_scrollbar_act",
                                           QStringLiteral("Auto-Hide Scrollbar"), false);
    _view->set_commands(view);

    // The word index toggle starts unchecked with Ctrl+Shift+W. WordIndexSettings receives it, and
    // a click on the word counter reaches the same area later.
    _word_index->set_command(_new_toggle(&Notepad::word_index_act, "word_index_act",
                                         QStringLiteral("Word Index Overlay"), false,
                                         QKeySequence(QStringLiteral("Ctrl+Shift+W"))));
    // WordHighlighter::set_command connects this toggle's toggled signal. apply_preferences later
    // sets its check mark from the stored preferences.
    _highlighter->set_command(_new_toggle(&Notepad::unicode_substring_highlight_act, "unicode_substring_highlight_act",
                                          QStringLiteral("Partial Word Highlighting"), false));

    // View › Status Bar: each check mark shows or hides its counter.
    StatusCounters::Commands counters;
    // All five counter toggles start checked and go to StatusCounters in one struct.
    counters.words = _new_toggle(&Notepad::status_words_act, "status_words_act", QStringLiteral("Word Count"), true);
    counters.sentences =
        _new_toggle(&Notepad::status_sentences_act, "status_sentences_act", QStringLiteral("Sentence Count"), true);
    counters.chars =
        _new_toggle(&Notepad::status_chars_act, "status_chars_act", QStringLiteral("Character Count"), true);
    counters.line = _new_toggle(&Notepad::status_line_act, "status_line_act", QStringLiteral("Cursor Line"), true);
    counters.col = _new_toggle(&Notepad::status_col_act, "status_col_act", QStringLiteral("Cursor Column"), true);
    _counters->set_commands(counters);
    // Reading Time is a plain action connected straight to the counters' dialog slot.
    connect(_new_action(&Notepad::reading_time_act, "reading_time_act", QStringLiteral("Reading Time...")),
            &QAction::triggered, _counters.get(), &StatusCounters::_show_reading_time_dialog);

    // Settings.
    QAction* reopen =
        _new_toggle(&Notepad::reopen_last_act, "reopen_last_act", QStringLiteral("Continue where you left off"), true);
    // The tooltip stays visible in the menu because _create_menus enables tooltips on every menu.
    reopen->setToolTip(QStringLiteral("Reopens the last file you had open when Kavrel starts.\n"
                                      "Uncheck to always start with a new empty file."));
    // Only toggled is connected, so the initial true set by _new_toggle does not call
    // _on_reopen_last_toggled.
    connect(reopen, &QAction::toggled, this, &Notepad::_on_reopen_last_toggled);
    // Settings › Auto-Save Interval: choosing the checked entry again restarts the interval.
    _autosaver->set_interval_commands(_new_group({
        {&Notepad::autosave_disabled_act, "autosave_disabled_act", "Disabled", 0},
        {&Notepad::autosave_2min_act, "autosave_2min_act", "Every 2 minutes", 2},
        {&Notepad::autosave_5min_act, "autosave_5min_act", "Every 5 minutes", 5},
        {&Notepad::autosave_15min_act, "autosave_15min_act", "Every 15 minutes", 15},
        {&Notepad::autosave_30min_act, "autosave_30min_act", "Every 30 minutes", 30},
    }));

    // Edit and Markdown: the commands that change the text in one step.
    MarkdownEditing::Commands md;
    // key builds a sequence from a Latin-1 text such as "Ctrl+G"; Qt reads Ctrl as the Command key
    // on macOS.
    const auto key = [](const char* text) { return QKeySequence(QLatin1String(text)); };
    // Go To and Time/Date belong to MarkdownEditing's command set even though the menus place them
    // under Edit.
    md.goto_line = _new_doc_action(&Notepad::goto_act, "goto_act", QStringLiteral("Go To…"), key("Ctrl+G"));
    md.time_date = _new_doc_action(&Notepad::time_date_act, "time_date_act", QStringLiteral("Time/Date"), key("F5"));
    md.collapse_blank_lines = _new_doc_action(&Notepad::collapse_blank_lines_act, "collapse_blank_lines_act",
                                              QStringLiteral("Collapse Blank Lines"));
    md.insert_blank_lines = _new_doc_action(&Notepad::insert_blank_lines_act, "insert_blank_lines_act",
                                            QStringLiteral("Insert Blank Lines"));
    md.normalize_unicode = _new_doc_action(&Notepad::normalize_unicode_act, "normalize_unicode_act",
                                           QStringLiteral("Normalize Unicode (NFC)"));
    // The six heading commands are listed from level 1 to level 6, each with Ctrl and the matching
    // digit.
    md.headings = {
        _new_doc_action(&Notepad::insert_h1_act, "insert_h1_act", QStringLiteral("Heading 1"), key("Ctrl+1")),
        _new_doc_action(&Notepad::insert_h2_act, "insert_h2_act", QStringLiteral("Heading 2"), key("Ctrl+2")),
        _new_doc_action(&Notepad::insert_h3_act, "insert_h3_act", QStringLiteral("Heading 3"), key("Ctrl+3")),
        _new_doc_action(&Notepad::insert_h4_act, "insert_h4_act", QStringLiteral("Heading 4"), key("Ctrl+4")),
        _new_doc_action(&Notepad::insert_h5_act, "insert_h5_act", QStringLiteral("Heading 5"), key("Ctrl+5")),
        _new_doc_action(&Notepad::insert_h6_act, "insert_h6_act", QStringLiteral("Heading 6"), key("Ctrl+6")),
    };
    md.unordered_list = _new_doc_action(&Notepad::insert_ul_act, "insert_ul_act", QStringLiteral("Unordered List"));
    md.ordered_list = _new_doc_action(&Notepad::insert_ol_act, "insert_ol_act", QStringLiteral("Ordered List"));
    md.checkbox = _new_doc_action(&Notepad::insert_checkbox_act, "insert_checkbox_act", QStringLiteral("Checkbox"));
    // Emphasis takes Ctrl+I, Strong takes Ctrl+B and Strong Emphasis takes Ctrl+Shift+B; Highlight
    // and Strikethrough have no key.
    md.emphasis = _new_doc_action(&Notepad::insert_emphasis_act, "insert_emphasis_act",
                                  QStringLiteral("Emphasis (Italic)"), key("Ctrl+I"));
    md.strong = _new_doc_action(&Notepad::insert_strong_act, "insert_strong_act", QStringLiteral("Strong (Bold)"),
                                key("Ctrl+B"));
    md.strong_emphasis = _new_doc_action(&Notepad::insert_strong_emphasis_act, "insert_strong_emphasis_act",
                                         QStringLiteral("Strong Emphasis (Bold Italic)"), key("Ctrl+Shift+B"));
    md.highlight = _new_doc_action(&Notepad::insert_highlight_act, "insert_highlight_act", QStringLiteral("Highlight"));
    md.strikethrough = _new_doc_action(&Notepad::insert_strikethrough_act, "insert_strikethrough_act",
                                       QStringLiteral("Strikethrough"));
    md.quote = _new_doc_action(&Notepad::insert_quote_act, "insert_quote_act", QStringLiteral("Quote"));
    // Code Block has Ctrl+Shift+K and Hyperlink has Ctrl+K, so the two differ only by Shift.
    md.code_block = _new_doc_action(&Notepad::insert_code_block_act, "insert_code_block_act",
                                    QStringLiteral("Code Block"), key("Ctrl+Shift+K"));
    md.image = _new_doc_action(&Notepad::insert_image_act, "insert_image_act", QStringLiteral("Image..."));
    md.hyperlink = _new_doc_action(&Notepad::insert_hyperlink_act, "insert_hyperlink_act",
                                   QStringLiteral("Hyperlink..."), key("Ctrl+K"));
    md.horizontal_rule = _new_doc_action(&Notepad::insert_hr_act, "insert_hr_act", QStringLiteral("Horizontal Rule"));
    md.table = _new_doc_action(&Notepad::insert_table_act, "insert_table_act", QStringLiteral("Table Template"));
    _markdown->set_commands(md);
    // The preview toggle starts unchecked and is a plain toggle, not a document command.
    QAction* preview_command = _new_toggle(&Notepad::markdown_preview_act, "markdown_preview_act",
                                           QStringLiteral("Preview"), false, key("Ctrl+Shift+M"));
    preview_command->setToolTip(QStringLiteral("Show the rendered Markdown beside the editor.\nDrag the divider to "
                                               "resize. Available for .md files."));
    // Refresh Preview (Ctrl+Shift+R) goes to MarkdownPreview together with the toggle in one
    // set_commands call.
    QAction* refresh_command = _new_action(&Notepad::markdown_refresh_preview_act, "markdown_refresh_preview_act",
                                           QStringLiteral("Refresh Preview"), key("Ctrl+Shift+R"));
    refresh_command->setToolTip(QStringLiteral("Re-render the preview now. Used for large documents, where the "
                                               "preview stops updating as you type."));
    _markdown_preview->set_commands(preview_command, refresh_command);
    // The language switch command is handed to the keyboard switcher, which does its own wiring.
    _keyboard->set_command(
        _new_action(&Notepad::keyboards_act, "keyboards_act", QStringLiteral("Language Switch\u2026")));

    // Help's two modes and Settings › Save Current Settings to.
    ModePresets::Commands presets;
    // The menu labels of the two mode commands come from preset_menu_name. The writer mode is
    // stored in the solveli fields and the techie mode in the engineer fields.
    presets.solveli = _new_action(&Notepad::solveli_act, "solveli_act", preset_menu_name(PresetMode::Writer));
    presets.engineer = _new_action(&Notepad::engineer_act, "engineer_act", preset_menu_name(PresetMode::Techie));
    // The two save-preset commands reuse the same field naming, with "Writer" and "Techie" labels.
    presets.save_solveli = _new_action(&Notepad::save_as_solveli_preset_act, "save_as_solveli_preset_act",
                                       QStringLiteral("Writer Mode Preset"));
    presets.save_engineer = _new_action(&Notepad::save_as_engineer_preset_act, "save_as_engineer_preset_act",
                                        QStringLiteral("Techie Mode Preset"));
    _presets->set_commands(presets);
    // Appearance opens a dialog in Notepad rather than in an area object.
    connect(_new_action(&Notepad::appearance_act, "appearance_act", QStringLiteral("Appearance...")),
            &QAction::triggered, this, &Notepad::_show_appearance_dialog);

    // Help.
    connect(_new_action(&Notepad::debug_info_act, "debug_info_act", QStringLiteral("Debug Info")),
            &QAction::triggered, this, &Notepad::_show_debug_info);
    // The project page command has a tooltip and is connected to _open_project_page.
    QAction* releases = _new_action(&Notepad::releases_act, "releases_act", QStringLiteral("Kavrel on GitHub"));
    releases->setToolTip(QStringLiteral("Opens the Kavrel project page in your web browser.\n"
                                        "Kavrel never checks for updates on its own."));
    connect(releases, &QAction::triggered, this, &Notepad::_open_project_page);
    // About is the last action created, and _create_menus puts it last in Help.
    connect(_new_action(&Notepad::about_act, "about_act", QStringLiteral("About")), &QAction::triggered, this,
            &Notepad::show_about);
}

// Every action field read here must already be filled by _create_actions. Menus are added to the
// bar in order: File, Edit, Markdown, Format, View, Settings, Help.
void Notepad::_create_menus()
{
    QMenuBar* bar = menuBar();

    // File is kept in the file_menu field; the other menus are locals once they are filled.
    file_menu = bar->addMenu(QStringLiteral("&File"));
    file_menu->addActions({new_act, new_window_act, open_act});
    file_menu->addSeparator();
    file_menu->addActions({save_act, save_as_act});
    file_menu->addSeparator();
    file_menu->addActions({export_text_pdf_act, export_md_pdf_act});
    file_menu->addSeparator();
    file_menu->addActions({view_recovery_folder_act, empty_recovery_act});
    file_menu->addSeparator();
    file_menu->addAction(exit_act);

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->addActions({undo_act, redo_act});
    edit->addSeparator();
    edit->addActions({cut_act, copy_act, paste_act});
    edit->addSeparator();
    // Go To is listed with the find commands, although MarkdownEditing receives it.
    edit->addActions({find_act, find_next_act, replace_act, replace_all_act, goto_act});
    edit->addSeparator();
    edit->addAction(search_web_act);
    edit->addSeparator();
    edit->addActions({select_all_act, time_date_act});
    edit->addSeparator();
    edit->addActions({collapse_blank_lines_act, insert_blank_lines_act});
    edit->addSeparator();
    edit->addAction(normalize_unicode_act);

    QMenu* markdown = bar->addMenu(QStringLiteral("&Markdown"));
    markdown->addActions({markdown_preview_act, markdown_refresh_preview_act});
    markdown->addSeparator();
    // Heading is a submenu holding the six heading levels.
    QMenu* heading = markdown->addMenu(QStringLiteral("Heading"));
    heading->addActions({insert_h1_act, insert_h2_act, insert_h3_act, insert_h4_act, insert_h5_act, insert_h6_act});
    markdown->addSeparator();
    markdown->addActions({insert_ul_act, insert_ol_act, insert_checkbox_act});
    markdown->addSeparator();
    markdown->addActions({insert_emphasis_act, insert_strong_act, insert_strong_emphasis_act, insert_highlight_act,
                          insert_strikethrough_act});
    markdown->addSeparator();
    markdown->addActions({insert_quote_act, insert_code_block_act});
    markdown->addSeparator();
    markdown->addActions({insert_image_act, insert_hyperlink_act});
    markdown->addSeparator();
    markdown->addActions({insert_hr_act, insert_table_act});

    QMenu* format = bar->addMenu(QStringLiteral("F&ormat"));
    format->addActions({font_act, wrap_act});

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    // The checkable group entries are placed here by their fields. The exclusive group, not the
    // menu, keeps only one of them checked.
    QMenu* spacing = view->addMenu(QStringLiteral("Line Spacing"));
    spacing->addActions({line_spacing_condensed_act, line_spacing_single_act, line_spacing_one_half_act,
                         line_spacing_double_act, line_spacing_triple_act});
    QMenu* margins = view->addMenu(QStringLiteral("Margins"));
    margins->addActions({margin_5_act, margin_10_act, margin_15_act, margin_20_act, margin_25_act});
    margins->addSeparator();
    margins->addAction(margin_reset_act);
    view->addSeparator();
    // View's three on/off toggles.
    view->addActions({line_numbers_act, word_index_act, auto_hide_scrollbar_act});
    view->addSeparator();
    // The partial highlighting toggle sits alone between separators.
    view->addAction(unicode_substring_highlight_act);
    view->addSeparator();
    // Kept in a field because eventFilter pops this submenu up when the status bar is pressed.
    _status_bar_menu = view->addMenu(QStringLiteral("Status Bar"));
    _status_bar_menu->setObjectName(QStringLiteral("status_bar_menu"));
    // Reading Time sits among the count toggles, above the cursor-position toggles.
    _status_bar_menu->addActions({status_words_act, status_sentences_act, status_chars_act, reading_time_act});
    _status_bar_menu->addSeparator();
    _status_bar_menu->addActions({status_line_act, status_col_act});

    QMenu* settings_menu = bar->addMenu(QStringLiteral("&Settings"));
    settings_menu->addAction(reopen_last_act);
    settings_menu->addSeparator();
    settings_menu->addAction(appearance_act);
    // "Save Current Settings to" is a submenu holding the two save-preset commands.
    QMenu* save_presets = settings_menu->addMenu(QStringLiteral("Save Current Settings to"));
    save_presets->addActions({save_as_solveli_preset_act, save_as_engineer_preset_act});
    settings_menu->addSeparator();
    settings_menu->addAction(keyboards_act);
    settings_menu->addSeparator();
    // Auto-Save Interval lists the five exclusive entries from Disabled (value 0) to 30 minutes
    // (value 30).
    QMenu* autosave_interval = settings_menu->addMenu(QStringLiteral("Auto-Save Interval"));
    autosave_interval->addActions(
        {autosave_disabled_act, autosave_2min_act, autosave_5min_act, autosave_15min_act, autosave_30min_act});

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("help_menu"));
    // Help opens with the two mode commands.
    help->addActions({solveli_act, engineer_act});
    help->addSeparator();
    help->addAction(debug_info_act);
    help->addSeparator();
    help->addActions({releases_act, about_act});

    // A menu shows the tooltip of each command that carries one of its own (the others none).
    for (QMenu* menu : bar->findChildren<QMenu*>())
        menu->setToolTipsVisible(true);

    // Without this filter, eventFilter never sees presses on the status bar. It is installed after
    // _status_bar_menu exists.
    status->installEventFilter(this);
}

// Wires the areas' signals to the window and to each other. The area objects and editor must exist
// when this runs.
void Notepad::_connect_signals()
{
    // Every area's status messages and save requests.
    connect(_autosaver.get(), &Autosaver::status_message, this, &Notepad::_show_status);
    connect(_view.get(), &EditorView::status_message, this, &Notepad::_show_status);
    connect(_highlighter.get(), &WordHighlighter::status_message, this, &Notepad::_show_status);
    connect(_preferences.get(), &PreferencesStore::status_message, this, &Notepad::_show_status);
    connect(_markdown.get(), &MarkdownEditing::status_message, this, &Notepad::_show_status);
    connect(_markdown_preview.get(), &MarkdownPreview::status_message, this, &Notepad::_show_status);
    connect(_markdown_preview.get(), &MarkdownPreview::open_document_requested, this, &Notepad::_open_in_new_window);
    connect(_pdf_export.get(), &PdfExport::status_message, this, &Notepad::_show_status);
    connect(_presets.get(), &ModePresets::status_message, this, &Notepad::_show_status);
    // One lambda serves every immediate save request. The deferred requests go to
    // PreferencesStore::_schedule_preferences_save, and its save_due signal leads to the same
    // lambda.
    const auto save = [this] { _save_preferences(); };
    connect(_autosaver.get(), &Autosaver::preferences_changed, this, save);
    connect(_view.get(), &EditorView::preferences_changed, this, save);
    connect(_counters.get(), &StatusCounters::preferences_changed, this, save);
    connect(_highlighter.get(), &WordHighlighter::preferences_changed, this, save);
    connect(_word_index.get(), &WordIndexSettings::preferences_changed, this, save);
    connect(_keyboard.get(), &KeyboardSwitcher::preferences_changed, this, save);
    connect(_markdown_preview.get(), &MarkdownPreview::preferences_changed, this, save);
    // Both the preview's and the view's deferred changes share one store schedule instead of
    // saving at once.
    connect(_markdown_preview.get(), &MarkdownPreview::preferences_changed_deferred, _preferences.get(),
            &PreferencesStore::_schedule_preferences_save);
    connect(_view.get(), &EditorView::preferences_changed_deferred, _preferences.get(),
            &PreferencesStore::_schedule_preferences_save);
    connect(_preferences.get(), &PreferencesStore::save_due, this, save);

    // Autosave's reports that concern the window.
    connect(_autosaver.get(), &Autosaver::title_changed, this, &Notepad::_update_title);
    // Autosave's request opens Save As the same way the menu command does.
    connect(_autosaver.get(), &Autosaver::save_as_requested, this, [this] { save_file_as(); });
    connect(_recovery_offer.get(), &RecoveryOffer::status_message, this, &Notepad::_show_status);

    // Changes another program made to the open file.
    connect(_disk_watch.get(), &DiskWatch::status_message, this, &Notepad::_show_status);
    connect(_disk_watch.get(), &DiskWatch::title_changed, this, &Notepad::_update_title);
    // DiskWatch asks and Notepad acts: reload and save requests come back to the window.
    connect(_disk_watch.get(), &DiskWatch::reload_requested, this, &Notepad::_reload_from_disk);
    connect(_disk_watch.get(), &DiskWatch::save_requested, this, [this] { save_file(); });
    // Both an external change found by the autosaver and the end of its background write make
    // DiskWatch check again soon.
    connect(_autosaver.get(), &Autosaver::external_change_found, _disk_watch.get(), &DiskWatch::check_soon);
    connect(_autosaver.get(), &Autosaver::background_write_ended, _disk_watch.get(), &DiskWatch::check_soon);
    // Nothing is decided while a write or a reload of this window's own is under way.
    _disk_watch->set_busy_check([this] { return _autosaver->in_progress() || _background_reload != nullptr; });
    connect(_recovery_offer.get(), &RecoveryOffer::open_here_requested, this, &Notepad::_open_recovered_copy);

    // A click on the word counter toggles the word index overlay.
    connect(_counters.get(), &StatusCounters::word_counter_clicked, _word_index.get(),
            &WordIndexSettings::_toggle_word_index_from_status_label);

    // The editor's gestures that belong to other areas.
    connect(editor, &CodeEditor::font_size_step_requested, _view.get(), &EditorView::_change_font_size);
    // Font-size steps and zoom steps go to two different EditorView slots.
    connect(editor, &CodeEditor::zoom_steps_requested, _view.get(), &EditorView::_apply_font_size_delta);
    // Navigation keys and focus loss both reach WordHighlighter. Only navigation keeps highlights
    // while a selection exists.
    connect(editor, &CodeEditor::navigation_key_handled, _highlighter.get(),
            &WordHighlighter::_clear_word_highlight_on_navigation);
    connect(editor, &CodeEditor::focus_lost, _highlighter.get(), &WordHighlighter::_clear_word_highlight_on_blur);
    // The editor's two search requests go to FindReplace.
    connect(editor, &CodeEditor::web_search_requested, _find.get(), &FindReplace::launch_web_search);
    connect(editor, &CodeEditor::sorkuvai_search_requested, _find.get(), &FindReplace::launch_sorkuvai_search);

    // The title is refreshed whenever the document's modified flag flips, including an undo back
    // to the unmodified state.
    connect(editor->document(), &QTextDocument::modificationChanged, this, &Notepad::_update_title);
}

// Binds extra key sequences to the editor that are not attached to menu actions.
void Notepad::_install_shortcuts()
{
    // One row per command: its key sequences, what it does, and the list that keeps its QShortcut
    // objects.
    struct Binding {
        QList<QKeySequence> sequences;
        std::function<void()> handler;
        QList<QShortcut*>* kept;
    };
    // Zoom in and zoom out step the font size by +1 and -1. Plain paste calls the editor's
    // paste_plain_text.
    const Binding table[] = {
        {{QKeySequence(QKeySequence::ZoomIn), QKeySequence(QStringLiteral("Ctrl++")),
          QKeySequence(QStringLiteral("Ctrl+="))},
         [this] { _view->_change_font_size(1); },
         &_font_shortcuts},
        {{QKeySequence(QKeySequence::ZoomOut), QKeySequence(QStringLiteral("Ctrl+-")),
          QKeySequence(QStringLiteral("Ctrl+_"))},
         [this] { _view->_change_font_size(-1); },
         &_font_shortcuts},
        {{QKeySequence(QStringLiteral("Shift+Ctrl+V")), QKeySequence(QStringLiteral("Shift+Insert"))},
         [this] { editor->paste_plain_text(); },
         &_plain_paste_shortcuts},
    };
    // The platform's standard zoom keys may coincide with the explicit ones: each distinct
    // sequence is bound once, or Qt would see an ambiguous shortcut and run neither.
    QList<QKeySequence> bound;
    for (const Binding& b : table) {
        for (const QKeySequence& seq : b.sequences) {
            // A standard key with no binding on this platform gives an empty sequence and is
            // skipped. A sequence bound earlier is skipped too; for example, if ZoomIn is already
            // Ctrl++, only Ctrl+= is added from that row.
            if (seq.isEmpty() || bound.contains(seq))
                continue;
            bound.append(seq);
            // The shortcut is a child of the editor, so it is deleted with the editor.
            auto* shortcut = new QShortcut(seq, editor);
            // WidgetWithChildrenShortcut fires only while focus is in the editor or one of its
            // children.
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, b.handler);
            // A shortcut skipped as a duplicate is not recorded; each sequence appears in the list
            // of the first row that claimed it.
            b.kept->append(shortcut);
        }
    }
}

// Shows each PDF export command according to export_visibility for the current path.
void Notepad::_update_export_menu_visibility()
{
    const ExportVisibility visible = export_visibility(_document->current_path);
    // The null checks let this run before _create_actions has created the export commands.
    if (export_text_pdf_act)
        export_text_pdf_act->setVisible(visible.text);
    if (export_md_pdf_act)
        export_md_pdf_act->setVisible(visible.markdown);
}

bool Notepad::eventFilter(QObject* watched, QEvent* event)
{
    // A press on the status bar's free area opens the Status Bar submenu; labels that handle
    // their own clicks (the word counter) never pass the press on to the bar.
    if (watched == status && event->type() == QEvent::MouseButtonPress && _status_bar_menu
        && !_status_bar_menu->isEmpty()) {
        // The cast holds because the event type was checked to be a mouse button press.
        const auto* press = static_cast<QMouseEvent*>(event);
        // The submenu opens at the press's screen position. Returning true keeps the press from
        // reaching the status bar.
        _status_bar_menu->popup(press->globalPosition().toPoint());
        return true;
    }
    // Every other event, and any press when the submenu is missing or empty, goes to QMainWindow's
    // filter.
    return QMainWindow::eventFilter(watched, event);
}

} // namespace kavrel
