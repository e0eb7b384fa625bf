// SPDX-License-Identifier: GPL-3.0-or-later
// The File Associations section of Debug Info with fake platform answers: the Windows texts for
// a Store install and a direct download, the repair and Default apps; the macOS status, button
// and notes, inside and outside the sandbox, and what setting the default tells the user.
#include "platform/external_addresses.h"
#include "help/file_association_section.h"
#include "platform/platform_integration.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// Stands in for the package identity calls. An empty full_name is what the section describes as a
// direct download. Repairs and Default apps openings are counted.
class FakePackage final : public PackageIdentityPlatform {
public:
    QString package_full_name() override { return full_name; }
    QString package_aumid() override { return {}; }
    // The call is counted before the optional throw, so a test can see the repair was tried even
    // when it fails.
    int repair_orphaned_associations() override
    {
        ++repairs;
        if (repair_throws)
            throw std::runtime_error("registry gone");
        return 0;
    }
    bool open_default_apps_settings() override
    {
        ++default_apps_opened;
        return true;
    }

    QString full_name;
    bool repair_throws = false;
    int repairs = 0;
    int default_apps_opened = 0;
};

// Answers a handler only for the Markdown type. A successful set also updates markdown_handler, so
// a later status read shows the new default.
class FakeHandler final : public DefaultHandlerPlatform {
public:
    QString bundle_identifier() override { return bundle; }
    QString default_handler(const QString& type) override
    {
        return type == QLatin1String("net.daringfireball.markdown") ? markdown_handler : QString();
    }
    bool set_default_handler(const QString& type, const QString& bundle_id) override
    {
        // Every call is recorded as a type and bundle identifier pair, whether or not it succeeds.
        set_calls.append({type, bundle_id});
        if (set_succeeds)
            markdown_handler = bundle_id;
        return set_succeeds;
    }

    QString bundle;
    QString markdown_handler;
    bool set_succeeds = true;
    QList<QStringList> set_calls;
};

class FakeSandbox final : public SandboxPlatform {
public:
    bool is_sandboxed() override { return sandboxed; }
    QString real_home() override { return {}; }
    bool sandboxed = false;
};

// This is the button tooltip when sandboxed; BUTTON_TOOLTIP is used otherwise.
const QString SANDBOX_TOOLTIP = QStringLiteral("The App Store version of Kavrel is sandboxed and cannot change this setting.");
const QString BUTTON_TOOLTIP = QStringLiteral(
    "Makes Kavrel the default application for Markdown files (net.daringfireball.markdown) via Launch Services.");

} // namespace

// One test object serves every slot, so its fakes outlive each test, and init returns them to
// their defaults.
class TestFileAssociationSection : public QObject {
    Q_OBJECT

    FakePackage package;
    FakeHandler handler;
    FakeSandbox sandbox;
    ScriptedPrompts prompts;
    RecordingDesktop desktop;
    std::unique_ptr<FileAssociationSection> section;

    // Replaces any previous section. create returns null for HostOs::Other, as the test below
    // shows.
    FileAssociationSection* build(HostOs os)
    {
        section.reset(FileAssociationSection::create(os, package, handler, sandbox, prompts, desktop));
        return section.get();
    }
    // Widgets are found by object name. A missing one gives null, which several tests check for.
    QLabel* label(const char* name) const { return section->findChild<QLabel*>(QLatin1String(name)); }
    QPushButton* button(const char* name) const { return section->findChild<QPushButton*>(QLatin1String(name)); }

private Q_SLOTS:
    // The sandbox fake keeps only its flag, so resetting that flag resets it fully.
    void init()
    {
        package = FakePackage();
        handler = FakeHandler();
        sandbox.sandboxed = false;
        prompts = ScriptedPrompts();
        desktop = RecordingDesktop();
    }
    // The section is destroyed first, and then the scripted prompts must report an empty verdict.
    void cleanup()
    {
        section.reset();
        QCOMPARE(prompts.verdict(), QString());
    }

    // For HostOs::Other there is no section at all.
    void other_platforms_have_no_section() { QVERIFY(!build(HostOs::Other)); }

    void windows_tells_a_store_install_from_a_direct_download_data()
    {
        QTest::addColumn<QString>("full_name");
        QTest::addColumn<QString>("text");
        // A non-empty package full name marks a Store install; an empty one marks a direct
        // download.
        QTest::newRow("store") << "Kavrel_1.0.0.0_x64__abc"
                               << "This copy is installed from the <b>Microsoft Store</b>, so <b>.txt</b>, <b>.md</b> "
                                  "and <b>.markdown</b> are registered by the app package itself. Kavrel appears under "
                                  "right-click → <b>Open With</b> for those file types.";
        QTest::newRow("direct download")
            << "" << "This copy is a <b>direct download</b>, which is not registered with the Windows shell, so Kavrel "
                     "will not appear under right-click → <b>Open With</b>. The <b>Microsoft Store</b> version "
                     "registers <b>.txt</b>, <b>.md</b> and <b>.markdown</b> automatically.";
    }

    void windows_tells_a_store_install_from_a_direct_download()
    {
        QFETCH(QString, full_name);
        QFETCH(QString, text);
        package.full_name = full_name;
        // Building the Windows section runs the orphaned-association repair exactly once, in both
        // rows.
        QVERIFY(build(HostOs::Windows));
        QCOMPARE(package.repairs, 1);

        QLabel* header = label("file_associations_header");
        QCOMPARE(header->text(), QStringLiteral("File Associations"));
        QCOMPARE(header->styleSheet(), QStringLiteral("font-weight: 600; margin-top: 10px;"));
        QCOMPARE(label("windows_install_label")->text(), text);
        QVERIFY(label("windows_install_label")->wordWrap());
        QLabel* note = label("windows_default_apps_note");
        QCOMPARE(note->text(), QStringLiteral("Windows only lets <i>you</i> choose the default app, never the app "
                                              "itself. To open these files in Kavrel by default, set it in Windows "
                                              "Settings."));
        QCOMPARE(note->styleSheet(), QStringLiteral("color: palette(mid); margin-top: 2px;"));
        // The macOS set-default button never appears in the Windows section.
        QVERIFY(!section->findChild<QPushButton*>(QStringLiteral("md_default_button")));
    }

    void windows_opens_default_apps_and_the_help_article()
    {
        package.repair_throws = true; // a failed repair does not stop the section
        QVERIFY(build(HostOs::Windows));
        QCOMPARE(package.repairs, 1);

        QPushButton* open = button("default_apps_button");
        QCOMPARE(open->text(), QStringLiteral("Open Windows Default Apps settings…"));
        // The click opens Default apps through the package fake, not through the desktop.
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(package.default_apps_opened, 1);

        QLabel* help = label("default_apps_help_link");
        QVERIFY(help->text().contains(QStringLiteral(">How to change default apps in Windows</a>")));
        QCOMPARE(help->styleSheet(), QStringLiteral("margin-top: 2px;"));
        // The label does not open links itself. Its linkActivated signal must be what passes the
        // URL to the desktop, which records it.
        QVERIFY(!help->openExternalLinks());
        Q_EMIT help->linkActivated(QString::fromLatin1(WINDOWS_DEFAULT_APPS_HELP_URL));
        QCOMPARE(desktop.urls, QList<QUrl>{QUrl(QString::fromLatin1(WINDOWS_DEFAULT_APPS_HELP_URL))});
    }

    void macos_without_a_bundle_shows_only_the_note()
    {
        // A handler is set but the bundle identifier stays empty, so the section shows only the
        // note and reads no status.
        handler.markdown_handler = QStringLiteral("com.example.Typora");
        QVERIFY(build(HostOs::MacOS));
        QLabel* note = label("md_bundle_note");
        QCOMPARE(note->text(), QStringLiteral("Setting the default application requires the built <b>Kavrel.app</b>. "
                                              "Launch Services identifies handlers by bundle identifier, which a "
                                              "source checkout does not have."));
        QCOMPARE(note->styleSheet(), QStringLiteral("color: palette(mid);"));
        QVERIFY(!button("md_default_button"));
        QVERIFY(!label("md_status_label"));
        QCOMPARE(section->findChildren<QLabel*>().size(), 2); // the header and the note
        // The repair is a Windows step and never runs on macOS.
        QCOMPARE(package.repairs, 0);
    }

    // Rows cover the app's own identifier, compared without regard to case; HTML escaping of
    // another identifier; no handler at all; and the sandbox. In the sandbox the button is
    // disabled and takes the sandbox tooltip, whatever the current handler.
    void macos_status_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("sandboxed");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("tooltip");
        const QString is_default = QStringLiteral("Kavrel <b>is</b> the default app for .md files.");
        // When the app is already the default, the button is disabled because there is nothing to
        // change.
        QTest::newRow("this app") << "org.kavrel.Kavrel" << false << is_default << false << BUTTON_TOOLTIP;
        QTest::newRow("this app, other case") << "ORG.kavrel.kavrel" << false << is_default << false << BUTTON_TOOLTIP;
        QTest::newRow("another app, escaped")
            << "com.example.<Mark&Down>" << false << "Default app for .md files: <b>com.example.&lt;Mark&amp;Down&gt;</b>"
            << true << BUTTON_TOOLTIP;
        QTest::newRow("none") << "" << false << "Default app for .md files: <b>none</b>" << true << BUTTON_TOOLTIP;
        QTest::newRow("sandboxed, another app")
            << "com.example.Typora" << true << "Default app for .md files: <b>com.example.Typora</b>" << false
            << SANDBOX_TOOLTIP;
        QTest::newRow("sandboxed, this app") << "org.kavrel.Kavrel" << true << is_default << false << SANDBOX_TOOLTIP;
    }

    void macos_status()
    {
        QFETCH(QString, current);
        QFETCH(bool, sandboxed);
        QFETCH(QString, status);
        QFETCH(bool, enabled);
        QFETCH(QString, tooltip);
        handler.bundle = QStringLiteral("org.kavrel.Kavrel");
        handler.markdown_handler = current;
        sandbox.sandboxed = sandboxed;
        QVERIFY(build(HostOs::MacOS));

        QCOMPARE(label("md_status_label")->text(), status);
        QVERIFY(label("md_status_label")->wordWrap());
        QPushButton* set = button("md_default_button");
        QCOMPARE(set->text(), QStringLiteral("Open .md files with Kavrel"));
        QCOMPARE(set->isEnabled(), enabled);
        QCOMPARE(set->toolTip(), tooltip);
        QLabel* finder_note = label("md_sandbox_note");
        // The Finder instructions appear exactly when the app is sandboxed.
        QCOMPARE(finder_note != nullptr, sandboxed);
        if (finder_note) {
            QCOMPARE(finder_note->text(),
                     QStringLiteral("To make Kavrel the default: select a <b>.md</b> file in Finder, press "
                                    "<b>⌘I</b>, choose Kavrel under <b>Open with</b>, then click <b>Change All…</b>"));
            QCOMPARE(finder_note->styleSheet(), QStringLiteral("color: palette(mid);"));
        }
        // Building the section and showing its status never tries to set the default.
        QVERIFY(handler.set_calls.isEmpty());
    }

    void macos_making_kavrel_the_default()
    {
        handler.bundle = QStringLiteral("org.kavrel.Kavrel");
        handler.markdown_handler = QStringLiteral("com.example.Typora");
        QVERIFY(build(HostOs::MacOS));
        // The spy is attached after build, so only messages caused by the click are counted.
        QSignalSpy messages(section.get(), &FileAssociationSection::status_message);
        QTest::mouseClick(button("md_default_button"), Qt::LeftButton);

        QCOMPARE(handler.set_calls, (QList<QStringList>{{"net.daringfireball.markdown", "org.kavrel.Kavrel"}}));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first(), (QVariantList{QStringLiteral("Kavrel is now the default app for .md files"), 4000}));
        QCOMPARE(label("md_status_label")->text(), QStringLiteral("Kavrel <b>is</b> the default app for .md files."));
        // After success the status is read again from the fake, which now returns this app. So the
        // label says the app is the default and the button is disabled.
        QVERIFY(!button("md_default_button")->isEnabled());
        QVERIFY(prompts.records().isEmpty());
    }

    void macos_a_refused_change_is_explained_then_the_status_read_again()
    {
        handler.bundle = QStringLiteral("org.kavrel.Kavrel");
        handler.markdown_handler = QStringLiteral("com.example.Typora");
        handler.set_succeeds = false;
        QVERIFY(build(HostOs::MacOS));
        QSignalSpy messages(section.get(), &FileAssociationSection::status_message);
        // The handler changes after build and before the set. The final label therefore proves the
        // status is read again after a refusal rather than kept from build time.
        handler.markdown_handler = QStringLiteral("com.example.Other"); // changed meanwhile by the user
        // The slot is called directly instead of through a click.
        section->_on_set_md_default();

        // A refusal sends no status message; it raises exactly one warning prompt instead.
        QCOMPARE(messages.size(), 0);
        QCOMPARE(prompts.records().size(), 1);
        QCOMPARE(prompts.last().kind, QStringLiteral("warning"));
        QCOMPARE(prompts.last().title, QStringLiteral("Could Not Set Default"));
        QCOMPARE(prompts.last().text,
                 QStringLiteral("macOS refused the change.\n\nThis usually means Kavrel.app is not registered with "
                                "Launch Services yet — move it to /Applications and launch it once from there, then "
                                "try again."));
        QCOMPARE(label("md_status_label")->text(), QStringLiteral("Default app for .md files: <b>com.example.Other</b>"));
        // The button stays enabled so the user can try again.
        QVERIFY(button("md_default_button")->isEnabled());
    }
};

// QTEST_MAIN is used because the section creates widgets, which need an application object.
QTEST_MAIN(TestFileAssociationSection)
#include "test_file_association_section.moc"
