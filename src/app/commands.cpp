// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: the command table, the menu bar, the extra shortcuts and the signal wiring.
#include "app/notepad.h"

#include "app/export_visibility.h"
#include "editor/clickable_label.h"
#include "editor/code_editor.h"
#include "platform/platform_integration.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>

#include <tuple>

namespace kavrel {
namespace {

// One entry of a one-of-five group: the command's field and the value it stands for.
template <typename T>
struct GroupEntry {
    QAction* Notepad::*field;
    const char* label;
    T value;
};

const GroupEntry<const char*> kLineSpacingEntries[] = {
    {&Notepad::line_spacing_condensed_act, "Condensed", "condensed"},
    {&Notepad::line_spacing_single_act, "Single Line", "single_line"},
    {&Notepad::line_spacing_one_half_act, "1.5 Lines", "one_half_lines"},
    {&Notepad::line_spacing_double_act, "Double", "double"},
    {&Notepad::line_spacing_triple_act, "Triple", "triple"},
};

const GroupEntry<int> kMarginEntries[] = {
    {&Notepad::margin_5_act, "5%", 5},   {&Notepad::margin_10_act, "10%", 10}, {&Notepad::margin_15_act, "15%", 15},
    {&Notepad::margin_20_act, "20%", 20}, {&Notepad::margin_25_act, "25%", 25},
};

const GroupEntry<int> kAutosaveIntervalEntries[] = {
    {&Notepad::autosave_disabled_act, "Disabled", 0},         {&Notepad::autosave_2min_act, "Every 2 minutes", 2},
    {&Notepad::autosave_5min_act, "Every 5 minutes", 5},      {&Notepad::autosave_15min_act, "Every 15 minutes", 15},
    {&Notepad::autosave_30min_act, "Every 30 minutes", 30},
};

} // namespace

QAction* Notepad::_new_action(QAction* Notepad::*field, const QString& name, const QString& label,
                              const QKeySequence& shortcut)
{
    auto* action = new QAction(label, this);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    this->*field = action;
    return action;
}

QAction* Notepad::_new_action(QAction* Notepad::*field, const QString& name, const QString& label)
{
    return _new_action(field, name, label, QKeySequence());
}

QAction* Notepad::_new_toggle(QAction* Notepad::*field, const QString& name, const QString& label, bool checked)
{
    return _new_toggle(field, name, label, checked, QKeySequence());
}

QAction* Notepad::_new_toggle(QAction* Notepad::*field, const QString& name, const QString& label, bool checked,
                              const QKeySequence& shortcut)
{
    QAction* action = _new_action(field, name, label, shortcut);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

void Notepad::_create_actions()
{
    AppShellPlatform& platform = app_shell_platform();

    // File.
    connect(_new_action(&Notepad::new_act, QStringLiteral("new_act"), QStringLiteral("New"), QKeySequence::New),
            &QAction::triggered, this, [this] { new_file(); });
    connect(_new_action(&Notepad::new_window_act, QStringLiteral("new_window_act"), QStringLiteral("New Window"),
                        platform.new_window_shortcut()),
            &QAction::triggered, this, [this] { new_window(); });
    connect(_new_action(&Notepad::open_act, QStringLiteral("open_act"), QStringLiteral("Open…"), QKeySequence::Open),
            &QAction::triggered, this, [this] { open_file(); });
    connect(_new_action(&Notepad::save_act, QStringLiteral("save_act"), QStringLiteral("&Save"), QKeySequence::Save),
            &QAction::triggered, this, [this] { save_file(); });
    connect(_new_action(&Notepad::save_as_act, QStringLiteral("save_as_act"), QStringLiteral("Save &As…"),
                        QKeySequence(QStringLiteral("Ctrl+Shift+S"))),
            &QAction::triggered, this, [this] { save_file_as(); });
    connect(_new_action(&Notepad::exit_act, QStringLiteral("exit_act"), QStringLiteral("E&xit"), platform.quit_shortcut()),
            &QAction::triggered, this, [this] { close(); });
    QAction* view_recovery = _new_action(&Notepad::view_recovery_folder_act, QStringLiteral("view_recovery_folder_act"),
                                         QStringLiteral("View Recovery Folder"));
    view_recovery->setToolTip(
        QStringLiteral("Open the Kavrel recovery folder in Finder (macOS) or Explorer (Windows)."));
    connect(view_recovery, &QAction::triggered, this, [this] { _view_recovery_folder(); });
    QAction* empty_recovery = _new_action(&Notepad::empty_recovery_act, QStringLiteral("empty_recovery_act"),
                                          QStringLiteral("Empty Recovery Folder"));
    empty_recovery->setToolTip(
        QStringLiteral("Delete all recovery-*.txt and recovery-*.md files from the Kavrel recovery folder."));
    connect(empty_recovery, &QAction::triggered, this, [this] { _empty_recovery_folder(); });

    // Edit: the editor's own operations.
    connect(_new_action(&Notepad::undo_act, QStringLiteral("undo_act"), QStringLiteral("Undo"), QKeySequence::Undo),
            &QAction::triggered, editor, &CodeEditor::undo);
    connect(_new_action(&Notepad::redo_act, QStringLiteral("redo_act"), QStringLiteral("Redo"), QKeySequence::Redo),
            &QAction::triggered, editor, &CodeEditor::redo);
    connect(_new_action(&Notepad::cut_act, QStringLiteral("cut_act"), QStringLiteral("Cut"), QKeySequence::Cut),
            &QAction::triggered, editor, &CodeEditor::cut);
    connect(_new_action(&Notepad::copy_act, QStringLiteral("copy_act"), QStringLiteral("Copy"), QKeySequence::Copy),
            &QAction::triggered, editor, &CodeEditor::copy);
    connect(_new_action(&Notepad::paste_act, QStringLiteral("paste_act"), QStringLiteral("Paste"), QKeySequence::Paste),
            &QAction::triggered, editor, &CodeEditor::paste);
    connect(_new_action(&Notepad::select_all_act, QStringLiteral("select_all_act"), QStringLiteral("Select All"),
                        QKeySequence::SelectAll),
            &QAction::triggered, editor, &CodeEditor::selectAll);

    // Format.
    connect(_new_action(&Notepad::font_act, QStringLiteral("font_act"), QStringLiteral("Font…")), &QAction::triggered,
            this, [this] { change_font(); });
    connect(_new_toggle(&Notepad::wrap_act, QStringLiteral("wrap_act"), QStringLiteral("Word Wrap"), true),
            &QAction::toggled, this, [this](bool on) { _toggle_wrap(on); });

    // View: the two one-of-five groups call their handler when chosen; the handler keeps
    // exactly one mark, so choosing the checked entry again leaves it checked.
    for (const auto& e : kLineSpacingEntries) {
        const QString preset = QLatin1String(e.value);
        connect(_new_toggle(e.field, QStringLiteral("line_spacing_%1_act")
                                         .arg(preset == QLatin1String("single_line")      ? QStringLiteral("single")
                                              : preset == QLatin1String("one_half_lines") ? QStringLiteral("one_half")
                                                                                          : preset),
                            QLatin1String(e.label), false),
                &QAction::triggered, this, [this, preset] { _set_line_spacing_preset(preset); });
    }
    for (const auto& e : kMarginEntries) {
        const int percent = e.value;
        connect(_new_toggle(e.field, QStringLiteral("margin_%1_act").arg(percent), QLatin1String(e.label), false),
                &QAction::triggered, this, [this, percent] { _set_text_margin_percent(percent); });
    }
    connect(_new_action(&Notepad::margin_reset_act, QStringLiteral("margin_reset_act"), QStringLiteral("Reset Margin")),
            &QAction::triggered, this, [this] { _set_text_margin_percent(0); });
    connect(_new_toggle(&Notepad::line_numbers_act, QStringLiteral("line_numbers_act"),
                        QStringLiteral("Gutter Line Numbers"), true, QKeySequence(QStringLiteral("Ctrl+Shift+L"))),
            &QAction::toggled, this, [this](bool on) { _toggle_line_numbers(on); });
    connect(_new_toggle(&Notepad::word_index_act, QStringLiteral("word_index_act"), QStringLiteral("Word Index Overlay"),
                        false, QKeySequence(QStringLiteral("Ctrl+Shift+W"))),
            &QAction::toggled, this, [this](bool on) { _toggle_word_index(on); });
    connect(_new_toggle(&Notepad::auto_hide_scrollbar_act, QStringLiteral("auto_hide_scrollbar_act"),
                        QStringLiteral("Auto-Hide Scrollbar"), false),
            &QAction::toggled, this, [this](bool on) { _toggle_auto_hide_scrollbar(on); });
    connect(_new_toggle(&Notepad::unicode_substring_highlight_act, QStringLiteral("unicode_substring_highlight_act"),
                        QStringLiteral("Partial Word Highlighting"), false),
            &QAction::toggled, this, [this](bool on) { _toggle_unicode_substring_highlight(on); });

    // View › Status Bar: each check mark shows or hides its counter.
    const std::tuple<QAction* Notepad::*, const char*, const char*, const char*> status_items[] = {
        {&Notepad::status_words_act, "status_words_act", "Word Count", "words"},
        {&Notepad::status_sentences_act, "status_sentences_act", "Sentence Count", "sentences"},
        {&Notepad::status_chars_act, "status_chars_act", "Character Count", "chars"},
        {&Notepad::status_line_act, "status_line_act", "Cursor Line", "line"},
        {&Notepad::status_col_act, "status_col_act", "Cursor Column", "col"},
    };
    for (const auto& [field, name, label, item_name] : status_items) {
        const QString item = QLatin1String(item_name);
        connect(_new_toggle(field, QLatin1String(name), QLatin1String(label), true), &QAction::toggled, this,
                [this, item](bool on) { _toggle_status_item(item, on); });
    }
    connect(_new_action(&Notepad::reading_time_act, QStringLiteral("reading_time_act"), QStringLiteral("Reading Time...")),
            &QAction::triggered, this, [this] { _show_reading_time_dialog(); });

    // Settings.
    QAction* reopen = _new_toggle(&Notepad::reopen_last_act, QStringLiteral("reopen_last_act"),
                                  QStringLiteral("Continue where you left off"), true);
    reopen->setToolTip(QStringLiteral("Reopens the last file you had open when Kavrel starts.\n"
                                      "Uncheck to always start with a new empty file."));
    connect(reopen, &QAction::toggled, this, [this](bool on) { _on_reopen_last_toggled(on); });
    // Settings › Auto-Save Interval: one of five, called when chosen; the handler keeps exactly
    // one mark, so choosing the checked entry keeps it checked and restarts the interval.
    for (const auto& e : kAutosaveIntervalEntries) {
        const int minutes = e.value;
        const QString name =
            minutes == 0 ? QStringLiteral("autosave_disabled_act") : QStringLiteral("autosave_%1min_act").arg(minutes);
        connect(_new_toggle(e.field, name, QLatin1String(e.label), false), &QAction::triggered, this,
                [this, minutes] { _set_autosave_interval(minutes); });
    }
}

void Notepad::_create_menus()
{
    QMenuBar* bar = menuBar();

    file_menu = bar->addMenu(QStringLiteral("&File"));
    file_menu->addActions({new_act, new_window_act, open_act});
    file_menu->addSeparator();
    file_menu->addActions({save_act, save_as_act});
    file_menu->addSeparator();
    file_menu->addActions({view_recovery_folder_act, empty_recovery_act});
    file_menu->addSeparator();
    file_menu->addAction(exit_act);

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->addActions({undo_act, redo_act});
    edit->addSeparator();
    edit->addActions({cut_act, copy_act, paste_act});
    edit->addSeparator();
    edit->addAction(select_all_act);

    QMenu* format = bar->addMenu(QStringLiteral("F&ormat"));
    format->addActions({font_act, wrap_act});

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    QMenu* spacing = view->addMenu(QStringLiteral("Line Spacing"));
    for (const auto& e : kLineSpacingEntries)
        spacing->addAction(this->*e.field);
    QMenu* margins = view->addMenu(QStringLiteral("Margins"));
    for (const auto& e : kMarginEntries)
        margins->addAction(this->*e.field);
    margins->addSeparator();
    margins->addAction(margin_reset_act);
    view->addSeparator();
    view->addActions({line_numbers_act, word_index_act, auto_hide_scrollbar_act});
    view->addSeparator();
    view->addAction(unicode_substring_highlight_act);
    view->addSeparator();
    _status_bar_menu = view->addMenu(QStringLiteral("Status Bar"));
    _status_bar_menu->addActions({status_words_act, status_sentences_act, status_chars_act, reading_time_act});
    _status_bar_menu->addSeparator();
    _status_bar_menu->addActions({status_line_act, status_col_act});

    QMenu* settings_menu = bar->addMenu(QStringLiteral("&Settings"));
    settings_menu->addAction(reopen_last_act);
    settings_menu->addSeparator();
    QMenu* autosave_interval = settings_menu->addMenu(QStringLiteral("Auto-Save Interval"));
    for (const auto& e : kAutosaveIntervalEntries)
        autosave_interval->addAction(this->*e.field);

    status->installEventFilter(this);
}

void Notepad::_connect_signals()
{
    // The background writers' reports, the autosave timer and the watchdog, started here.
    _connect_autosave_signals();
    // The system's switch between light and dark, where this Qt reports it.
    _connect_theme_signals();
    connect(editor, &QPlainTextEdit::textChanged, this, [this] { _on_text_changed(); });
    connect(editor, &QPlainTextEdit::selectionChanged, this, [this] { _schedule_word_highlight_update(); });
    connect(editor, &QPlainTextEdit::selectionChanged, this, [this] { _on_selection_changed_counts(); });
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this, [this] { _update_cursor_position_status(); });
    connect(count_label, &ClickableLabel::clicked, this, [this] { _toggle_word_index_from_status_label(); });
    connect(editor->document(), &QTextDocument::modificationChanged, this, [this] { _update_title(); });
}

void Notepad::_install_shortcuts()
{
    struct Binding {
        QList<QKeySequence> sequences;
        std::function<void()> handler;
        QList<QShortcut*>* kept;
    };
    const Binding table[] = {
        {{QKeySequence(QKeySequence::ZoomIn), QKeySequence(QStringLiteral("Ctrl++")), QKeySequence(QStringLiteral("Ctrl+="))},
         [this] { _change_font_size(1); },
         &_font_shortcuts},
        {{QKeySequence(QKeySequence::ZoomOut), QKeySequence(QStringLiteral("Ctrl+-")), QKeySequence(QStringLiteral("Ctrl+_"))},
         [this] { _change_font_size(-1); },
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
            if (seq.isEmpty() || bound.contains(seq))
                continue;
            bound.append(seq);
            auto* shortcut = new QShortcut(seq, editor);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, b.handler);
            b.kept->append(shortcut);
        }
    }
}

void Notepad::_update_export_menu_visibility()
{
    const ExportVisibility visible = export_visibility(current_path);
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
        const auto* press = static_cast<QMouseEvent*>(event);
        _status_bar_menu->popup(press->globalPosition().toPoint());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace kavrel
