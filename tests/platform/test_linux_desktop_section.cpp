// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux File Associations section of Debug Info against a desktop of its own, through the
// real xdg-mime: whether Kavrel's desktop entry is installed, which application opens Markdown
// files, the button that makes Kavrel that application after asking, and what the user is told
// when xdg-mime is missing, hangs, refuses or changes nothing.
#include "help/linux_desktop_section.h"
#include "platform/xdg_mime.h"
#include "support/missing_tool.h"
#include "support/scripted_prompts.h"
#include "support/test_files.h"
#include "support/xdg_sandbox.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// Desktop entry names: Kavrel's own, and another entry that stands in for a different default
// application.
const QString KAVREL_ENTRY = QStringLiteral("io.github.ostrevan.kavrel.desktop");
const QString OTHER_ENTRY = QStringLiteral("other.desktop");
// Shown on the button whenever Kavrel's entry is installed, whether the button is enabled or not.
const QString BUTTON_TOOLTIP =
    QStringLiteral("Makes Kavrel the default application for Markdown files (text/markdown) via xdg-mime.");
// Shown on the disabled button when Kavrel's entry is not installed.
const QString NOT_INSTALLED_TOOLTIP = QStringLiteral(
    "Kavrel's desktop entry (io.github.ostrevan.kavrel.desktop) is not installed, so the desktop could not start "
    "Kavrel for these files.");
const QString IS_DEFAULT = QStringLiteral("Kavrel <b>is</b> the default app for .md files.");
// Text the status label shows before xdg-mime has answered for the first time.
const QString CHECKING = QStringLiteral("Default app for .md files: <b>checking…</b>");

} // namespace

class TestLinuxDesktopSection : public QObject {
    Q_OBJECT

    std::unique_ptr<XdgSandbox> sandbox;
    // Scripted answers for the confirmation and warning boxes; replaced by a fresh one before each
    // test.
    ScriptedPrompts prompts;
    // Owned here so helpers can reach it; released in cleanup before the sandbox whose folders and
    // environment it uses.
    std::unique_ptr<LinuxDesktopSection> section;

    // The section over the sandbox's desktop, with `program` as xdg-mime; waits for its first answer.
    LinuxDesktopSection* build(const QProcessEnvironment& env, const QString& program = QStringLiteral("xdg-mime"),
                               int timeout_ms = XDG_MIME_TIMEOUT_MS)
    {
        // Places come from the given environment and the sandbox's home; XdgMime runs `program`
        // with that environment and gives up after timeout_ms.
        section = std::make_unique<LinuxDesktopSection>(xdg_places(env, sandbox->home),
                                                        std::make_unique<XdgMime>(env, program, timeout_ms), prompts,
                                                        KAVREL_ENTRY);
        // Attached right after construction; if the first answer had already arrived, the status
        // would no longer read CHECKING and build fails.
        QSignalSpy shown(section.get(), &LinuxDesktopSection::md_status_shown);
        // Nothing waits for xdg-mime: the section is there at once and says it is asking.
        if (status()->text() != CHECKING || !shown.wait(20000))
            return nullptr;
        return section.get();
    }
    LinuxDesktopSection* build() { return build(sandbox->environment()); }
    // Finds a label of the section by object name; null when none has it.
    QLabel* label(const char* name) const { return section->findChild<QLabel*>(QLatin1String(name)); }
    QLabel* status() const { return label("md_status_label"); }
    QPushButton* button() const { return section->findChild<QPushButton*>(QStringLiteral("md_default_button")); }
    // Clicks the button and waits until the desktop was asked again.
    bool click_and_wait()
    {
        QSignalSpy shown(section.get(), &LinuxDesktopSection::md_status_shown);
        QTest::mouseClick(button(), Qt::LeftButton);
        return shown.wait(20000);
    }

private Q_SLOTS:
    // Runs before each test function and each data row: skips when xdg-mime is absent, else gives
    // a fresh sandbox and fresh prompts.
    void init()
    {
        if (!XdgSandbox::has_xdg_mime())
            KAVREL_MISSING_TOOL("xdg-mime (xdg-utils) is not installed");
        sandbox = std::make_unique<XdgSandbox>();
        prompts = ScriptedPrompts();
    }
    // Each test must also leave the scripted prompts with an empty verdict.
    void cleanup()
    {
        section.reset();
        sandbox.reset();
        QCOMPARE(prompts.verdict(), QString());
    }

    // The button is enabled only when Kavrel's entry is installed and Kavrel is not already the
    // default; the tooltip depends only on whether the entry is installed.
    void shows_the_entry_and_the_default_application_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("status_text");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("not installed, no default")
            << false << QString() << "Default app for .md files: <b>none</b>" << false << NOT_INSTALLED_TOOLTIP;
        QTest::newRow("not installed, another app")
            << false << OTHER_ENTRY << "Default app for .md files: <b>other.desktop</b>" << false
            << NOT_INSTALLED_TOOLTIP;
        QTest::newRow("installed, another app")
            << true << OTHER_ENTRY << "Default app for .md files: <b>other.desktop</b>" << true << BUTTON_TOOLTIP;
        QTest::newRow("installed, Kavrel already") << true << KAVREL_ENTRY << IS_DEFAULT << false << BUTTON_TOOLTIP;
    }

    void shows_the_entry_and_the_default_application()
    {
        QFETCH(bool, installed);
        QFETCH(QString, chosen);
        QFETCH(QString, status_text);
        QFETCH(bool, enabled);
        QFETCH(QString, tooltip);
        // Kavrel's entry goes in the user's data folder and the other entry in the system's, as a
        // package would install it.
        if (installed)
            sandbox->install_entry(sandbox->data_home, KAVREL_ENTRY);
        if (chosen == OTHER_ENTRY)
            sandbox->install_entry(sandbox->system_data, OTHER_ENTRY);
        // An empty `chosen` leaves text/markdown with no default, which the status shows as
        // "none".
        if (!chosen.isEmpty())
            sandbox->choose_default(QStringLiteral("text/markdown"), chosen);
        QVERIFY(build());

        QCOMPARE(label("file_associations_header")->text(), QStringLiteral("File Associations"));
        const QString entry_text = label("desktop_entry_label")->text();
        if (installed) {
            // The entry label names the "applications" folder under the sandbox's user data
            // folder.
            QCOMPARE(entry_text, QStringLiteral("Kavrel's desktop entry <b>io.github.ostrevan.kavrel.desktop</b> is "
                                                "installed in <b>%1</b>, so the desktop offers Kavrel under <b>Open "
                                                "With</b>.")
                                     .arg(QDir(sandbox->data_home).filePath(QStringLiteral("applications"))));
        } else {
            QVERIFY2(entry_text.startsWith(QStringLiteral("Kavrel's desktop entry "
                                                          "<b>io.github.ostrevan.kavrel.desktop</b> is not installed")),
                     qPrintable(entry_text));
            // With no entry found the section reports an empty path.
            QCOMPARE(section->desktop_entry_path(), QString());
        }
        QCOMPARE(status()->text(), status_text);
        QCOMPARE(button()->text(), QStringLiteral("Open .md files with Kavrel"));
        QCOMPARE(button()->isEnabled(), enabled);
        QCOMPARE(button()->toolTip(), tooltip);
        QCOMPARE(label("md_mimeapps_note")->styleSheet(), QStringLiteral("color: palette(mid);"));
    }

    void makes_kavrel_the_default_after_asking()
    {
        sandbox->install_entry(sandbox->data_home, KAVREL_ENTRY);
        sandbox->install_entry(sandbox->system_data, OTHER_ENTRY);
        sandbox->choose_default(QStringLiteral("text/markdown"), OTHER_ENTRY);
        QVERIFY(build());
        QSignalSpy messages(section.get(), &LinuxDesktopSection::status_message);
        // mimeapps.list before any click, to prove Cancel writes nothing.
        const QByteArray before = read_bytes(sandbox->mimeapps_list());

        // Cancel changes nothing.
        prompts.answer_button(StandardButton::Cancel);
        // With Cancel scripted the click only shows the question.
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(prompts.last().kind, QStringLiteral("question"));
        QCOMPARE(prompts.last().title, QStringLiteral("Make Kavrel the Default"));
        QCOMPARE(prompts.last().text, QStringLiteral("Make Kavrel the default application for Markdown files "
                                                     "(text/markdown)?\n\nCurrent default: other.desktop"));
        QCOMPARE(prompts.last().buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("Cancel")}));
        QCOMPARE(read_bytes(sandbox->mimeapps_list()), before);
        QVERIFY(button()->isEnabled());

        prompts.answer_button(StandardButton::Yes);
        // With Yes the section changes the default and asks the desktop again, which
        // click_and_wait waits for.
        QVERIFY(click_and_wait());
        // The user's mimeapps.list now maps text/markdown to Kavrel's entry.
        QVERIFY(read_bytes(sandbox->mimeapps_list()).contains("text/markdown=" + KAVREL_ENTRY.toUtf8()));
        QCOMPARE(status()->text(), IS_DEFAULT);
        QVERIFY(!button()->isEnabled());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("Kavrel is now the default app for .md files"));
        // One status message, with a timeout of 4000 ms.
        QCOMPARE(messages.first().at(1).toInt(), 4000);
    }

    // Two ways a change fails. "nothing written": the real xdg-mime exits 0 without changing the
    // default, so the section says what the desktop still uses. "refused": a wrapper exits 4 after
    // writing "no way" to stderr, and that text is the detail.
    void a_change_the_desktop_does_not_take_is_told_data()
    {
        QTest::addColumn<QByteArray>("stand_in"); // runs for `xdg-mime default`; empty: the real one
        QTest::addColumn<QString>("detail");
        QTest::newRow("nothing written") << QByteArray()
                                         << "The desktop still opens .md files with other.desktop.";
        QTest::newRow("refused") << QByteArray("echo 'no way' >&2; exit 4") << "no way";
    }

    void a_change_the_desktop_does_not_take_is_told()
    {
        QFETCH(QByteArray, stand_in);
        QFETCH(QString, detail);
        sandbox->install_entry(sandbox->data_home, KAVREL_ENTRY);
        sandbox->install_entry(sandbox->system_data, OTHER_ENTRY);
        QProcessEnvironment env = sandbox->environment();
        // The system's choice: other.desktop. The user's mimeapps.list cannot be written, which
        // the real xdg-mime does not notice: it answers 0.
        write_bytes(QDir(sandbox->system_config).filePath(QStringLiteral("mimeapps.list")),
                    "[Default Applications]\ntext/markdown=other.desktop\n");
        // A regular file named "file" with XDG_CONFIG_HOME under it, so the user's config folder
        // cannot be created.
        write_bytes(sandbox->root.filePath(QStringLiteral("file")), "not a folder");
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), sandbox->root.filePath(QStringLiteral("file/config")));
        // Wrapper named xdg-mime: for the "default" subcommand it first runs the snippet, which
        // for "refused" exits before reaching the real tool; any other call execs the real
        // xdg-mime with the same arguments.
        const QString program = stand_in.isEmpty()
            ? QStringLiteral("xdg-mime")
            : sandbox->script(QStringLiteral("xdg-mime"),
                              "if [ \"$1\" = default ]; then " + stand_in + "; fi\nexec xdg-mime \"$@\"\n");
        QVERIFY(build(env, program));
        QCOMPARE(status()->text(), QStringLiteral("Default app for .md files: <b>other.desktop</b>"));
        QSignalSpy messages(section.get(), &LinuxDesktopSection::status_message);

        prompts.answer_button(StandardButton::Yes);
        QVERIFY(click_and_wait());
        // Either way the user gets a warning whose text ends with the detail for this row.
        QCOMPARE(prompts.last().kind, QStringLiteral("warning"));
        QCOMPARE(prompts.last().title, QStringLiteral("Could Not Set Default"));
        QCOMPARE(prompts.last().text,
                 QStringLiteral("xdg-mime could not make Kavrel the default app for .md files.\n\n") + detail);
        // No status message, the status still names other.desktop, and the button stays enabled so
        // the user can try again.
        QCOMPARE(messages.count(), 0);
        QCOMPARE(status()->text(), QStringLiteral("Default app for .md files: <b>other.desktop</b>"));
        QVERIFY(button()->isEnabled());
    }

    // Hung: a script that sleeps 30 seconds; missing: a program path that does not exist.
    void xdg_mime_missing_or_hung_data()
    {
        QTest::addColumn<bool>("hangs"); // else: missing
        QTest::addColumn<QString>("status_start");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("missing") << false
                                 << "Default app for .md files: <b>unknown</b> (xdg-mime could not be started ("
                                 << false << "xdg-mime (from xdg-utils) is not available.";
        // The 300 ms timeout given to build shows as "0.3 seconds".
        QTest::newRow("hung") << true
                              << "Default app for .md files: <b>unknown</b> (xdg-mime did not answer within 0.3 "
                                 "seconds.)"
                              << true << BUTTON_TOOLTIP;
    }

    // A missing xdg-mime disables the button and says why; a hung one leaves the button enabled
    // with its usual tooltip.
    void xdg_mime_missing_or_hung()
    {
        QFETCH(bool, hangs);
        QFETCH(QString, status_start);
        QFETCH(bool, enabled);
        QFETCH(QString, tooltip);
        sandbox->install_entry(sandbox->data_home, KAVREL_ENTRY);
        // The hanging script sleeps far longer than the timeout, so only the timeout can end the
        // wait.
        const QString program = hangs ? sandbox->script(QStringLiteral("hang"), "exec sleep 30\n")
                                      : sandbox->root.filePath(QStringLiteral("no-such-program"));
        // Built with a 300 ms timeout so the hung case gives up quickly.
        QVERIFY(build(sandbox->environment(), program, 300));
        QVERIFY2(status()->text().startsWith(status_start), qPrintable(status()->text()));
        QCOMPARE(button()->isEnabled(), enabled);
        QCOMPARE(button()->toolTip(), tooltip);
    }
};

// Creates the QApplication the widgets need and runs every private slot, data rows included.
QTEST_MAIN(TestLinuxDesktopSection)
#include "test_linux_desktop_section.moc"
