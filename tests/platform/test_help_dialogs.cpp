// SPDX-License-Identifier: GPL-3.0-or-later
// The Help menu: the Debug Info dialog (rows, caution, format, problems, the configuration
// reset) and the About box, as widgets and in the window.
#include "help/about_dialog.h"
#include "help/about_info.h"
#include "help/debug_info_dialog.h"
#include "help/linux_desktop_section.h"
#include "app/startup.h"
#include "settings/preferences_store.h"
#include "settings/settings_manager.h"
#include "support/json_files.h"
#include "support/test_files.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// A settings store of its own in a temporary home, and the dialog over it.
struct DialogFixture {
    // Temporary folder that serves both as the per-user home, unless the constructor is given
    // another one, and as the parent of the "program" folder; it is removed when the fixture goes.
    QTemporaryDir home;
    ScriptedPrompts prompts;
    RecordingDesktop desktop;
    std::unique_ptr<PreferencesStore> store;

    // An empty home_dir makes the temporary folder itself the per-user home; a non-empty one
    // replaces it, which lets a test point the per-user place somewhere that cannot be written.
    // The first place is always the "program" folder inside the temporary folder, and the host is
    // given as HostOs::Other.
    explicit DialogFixture(const QString& home_dir = QString())
    {
        // Creates the "program" folder before the store is built, so the store's first place is an
        // existing directory.
        QDir(home.path()).mkpath(QStringLiteral("program"));
        store = std::make_unique<PreferencesStore>(
            SettingsPlaces{home.filePath(QStringLiteral("program")),
                           home_dir.isEmpty() ? home.path() : home_dir, HostOs::Other});
    }

    // Fills a DebugInfoContent with a fixed report and format line, but takes both paths from this
    // fixture's store, so the dialog's rows point at files the test can create, read or block.
    DebugInfoContent content() const
    {
        DebugInfoContent c;
        c.report = QStringLiteral("Kavrel Version      : 2026.087");
        c.settings_path = store->manager().path();
        c.log_path = store->manager().log_path();
        c.format_description = QStringLiteral("UTF-8, no BOM, LF");
        return c;
    }
};

// Looks up a descendant of the dialog by object name; returns null when none of type W has that
// name, so callers check or compare the result.
template <typename W> W* child(QWidget& dialog, const char* name)
{
    return dialog.findChild<W*>(QLatin1String(name));
}

} // namespace

class TestHelpDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only the settings file is written, so the settings row must read "exists" in green and the
    // log row "not yet created" in grey.
    void debug_info_rows_show_paths_and_whether_they_exist()
    {
        DialogFixture f;
        DebugInfoContent c = f.content();
        write_bytes(c.settings_path, "{}");
        DebugInfoDialog dialog(c, *f.store, f.prompts, f.desktop);

        QCOMPARE(dialog.windowTitle(), QStringLiteral("Debug Info"));
        QVERIFY(dialog.isModal() && dialog.testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(dialog.minimumWidth() >= 600 && dialog.minimumHeight() >= 460);
        QCOMPARE(dialog.report_box()->toPlainText(), c.report);
        QVERIFY(dialog.report_box()->isReadOnly());
        QCOMPARE(dialog.report_box()->font().family(), QStringLiteral("Consolas"));
        QCOMPARE(dialog.report_box()->font().pointSize(), 9);

        // Expected widgets for each path row; their object names are the row name plus "_label",
        // "_path", "_copy", "_open" and "_exists".
        const struct {
            const char* name;
            QString label;
            QString path;
            QString state;
            QString style;
        } rows[] = {
            {"settings", QStringLiteral("Settings JSON:"), c.settings_path, QStringLiteral("exists"),
             QStringLiteral("color: green;")},
            {"log", QStringLiteral("Autosave Log:"), c.log_path, QStringLiteral("not yet created"),
             QStringLiteral("color: grey;")},
        };
        for (const auto& row : rows) {
            const QString name = QLatin1String(row.name);
            auto* label = dialog.findChild<QLabel*>(name + QStringLiteral("_label"));
            auto* field = dialog.findChild<QLineEdit*>(name + QStringLiteral("_path"));
            auto* copy = dialog.findChild<QToolButton*>(name + QStringLiteral("_copy"));
            auto* open = dialog.findChild<QToolButton*>(name + QStringLiteral("_open"));
            auto* state = dialog.findChild<QLabel*>(name + QStringLiteral("_exists"));
            QVERIFY(label && field && copy && open && state);
            QCOMPARE(label->text(), row.label);
            QCOMPARE(label->width(), 130);
            QCOMPARE(field->text(), row.path);
            QVERIFY(field->isReadOnly());
            // Cursor at position 0 keeps the start of a long path in view instead of its end.
            QCOMPARE(field->cursorPosition(), 0);
            QCOMPARE(state->text(), row.state);
            QCOMPARE(state->styleSheet(), row.style);
            QCOMPARE(copy->toolTip(), QStringLiteral("Copy path"));
            QCOMPARE(open->toolTip(), QStringLiteral("Open in default application"));
            QCOMPARE(copy->size(), QSize(28, 24));

            // Clearing the clipboard first means a matching text afterwards can only have come
            // from the copy button.
            QApplication::clipboard()->clear();
            copy->click();
            QCOMPARE(QApplication::clipboard()->text(), row.path);
            open->click();
            // The open button hands a file URL to the recording desktop rather than starting an
            // application, so the last recorded URL is what was opened.
            QCOMPARE(f.desktop.urls.last(), QUrl::fromLocalFile(row.path));
        }
        // The reset button sits on the settings row just before its existence label.
        auto* settings_layout = qobject_cast<QHBoxLayout*>(child<QWidget>(dialog, "settings_row")->layout());
        // Position of the existence label in the settings row's horizontal layout; the item just
        // before it must be the reset button.
        const int state_at = settings_layout->indexOf(child<QLabel>(dialog, "settings_exists"));
        QCOMPARE(settings_layout->itemAt(state_at - 1)->widget(), dialog.reset_button());
        QCOMPARE(dialog.reset_button()->toolTip(), QStringLiteral("Reset configuration"));
        QCOMPARE(dialog.reset_button()->size(), QSize(28, 24));
        // Nothing here asks the user, and the scripted prompts must report an empty verdict at the
        // end.
        QCOMPARE(f.prompts.verdict(), QString());
    }

    // The caution colour follows dark_caution: #f0b860 when it is set, #8B4513 when it is not;
    // with no problems listed the dialog has no problems label at all.
    void caution_format_and_problems()
    {
        DialogFixture f;
        DebugInfoContent c = f.content();
        c.dark_caution = true;
        {
            DebugInfoDialog plain(c, *f.store, f.prompts, f.desktop);
            QCOMPARE(plain.caution_label()->text(),
                     QStringLiteral("\u26A0  Caution: modifying or deleting these files may cause data loss or "
                                    "reset your preferences."));
            QVERIFY(plain.caution_label()->styleSheet().startsWith(QStringLiteral("color: #f0b860;")));
            QCOMPARE(plain.format_label()->text(), QStringLiteral("Document format: UTF-8, no BOM, LF"));
            QCOMPARE(plain.format_label()->styleSheet(), QString());
            QVERIFY(!plain.problems_label());
        }
        c.dark_caution = false;
        // Pending conversions turn the format label orange and add a second line: "Saving will
        // convert: " followed by the conversions joined with "; ".
        c.pending_conversions = {QStringLiteral("UTF-16 LE → UTF-8"), QStringLiteral("CRLF → LF")};
        c.problems = {QStringLiteral("Write to /x failed (denied); settings relocated to /y."),
                      QStringLiteral("Last settings write failed: disk full")};
        DebugInfoDialog dialog(c, *f.store, f.prompts, f.desktop);
        QVERIFY(dialog.caution_label()->styleSheet().startsWith(QStringLiteral("color: #8B4513;")));
        QCOMPARE(dialog.format_label()->text(), QStringLiteral("Document format: UTF-8, no BOM, LF\n"
                                                               "Saving will convert: UTF-16 LE → UTF-8; CRLF → LF"));
        QCOMPARE(dialog.format_label()->styleSheet(), QStringLiteral("color: #b06000; margin-top: 4px;"));
        QVERIFY(dialog.problems_label());
        // Each problem gets its own line, in the given order, in one red label.
        QCOMPARE(dialog.problems_label()->text(), c.problems.join(QLatin1Char('\n')));
        QCOMPARE(dialog.problems_label()->styleSheet(), QStringLiteral("color: #d93025; margin-top: 4px;"));

        // An extra section goes after the problems and before Close, on screen and for Tab.
        auto* section = new QWidget;
        auto* section_button = new QPushButton(QStringLiteral("Section button"), section);
        (new QVBoxLayout(section))->addWidget(section_button);
        dialog.add_section(section);
        // The dialog's vertical layout must read problems label, then the added section, then the
        // button box.
        auto* layout = qobject_cast<QVBoxLayout*>(dialog.layout());
        const int at = layout->indexOf(section);
        QCOMPARE(layout->itemAt(at - 1)->widget(), dialog.problems_label());
        auto* buttons = qobject_cast<QDialogButtonBox*>(layout->itemAt(at + 1)->widget());
        QVERIFY(buttons);
        QCOMPARE(section->parentWidget(), &dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // With focus starting on the report box, the eighth and ninth Tab presses must land on the
        // section's button and then on Close, so the section sits in the focus chain just before
        // the button box.
        QWidget* focus = dialog.report_box();
        focus->setFocus();
        QList<QWidget*> tab_stops;
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(focus, Qt::Key_Tab);
            focus = QApplication::focusWidget();
            tab_stops << focus;
        }
        QCOMPARE(tab_stops.at(7), section_button);
        QCOMPARE(tab_stops.at(8), buttons->button(QDialogButtonBox::Close));
    }

    // Uses the whole window: the reset must empty the settings file and today's log, leave older
    // logs untouched, and keep anything later from being saved.
    void reset_empties_settings_and_todays_log_and_stops_saving()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        PreferencesStore& store = NotepadProbe(w).preferences();
        const QString today = store.manager().log_path();
        // An older log in the same folder as today's; the reset must leave it as it is.
        const QString older = QFileInfo(today).dir().filePath(QStringLiteral("kavrel_autosave_2020-01-01.log"));
        write_bytes(today, "[today] line\n");
        write_bytes(older, "[old] line\n");
        // Saving first makes the settings file hold more than "{}", so an emptied file afterwards
        // proves the reset wrote it.
        QVERIFY(NotepadProbe(w)._save_preferences());
        QVERIFY(read_bytes(f.settings_path()).size() > 2);

        // The Debug Info action opens the dialog as a child of the window, where findChild can
        // reach it.
        w.debug_info_act->trigger();
        auto* dialog = w.findChild<DebugInfoDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(child<QLabel>(*dialog, "settings_exists")->text(), QStringLiteral("exists"));
        QCOMPARE(child<QLineEdit>(*dialog, "log_path")->text(), today);
        // The answer is scripted before the click because the confirmation is asked while the
        // click is being handled.
        f.prompts->answer_button(StandardButton::Yes);
        dialog->reset_button()->click();

        const auto& asked = f.prompts->records().first();
        QCOMPARE(asked.title, QStringLiteral("Reset Configuration"));
        QCOMPARE(asked.buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("Cancel")}));
        // Cancel is the default button, so pressing Enter in the confirmation erases nothing.
        QCOMPARE(asked.default_button, QStringLiteral("Cancel"));
        QVERIFY(asked.text.startsWith(QStringLiteral("This will permanently erase your current configuration and "
                                                     "restore all settings to their factory defaults.\n\n")));
        QVERIFY(asked.text.endsWith(QStringLiteral("\n\nAre you sure you want to proceed?")));
        QCOMPARE(f.prompts->records().size(), 1);
        // After Yes: the settings file holds an empty JSON object, today's log is empty, and the
        // older log keeps its line.
        QVERIFY(read_json(f.settings_path()) == SettingsDict::object());
        QCOMPARE(read_bytes(today), QByteArray());
        QCOMPARE(read_bytes(older), QByteArray("[old] line\n"));
        QCOMPARE(w.statusBar()->currentMessage(),
                 QStringLiteral("Configuration reset to defaults. Restart Kavrel to apply."));
        // The store is marked reset_pending and its cache is an empty object as well, so the
        // window no longer holds the old settings.
        QVERIFY(store.reset_pending());
        QVERIFY(store.cache() == SettingsDict::object());

        // Changes after the reset and closing the window write nothing.
        w.wrap_act->trigger();
        dialog->close();
        QVERIFY(w.close());
        QCOMPARE(read_bytes(f.settings_path()), QByteArray("{}"));
        QCOMPARE(f.prompts->verdict(), QString());
    }

    // With Cancel answered, the settings bytes, today's log, reset_pending and the status bar must
    // all stay as they were.
    void reset_cancelled_changes_nothing()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        QVERIFY(NotepadProbe(w)._save_preferences());
        // Exact bytes of the saved settings, compared after the cancelled reset.
        const QByteArray settings = read_bytes(f.settings_path());
        const QString today = NotepadProbe(w).preferences().manager().log_path();
        write_bytes(today, "kept\n");

        w.debug_info_act->trigger();
        auto* dialog = w.findChild<DebugInfoDialog*>();
        QVERIFY(dialog);
        f.prompts->answer_button(StandardButton::Cancel);
        dialog->reset_button()->click();
        QCOMPARE(read_bytes(f.settings_path()), settings);
        QCOMPARE(read_bytes(today), QByteArray("kept\n"));
        QVERIFY(!NotepadProbe(w).preferences().reset_pending());
        QCOMPARE(w.statusBar()->currentMessage(), QString());
        QCOMPARE(f.prompts->verdict(), QString());
    }

    // Two stores: one where no settings write can succeed, and one where the settings can be reset
    // but today's log cannot be emptied.
    void failed_reset_and_failed_log_clear_are_reported()
    {
        // Beside the program the settings file is a folder and the per-user folder's path runs
        // through a file: no write can succeed.
        QTemporaryDir blocked_home;
        // A regular file given as the per-user home, so any path under it runs through a file and
        // cannot be created.
        const QString homefile = blocked_home.filePath(QStringLiteral("homefile"));
        write_bytes(homefile, "x");
        DialogFixture f(homefile);
        // A folder at the settings path beside the program makes writing the settings file there
        // fail as well.
        QVERIFY(QDir().mkpath(f.store->manager().path()));
        {
            DebugInfoDialog dialog(f.content(), *f.store, f.prompts, f.desktop);
            QSignalSpy status(&dialog, &DebugInfoDialog::status_message);
            f.prompts.answer_button(StandardButton::Yes);
            // Calls the reset handler directly, without a visible dialog or a button click.
            dialog._confirm_reset();
            const auto& box = f.prompts.last();
            // The failure is shown as a critical box whose text names the per-user path under
            // "homefile"; reset_pending stays false and no status message is emitted.
            QCOMPARE(box.kind, QStringLiteral("critical"));
            QCOMPARE(box.title, QStringLiteral("Reset Failed"));
            QVERIFY2(box.text.startsWith(QStringLiteral("Could not reset the configuration file:\n\n"))
                         && box.text.contains(QStringLiteral("homefile")),
                     qPrintable(box.text));
            QVERIFY(!f.store->reset_pending());
            QCOMPARE(status.count(), 0);
        }

        // The settings are reset, but today's log cannot be emptied (a folder stands there).
        DialogFixture g;
        // A folder where today's log would be, so emptying the log fails after the settings were
        // already reset.
        QVERIFY(QDir().mkpath(g.store->manager().log_path()));
        DebugInfoDialog dialog(g.content(), *g.store, g.prompts, g.desktop);
        QSignalSpy status(&dialog, &DebugInfoDialog::status_message);
        g.prompts.answer_button(StandardButton::Yes);
        dialog._confirm_reset();
        // A failed log clear is only a warning: the settings file is "{}", reset_pending is set
        // and one status message is still emitted.
        QCOMPARE(g.prompts.last().kind, QStringLiteral("warning"));
        QCOMPARE(g.prompts.last().title, QStringLiteral("Log Clear Failed"));
        QVERIFY(g.prompts.last().text.startsWith(
            QStringLiteral("Configuration was reset, but the autosave log could not be cleared:\n\n")));
        QVERIFY(g.store->reset_pending());
        QCOMPARE(read_bytes(g.store->manager().path()), QByteArray("{}"));
        QCOMPARE(status.count(), 1);
        QCOMPARE(f.prompts.verdict(), QString());
        QCOMPARE(g.prompts.verdict(), QString());
    }

    // Builds the dialog from a live window, so the report, paths, problems and stylesheet come
    // from the window's real state.
    void debug_info_from_the_window_describes_its_state()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        PreferencesStore& store = NotepadProbe(w).preferences();
        // Records a failed settings write, which must reach the dialog as its only problem line.
        store._report_settings_save_failure(QStringLiteral("disk full"));
        w.debug_info_act->trigger();
        auto* dialog = w.findChild<DebugInfoDialog*>();
        QVERIFY(dialog);
        const QStringList report = dialog->report_box()->toPlainText().split(QLatin1Char('\n'));
        // Report lines pad their label to a fixed column before the colon, and the first line
        // carries the build's VERSION.
        QCOMPARE(report.first(), QStringLiteral("Kavrel Version      : ") + QLatin1String(VERSION));
        QVERIFY(report.contains(QStringLiteral("  Word Wrap           : On")));
        QVERIFY(report.contains(QStringLiteral("  Color Mode          : Follow OS")));
        QCOMPARE(child<QLineEdit>(*dialog, "settings_path")->text(), store.manager().path());
        QVERIFY(dialog->format_label()->text().startsWith(QStringLiteral("Document format: ")));
        QVERIFY(dialog->problems_label());
        QCOMPARE(dialog->problems_label()->text(), QStringLiteral("Last settings write failed: disk full"));
        // The dialog takes the stylesheet the window's theme builds for dialogs.
        QCOMPARE(dialog->styleSheet(), NotepadProbe(w).theme()._make_dialog_stylesheet());
        // Linux and the other freedesktop.org desktops get their own File Associations section.
        if (host_os() == HostOs::Other) {
            auto* section = dialog->findChild<LinuxDesktopSection*>();
            QVERIFY(section);
            auto* button = section->findChild<QPushButton*>(QStringLiteral("md_default_button"));
            QVERIFY(button);
        }
        dialog->close();
        // QTRY_VERIFY because a dialog with WA_DeleteOnClose is deleted later, not during close().
        QTRY_VERIFY(!w.findChild<DebugInfoDialog*>());
    }

    // Lists the Help menu by object name, with each separator written as "—", and compares the
    // whole order.
    void help_menu_entries_in_order()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        auto* help = w.menuBar()->findChild<QMenu*>(QStringLiteral("help_menu"));
        QVERIFY(help);
        QStringList entries;
        for (QAction* action : help->actions())
            entries.append(action->isSeparator() ? QStringLiteral("—") : action->objectName());
        QCOMPARE(entries, (QStringList{QStringLiteral("solveli_act"), QStringLiteral("engineer_act"),
                                       QStringLiteral("—"), QStringLiteral("debug_info_act"), QStringLiteral("—"),
                                       QStringLiteral("releases_act"), QStringLiteral("about_act")}));
        QCOMPARE(w.debug_info_act->text(), QStringLiteral("Debug Info"));
        QCOMPARE(w.releases_act->text(), QStringLiteral("Kavrel on GitHub"));
        QCOMPARE(w.releases_act->toolTip(), QStringLiteral("Opens the Kavrel project page in your web browser.\n"
                                                           "Kavrel never checks for updates on its own."));
        QCOMPARE(w.about_act->text(), QStringLiteral("About"));

        w.releases_act->trigger();
        // The releases entry only hands the project page URL to the desktop; the recorded list
        // holds exactly that one URL.
        QCOMPARE(f.desktop->urls, QList<QUrl>{project_page_url()});
    }

    // The About box opens modal from the window, shows about_text for VERSION, passes links to the
    // desktop and copies its text on Ctrl+C.
    void about_names_the_version()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        w.about_act->trigger();
        auto* about = w.findChild<AboutDialog*>();
        QVERIFY(about && about->isVisible() && about->isModal());
        QCOMPARE(about->windowTitle(), QStringLiteral("About"));
        QCOMPARE(about->text_label()->text(), about_text(QLatin1String(VERSION)));

        // The links go to the desktop; Ctrl+C copies the text as a message box does.
        Q_EMIT about->text_label()->linkActivated(privacy_url().toString());
        QCOMPARE(f.desktop->urls, QList<QUrl>{privacy_url()});
        QApplication::clipboard()->clear();
        QTest::keyClick(about, Qt::Key_C, Qt::ControlModifier);
        // The copied text begins with "Kavrel v" and the version.
        QVERIFY(QApplication::clipboard()->text().startsWith(QStringLiteral("Kavrel v") + QLatin1String(VERSION)));
        about->ok_button()->click();
        // The dialog is deleted after OK, so the check retries until it is gone.
        QTRY_VERIFY(!w.findChild<AboutDialog*>());

        // An icon shows at 64 × 64 pixels; without one the box shows none.
        QPixmap red(128, 128);
        red.fill(Qt::red);
        AboutDialog with_icon(QStringLiteral("1"), QIcon(red), *f.desktop);
        QCOMPARE(with_icon.icon_label()->pixmap().size(), QSize(64, 64));
        AboutDialog without(QStringLiteral("1"), QIcon(), *f.desktop);
        // With a null icon the icon label is hidden rather than left empty.
        QVERIFY(without.icon_label()->isHidden());
    }
};

// Creates the QApplication the widgets need and runs every private slot as a test.
QTEST_MAIN(TestHelpDialogs)
#include "test_help_dialogs.moc"
