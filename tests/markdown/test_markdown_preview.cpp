// SPDX-License-Identifier: GPL-3.0-or-later
// The preview pane: the divider's arithmetic, live and on-demand rendering, scroll keeping and
// links on the area alone; showing, refusing and closing the pane, its commands and its
// settings in the window.
#include "editor/code_editor.h"
#include "markdown/markdown_page.h"
#include "markdown/markdown_preview.h"
#include "markdown/markdown_renderer.h"
#include "markdown/preview_split.h"
#include "settings/preferences.h"
#include "support/recording_desktop.h"
#include "support/test_files.h"
#include "support/window_fixture.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>

#include <sys/stat.h>

using namespace kavrel;
using kavrel::test::RecordingDesktop;
using kavrel::test::WindowFixture;

namespace {

// The pane beside an editor, as the window arranges them, for a document at `path`.
struct Area {
    // Members are built in declaration order, not in the order of this list, so `window` exists
    // before the splitter parents to it, and `desktop` and `renderer` exist before `preview` takes
    // them. Destruction runs in reverse, so `status` and `preview` go before the window deletes
    // the splitter, editor and browser.
    Area()
        : splitter(new QSplitter(Qt::Horizontal, &window)), editor(new CodeEditor(splitter)),
          browser(new QTextBrowser(splitter)), preview(editor, browser, splitter, desktop, renderer),
          status(&preview, &MarkdownPreview::status_message)
    {
        // The pane starts hidden, so checking the preview command is what makes it visible, as in
        // the window.
        browser->hide();
        // The lambda reads `path` at each call rather than copying it now, so a test may point
        // `a.path` at a temporary folder after construction and links and images resolve there.
        preview.set_document_path([this] { return path; });
        preview.set_commands(&preview_command, &refresh_command);
        // Without a checkable action, `setChecked` would change nothing and `show_pane` would
        // never see a page.
        preview_command.setCheckable(true);
        window.resize(900, 400);
        splitter->resize(900, 400);
        // The window is shown and sized so visibility checks, splitter sizes and scroll-bar ranges
        // reflect a real layout.
        window.show();
    }
    // Renders now and waits until the pane has taken the page.
    [[nodiscard]] bool render()
    {
        // The spy is made before the refresh request so a page delivered quickly is still counted.
        QSignalSpy shown(&preview, &MarkdownPreview::page_shown);
        preview._refresh_markdown_preview();
        // Returns false if no page arrives within sixty seconds, which the callers turn into a
        // failed check.
        return shown.wait(60000);
    }
    // Shows the pane (which renders) and waits for the page.
    [[nodiscard]] bool show_pane()
    {
        // Listening starts before the check so the rendering set off by showing cannot slip past.
        QSignalSpy shown(&preview, &MarkdownPreview::page_shown);
        preview_command.setChecked(true);
        return shown.wait(60000);
    }
    // Collects the first argument of every `status_message` emitted since the area was built,
    // oldest first.
    QStringList messages() const
    {
        QStringList out;
        for (const QList<QVariant>& m : status)
            out << m.at(0).toString();
        return out;
    }

    // A `.md` path by default; `std::nullopt` would mean a document with no file.
    std::optional<QString> path = QStringLiteral("/notes/draft.md");
    QWidget window;
    QSplitter* splitter;
    CodeEditor* editor;
    QTextBrowser* browser;
    RecordingDesktop desktop;
    MarkdownRenderer renderer;
    QAction preview_command;
    QAction refresh_command;
    MarkdownPreview preview;
    // Records from construction, so `messages()` also proves what was not said, as in the
    // hidden-pane refresh case.
    QSignalSpy status;
};

// The notice for crossing the live limit; its count shows it is given once per crossing, not at
// every rendering.
const QString large_document_message =
    QStringLiteral("Large document \u2014 preview now updates on demand (Markdown \u203a Refresh Preview)");

} // namespace

class TestMarkdownPreview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the splitter width and the remembered sizes, then the editor and pane widths
    // expected back.
    void divider_widths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("remembered");
        QTest::addColumn<int>("editor");
        QTest::addColumn<int>("pane");
        // 300 of 1200 is a quarter, so the editor gets 800 / 4 = 200 and the pane 800 * 900 / 1200
        // = 600.
        QTest::newRow("scaled") << 800 << QList<int>{300, 900} << 200 << 600;
        // 800 * 10 / 1000 = 8 is raised to 120 while the pane keeps its 792, so the two widths may
        // sum past the splitter.
        QTest::newRow("each at least 120") << 800 << QList<int>{10, 990} << 120 << 792;
        QTest::newRow("pane at least 120") << 800 << QList<int>{990, 10} << 792 << 120;
        // With nothing remembered the editor takes 801 / 2 = 400 and the pane the remaining 401.
        QTest::newRow("nothing remembered: halves") << 801 << QList<int>{} << 400 << 401;
        QTest::newRow("a zero is not remembered") << 800 << QList<int>{0, 500} << 400 << 400;
        QTest::newRow("three numbers are not remembered") << 800 << QList<int>{1, 2, 3} << 400 << 400;
        // Width 100 is treated as 400: the editor's 400 / 4 = 100 rises to 120 and the pane gets
        // 400 * 900 / 1200 = 300.
        QTest::newRow("narrow splitter counts as 400") << 100 << QList<int>{300, 900} << 120 << 300;
        // The two remembered numbers sum past the int range, yet they still split evenly, so the
        // sum must be taken in a wider type.
        QTest::newRow("huge numbers do not overflow") << 1000 << QList<int>{2000000000, 2000000000} << 500 << 500;
    }
    void divider_widths()
    {
        QFETCH(int, width);
        QFETCH(QList<int>, remembered);
        // The widths come back as a pair in splitter order, editor first.
        const std::array<int, 2> widths = preview_split_widths(width, remembered);
        QTEST(widths[0], "editor");
        QTEST(widths[1], "pane");
    }

    void showing_applies_the_divider_and_renders()
    {
        Area a;
        a.editor->setPlainText(QStringLiteral("# Title\n\n- [x] done"));
        // A remembered 1:3 split, which showing should scale to the 900-pixel splitter.
        a.preview._preview_split_sizes = {100, 300};
        QVERIFY(a.show_pane());
        QVERIFY(a.browser->isVisible());
        QVERIFY(a.refresh_command.isEnabled());
        QCOMPARE(a.browser->toPlainText(), QStringLiteral("Title\n\u2611 done"));
        const QList<int> sizes = a.splitter->sizes();
        // Compares editor * 3 against the pane width with 12 pixels of slack for the handle and
        // rounding.
        QVERIFY2(qAbs(sizes[0] * 3 - sizes[1]) <= 12, qPrintable(QStringLiteral("%1 %2").arg(sizes[0]).arg(sizes[1])));
        QCOMPARE(a.messages().last(), QStringLiteral("Markdown preview shown"));

        // Dragging the divider is remembered, and hiding keeps it.
        QSignalSpy deferred(&a.preview, &MarkdownPreview::preferences_changed_deferred);
        // `setSizes` does not emit `splitterMoved`, so the slot is called by hand to stand in for
        // a drag.
        a.splitter->setSizes({500, 400});
        a.preview._on_preview_splitter_moved(500, 1);
        // A drag asks for the preferences to be saved later, once.
        QCOMPARE(deferred.size(), 1);
        const QList<int> dragged = a.splitter->sizes();
        a.preview_command.setChecked(false);
        QVERIFY(a.browser->isHidden());
        QVERIFY(!a.refresh_command.isEnabled());
        // Hiding must keep the dragged sizes rather than read the collapsed splitter.
        QCOMPARE(a.preview._preview_split_sizes, dragged);
        QCOMPARE(a.messages().last(), QStringLiteral("Markdown preview hidden"));
    }

    void typing_renders_after_the_pause()
    {
        Area a;
        QVERIFY(a.show_pane());
        // Shortened so the pause after typing passes quickly; the live path is the same.
        a.preview._preview_timer.setInterval(20);
        a.editor->insertPlainText(QStringLiteral("**வணக்கம்**"));
        QVERIFY(a.preview._preview_timer.isActive());
        QTRY_COMPARE(a.browser->toPlainText(), QStringLiteral("வணக்கம்"));
        // The bold markup reaches the page as weight 700, not only as plain text.
        QVERIFY(a.browser->toHtml().contains(QLatin1String("font-weight:700")));
        // Hidden, edits do nothing.
        a.preview_command.setChecked(false);
        a.editor->insertPlainText(QStringLiteral("x"));
        // While the pane is hidden, edits start no timer, so nothing renders behind it.
        QVERIFY(!a.preview._preview_timer.isActive());
    }

    void large_documents_render_on_demand()
    {
        Area a;
        QVERIFY(a.show_pane());
        // Exactly at the limit.
        a.editor->setPlainText(QStringLiteral("abcd\n").repeated(MarkdownPreview::PREVIEW_LIVE_LIMIT_CHARS / 5));
        // At exactly the limit the pane still renders live.
        QVERIFY(a.render());
        QVERIFY(a.preview._preview_live);
        QVERIFY(!a.messages().contains(large_document_message));

        // One character past the limit: this rendering still happens, and says so once.
        a.editor->appendPlainText(QStringLiteral("b"));
        QVERIFY(a.render());
        QVERIFY(!a.preview._preview_live);
        QVERIFY(a.browser->toPlainText().endsWith(QLatin1Char('b')));
        QCOMPARE(a.messages().count(large_document_message), 1);

        // Edits now only mark the pane stale, and a font-size change does nothing either.
        a.editor->appendPlainText(QStringLiteral("c"));
        // Past the limit an edit sets the stale flag instead of starting the timer.
        QVERIFY(a.preview._preview_stale);
        QVERIFY(!a.preview._preview_timer.isActive());
        QFont bigger = a.editor->font();
        bigger.setPointSize(bigger.pointSize() + 4);
        // A font change would otherwise set off a rendering; off the live path it must not.
        a.editor->setFont(bigger);
        QVERIFY(!a.preview._preview_timer.isActive());
        QVERIFY(!a.browser->toPlainText().endsWith(QLatin1Char('c')));

        // The refresh command renders on demand; the page arrives later, hence the retry.
        a.refresh_command.trigger();
        QTRY_VERIFY(a.browser->toPlainText().endsWith(QLatin1Char('c')));
        QVERIFY(!a.preview._preview_stale);
        QCOMPARE(a.messages().last(), QStringLiteral("Preview refreshed"));
        // The notice is not repeated on a manual refresh while the document stays large.
        QCOMPARE(a.messages().count(large_document_message), 1);

        // Back below the limit: live again at the next rendering.
        a.editor->setPlainText(QStringLiteral("short"));
        QVERIFY(a.preview._preview_stale);
        a.refresh_command.trigger();
        // Checked straight after the trigger: whether the pane is live is decided when the
        // rendering is asked for, not when the page arrives.
        QVERIFY(a.preview._preview_live);
        a.editor->insertPlainText(QStringLiteral("er"));
        // Live again, so ordinary typing restarts the pause timer.
        QVERIFY(a.preview._preview_timer.isActive());
    }

    void the_limit_counts_code_points()
    {
        Area a;
        QVERIFY(a.show_pane());
        // 200,000 characters outside the basic plane take 400,000 UTF-16 units.
        a.editor->setPlainText(QStringLiteral("\U0001F600\U0001F600\U0001F600 ").repeated(MarkdownPreview::PREVIEW_LIVE_LIMIT_CHARS / 4));
        QVERIFY(a.render());
        QVERIFY(a.preview._preview_live);
    }

    void a_pane_at_the_bottom_stays_there()
    {
        Area a;
        QVERIFY(a.show_pane());
        a.editor->setPlainText(QStringLiteral("line\n\n").repeated(200));
        QVERIFY(a.render());
        QScrollBar* bar = a.browser->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Put the view at its very end, so the pane counts as at the bottom.
        bar->setValue(bar->maximum());
        const int old_maximum = bar->maximum();
        a.editor->appendPlainText(QStringLiteral("\nmore\n\nand more\n\nand more"));
        QVERIFY(a.render());
        // The new text makes the page taller, so keeping the old value would leave the view above
        // the end.
        QVERIFY(bar->maximum() > old_maximum);
        QCOMPARE(bar->value(), bar->maximum());

        // Elsewhere, the position is kept.
        bar->setValue(old_maximum / 2);
        a.editor->appendPlainText(QStringLiteral("\nthe end"));
        QVERIFY(a.render());
        QCOMPARE(bar->value(), old_maximum / 2);
    }

    // A short page, with nothing to scroll, follows the end as it grows while the writer types
    // at the end of the document, and stays at the top for text that comes elsewhere. A newly
    // shown pane opens at the top all the same.
    void a_short_pane_follows_the_end_as_it_grows()
    {
        Area a;
        a.editor->setPlainText(QStringLiteral("line\n\n").repeated(200));
        QVERIFY(a.show_pane());
        QScrollBar* bar = a.browser->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // A newly shown pane opens at the top even though its page is long.
        QCOMPARE(bar->value(), 0);
        a.preview_command.setChecked(false);

        Area b;
        b.editor->setPlainText(QStringLiteral("# Short"));
        QVERIFY(b.show_pane());
        bar = b.browser->verticalScrollBar();
        // The short page has nothing to scroll yet.
        QCOMPARE(bar->maximum(), 0);
        for (int burst = 0; burst < 3; ++burst) {
            // The editor cursor at the end marks the writer as typing at the end of the document.
            b.editor->moveCursor(QTextCursor::End);
            b.editor->insertPlainText(QStringLiteral("\n\nமேலும் ஒரு வரி, one more line").repeated(40));
            QVERIFY(b.render());
            QVERIFY(bar->maximum() > 0);
            // Each burst makes the page taller, and the view follows it to the new end.
            QCOMPARE(bar->value(), bar->maximum());
        }

        Area c;
        c.editor->setPlainText(QStringLiteral("# Short"));
        QVERIFY(c.show_pane());
        bar = c.browser->verticalScrollBar();
        QCOMPARE(bar->maximum(), 0);
        // The editor cursor stays at the start while a separate cursor adds the text, so the
        // growth is not where the writer types.
        c.editor->moveCursor(QTextCursor::Start);
        QTextCursor elsewhere(c.editor->document());
        elsewhere.movePosition(QTextCursor::End);
        elsewhere.insertText(QStringLiteral("\n\nமேலும் ஒரு வரி, one more line").repeated(120));
        QVERIFY(c.render());
        QVERIFY(bar->maximum() > 0);
        // Text added elsewhere leaves a short page at the top.
        QCOMPARE(bar->value(), 0);
    }

    void refreshing_a_hidden_pane_says_so()
    {
        Area a;
        a.refresh_command.trigger();
        // The only message is the refusal; building the area and triggering refresh say nothing
        // else.
        QCOMPARE(a.messages(), QStringList{QStringLiteral("Markdown preview is not shown")});
    }

    void links_open_outside_or_scroll_to_the_heading()
    {
        Area a;
        QVERIFY(a.show_pane());
        // Two hundred paragraphs push the heading far below the first screen, so scrolling to it
        // moves the bar.
        a.editor->setPlainText(QStringLiteral("[site](https://example.org/a)\n\n[TOC]\n\n") +
                               QStringLiteral("text\n\n").repeated(200) + QStringLiteral("## நீலக் கடல்"));
        QVERIFY(a.render());
        Q_EMIT a.browser->anchorClicked(QUrl(QStringLiteral("https://example.org/a")));
        // An outside link goes to the desktop and the pane does not move.
        QCOMPARE(a.desktop.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/a"))});
        QCOMPARE(a.browser->verticalScrollBar()->value(), 0);
        // A Tamil heading's identifier covers its whole first letter, and still leads there.
        Q_EMIT a.browser->anchorClicked(QUrl(QStringLiteral("#நீலக்-கடல்")));
        // An anchor link scrolls the pane and is never passed to the desktop.
        QVERIFY(a.browser->verticalScrollBar()->value() > 0);
        QCOMPARE(a.desktop.urls.size(), 1);
    }

    void rendering_leaves_the_window_thread()
    {
        Area a;
        QVERIFY(a.show_pane());
        // 3,000 headings under 3,000 contents markers: the rich-text engine alone takes long
        // over this page.
        a.editor->setPlainText(QStringLiteral("[TOC]\n\n").repeated(3000) +
                               QStringLiteral("## Heading\n\nA paragraph.\n\n").repeated(3000));
        // The window's event loop keeps answering while the page is being made: a timer fires
        // while the rendering is under way.
        int answered_while_rendering = 0;
        QTimer tick;
        tick.setInterval(1);
        // Counts ticks that see a rendering still under way; ticks can fire only while the window
        // thread is free.
        connect(&tick, &QTimer::timeout, [&] { answered_while_rendering += a.preview._rendering() ? 1 : 0; });
        tick.start();
        QVERIFY(a.render());
        tick.stop();
        // At least one tick fired during the rendering, so the work ran off the window thread.
        QVERIFY(answered_while_rendering > 0);
        const QString shown = a.browser->toPlainText();
        // The contents list comes first on the page, so its opening is a run of heading names.
        QVERIFY(shown.startsWith(QLatin1String("Heading\nHeading")));
        // Each of the 3,000 paragraphs appears once.
        QCOMPARE(shown.count(QLatin1String("A paragraph.")), 3000);
    }

    void a_newer_rendering_supersedes_an_older_one()
    {
        Area a;
        QVERIFY(a.show_pane());
        QStringList pages;
        connect(&a.preview, &MarkdownPreview::page_shown, [&] { pages << a.browser->toPlainText(); });
        // A long list makes this rendering slow enough to still be running when the next one is
        // asked for.
        a.editor->setPlainText(QStringLiteral("## Old\n\n") + QStringLiteral("- item\n").repeated(5000));
        // Starts the older rendering without waiting for it.
        a.preview._refresh_markdown_preview();
        a.editor->setPlainText(QStringLiteral("New"));
        // `render` waits for the first page shown, which must already be the newer text.
        QVERIFY(a.render());
        a.editor->setPlainText(QStringLiteral("Newer"));
        QVERIFY(a.render());
        // The older page never reached the pane, not even after the newer one.
        QCOMPARE(pages, (QStringList{QStringLiteral("New"), QStringLiteral("Newer")}));

        // Hiding the pane drops a page still being made.
        a.editor->setPlainText(QStringLiteral("Hidden"));
        // This rendering is asked for, then the pane is hidden before its page can arrive.
        a.preview._refresh_markdown_preview();
        a.preview_command.setChecked(false);
        // Showing again renders afresh, so the one "Hidden" page comes from this rendering, not
        // the dropped one.
        QVERIFY(a.show_pane());
        QCOMPARE(pages.last(), QStringLiteral("Hidden"));
        // Three pages in all: the dropped one never arrived late.
        QCOMPARE(pages.size(), 3);
    }

    void deep_nesting_shows_a_page()
    {
        Area a;
        QVERIFY(a.show_pane());
        // Ten thousand quote levels and ten thousand list markers; the rendering must still finish
        // and show both words.
        a.editor->setPlainText(QString(10000, QLatin1Char('>')) + QStringLiteral(" quoted\n\n") +
                               QStringLiteral("- ").repeated(10000) + QStringLiteral("listed\n"));
        QVERIFY(a.render());
        QVERIFY(a.browser->toPlainText().contains(QLatin1String("quoted")));
        QVERIFY(a.browser->toPlainText().contains(QLatin1String("listed")));
    }

    void images_in_the_pane_come_through_the_gate()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fifo = dir.filePath(QStringLiteral("stream.png"));
        // A FIFO named like an image: reading it would block until a writer appears.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QImage picture(6, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(dir.filePath(QStringLiteral("pic.png"))));
        Area a;
        a.path = dir.filePath(QStringLiteral("story.md"));
        QVERIFY(a.show_pane());
        // Covers a Markdown image and an HTML image on the FIFO, two devices that never end, and
        // one ordinary picture beside the document.
        a.editor->setPlainText(QStringLiteral("![f](stream.png)\n\n<img src=\"stream.png\">\n\n![z](/dev/zero)\n\n"
                                              "![u](file:///dev/urandom)\n\n![p](pic.png)\n\nafter the images\n"));
        // The rendering returns, so none of the blocking or endless sources held it.
        QVERIFY(a.render());
        QVERIFY(a.browser->toPlainText().contains(QLatin1String("after the images")));
        QTextDocument* page = a.browser->document();
        // Each refused source carries the broken-image mark as its resource rather than being
        // read.
        for (const char* name : {"stream.png", "/dev/zero", "file:///dev/urandom"})
            QCOMPARE(page->resource(QTextDocument::ImageResource, QUrl(QLatin1String(name))).value<QImage>(),
                     broken_image_mark());
        // The ordinary picture next to the document loads at its real 6x4 size.
        QCOMPARE(page->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic.png"))).value<QImage>().size(),
                 QSize(6, 4));
        // Laying out and drawing the page reads nothing more (a FIFO would hold the window).
        QVERIFY(!a.browser->grab().isNull());
    }

    void links_are_sorted_before_they_leave()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile next(dir.filePath(QStringLiteral("next.md")));
        QVERIFY(next.open(QIODevice::WriteOnly));
        next.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.md")));
        Area a;
        a.path = dir.filePath(QStringLiteral("story.md"));
        QVERIFY(a.show_pane());
        QSignalSpy opened(&a.preview, &MarkdownPreview::open_document_requested);
        const auto click = [&](const QString& link) { Q_EMIT a.browser->anchorClicked(QUrl(link)); };

        // Each of these links is refused by name and reaches neither the desktop nor the
        // open-document signal.
        for (const QString& link : {QStringLiteral("javascript:alert(1)"), QStringLiteral("file:///etc/passwd"),
                                    QStringLiteral("/usr/bin/xterm"), QStringLiteral("evil.desktop")}) {
            click(link);
            QCOMPARE(a.messages().last(), QStringLiteral("Link not opened: ") + link);
        }
        // 200 characters after the scheme are cut to 68, so the shown link is "javascript:" plus
        // 68 letters, 79 characters, then an ellipsis.
        click(QStringLiteral("javascript:") + QString(200, QLatin1Char('x')));
        QCOMPARE(a.messages().last(),
                 QStringLiteral("Link not opened: javascript:") + QString(68, QLatin1Char('x')) + QChar(0x2026));
        // A relative link resolves against the document's folder and is reported by its full path.
        click(QStringLiteral("gone.md"));
        QCOMPARE(a.messages().last(), QStringLiteral("Link not opened: %1 (not found)").arg(dir.filePath(QStringLiteral("gone.md"))));
        click(QStringLiteral("folder.md"));
        // A directory with a `.md` name is refused as not a regular file.
        QCOMPARE(a.messages().last(),
                 QStringLiteral("Link not opened: %1 (not a regular file)").arg(dir.filePath(QStringLiteral("folder.md"))));
        QVERIFY(a.desktop.urls.isEmpty());
        QVERIFY(opened.isEmpty());

        // The fragment is dropped and the resolved file path is what the signal carries.
        click(QStringLiteral("next.md#start"));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), dir.filePath(QStringLiteral("next.md")));
        click(QStringLiteral("mailto:writer@example.org"));
        // A mail link is handed to the desktop.
        QCOMPARE(a.desktop.urls, QList<QUrl>{QUrl(QStringLiteral("mailto:writer@example.org"))});
    }

    void a_linked_document_opens_in_a_new_window()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const QString next = f.write_file(QStringLiteral("next.md"), "# Next");
        QVERIFY(NotepadProbe(w)._open_file_path(f.write_file(QStringLiteral("story.md"), "[next](next.md)")));
        // Clicking the link in the window's pane launches a new program instance with the linked
        // file's path as its only argument.
        Q_EMIT w.preview->anchorClicked(QUrl(QStringLiteral("next.md")));
        QCOMPARE(f.desktop->launches.size(), 1);
        QCOMPARE(f.desktop->launches.at(0).arguments, QStringList{next});
        QCOMPARE(w.status->currentMessage(), QStringLiteral("Opened next.md in a new Kavrel window"));
        QVERIFY(f.prompts->verdict().isEmpty());
    }

    // --- In the window

    void preview_is_refused_for_plain_text()
    {
        // The rest of the file runs against the real window built by the fixture.
        WindowFixture f;
        Notepad& w = *f.window;
        QVERIFY(NotepadProbe(w)._open_file_path(f.write_file(QStringLiteral("notes.txt"), "# not markdown")));
        // A `.txt` document leaves both preview commands disabled.
        QVERIFY(!w.markdown_preview_act->isEnabled());
        QVERIFY(!w.markdown_refresh_preview_act->isEnabled());
        // A shortcut or a stale menu can still ask.
        NotepadProbe(w).markdown_preview()._toggle_markdown_preview(true);
        // The refusal also leaves the command unchecked, so the menu does not show a pane that is
        // not there.
        QVERIFY(!w.markdown_preview_act->isChecked());
        QVERIFY(w.preview->isHidden());
        QCOMPARE(w.status->currentMessage(),
                 QStringLiteral("Markdown preview is available for .md files \u2014 save this document as .md first"));
        QVERIFY(f.prompts->verdict().isEmpty());
    }

    void saving_as_text_closes_the_pane()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const QString md = f.write_file(QStringLiteral("notes.md"), "# Heading\n\nSome *text*.");
        QVERIFY(NotepadProbe(w)._open_file_path(md));
        w.show();
        QVERIFY(w.markdown_preview_act->isEnabled());
        // Triggering a checkable action toggles it on.
        w.markdown_preview_act->trigger();
        QVERIFY(w.markdown_preview_act->isChecked());
        QVERIFY(w.preview->isVisible());
        QVERIFY(w.markdown_refresh_preview_act->isEnabled());
        QTRY_COMPARE(w.preview->toPlainText(), QStringLiteral("Heading\nSome text."));
        // Showing the pane is written to the settings file.
        QVERIFY(kavrel::test::read_bytes(f.settings_path()).contains("\"markdown_preview_visible\": true"));

        // The next save dialog answers with a `.txt` path.
        f.prompts->answer_path(f.home.filePath(QStringLiteral("notes.txt")));
        QVERIFY(w.save_file_as());
        // Saving under a non-Markdown name unchecks and disables the command, hides the pane and
        // records it as not visible.
        QVERIFY(!w.markdown_preview_act->isChecked());
        QVERIFY(!w.markdown_preview_act->isEnabled());
        QVERIFY(w.preview->isHidden());
        QVERIFY(kavrel::test::read_bytes(f.settings_path()).contains("\"markdown_preview_visible\": false"));
        QVERIFY(f.prompts->verdict().isEmpty());
    }

    // A screen reader meets the pane as a read-only document named "Preview" whose text it can
    // read and move through, not as an unnamed label.
    void screen_readers_meet_a_read_only_document()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        QVERIFY(NotepadProbe(w)._open_file_path(f.write_file(QStringLiteral("notes.md"), "# தலைப்பு\n\nSome *text*.")));
        w.show();
        w.markdown_preview_act->trigger();
        QVERIFY(w.preview->isVisible());

        // Queries the interface assistive tools get for the preview widget.
        QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(w.preview);
        QVERIFY(pane);
        QCOMPARE(pane->role(), QAccessible::Document);
        QCOMPARE(pane->text(QAccessible::Name), QStringLiteral("Preview"));
        QVERIFY(pane->state().readOnly);
        QAccessibleTextInterface* text = pane->textInterface();
        QVERIFY(text);
        const QString page = QStringLiteral("தலைப்பு\nSome text.");
        QTRY_COMPARE(text->characterCount(), page.size()); // the page comes from the render thread
        QCOMPARE(text->text(0, text->characterCount()), page);
        // The heading and its line break take the first eight UTF-16 units, so offsets 8 to 12
        // select "Some".
        text->setSelection(0, 8, 12);
        QCOMPARE(w.preview->textCursor().selectedText(), QStringLiteral("Some"));
        QCOMPARE(text->selectionCount(), 1);
        // Out-of-range requests stay inside the text.
        QCOMPARE(text->text(-5, 1000), page);
    }

    void settings_show_the_pane_only_for_markdown()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        // At start-up no document is open: the pane stays hidden whatever the settings say.
        QVERIFY(w.preview->isHidden());
        QVERIFY(probe._open_file_path(f.write_file(QStringLiteral("a.md"), "text")));
        // Setting the preference while a `.md` file is open shows the pane and applies the
        // remembered split.
        probe.change_preferences([](Preferences& p) {
            p.markdown_preview_visible = true;
            p.markdown_preview_split = {300, 600};
        });
        QVERIFY(w.markdown_preview_act->isChecked());
        QVERIFY(!w.preview->isHidden());
        QCOMPARE(probe.markdown_preview()._preview_split_sizes, (QList<int>{300, 600}));

        // A new document closes the pane.
        w.new_file();
        QVERIFY(!w.markdown_preview_act->isChecked());
        QVERIFY(w.preview->isHidden());
        // Asking again through the settings does not show it for the untitled document.
        probe.change_preferences([](Preferences& p) { p.markdown_preview_visible = true; });
        QVERIFY(!w.markdown_preview_act->isChecked());
        QVERIFY(w.preview->isHidden());
        // The stored preference is put back to false rather than left at the value just set.
        QVERIFY(!probe._preference_values().markdown_preview_visible);
    }

    void the_theme_decides_the_colours()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        QVERIFY(probe._open_file_path(f.write_file(QStringLiteral("a.md"), "text [link](https://example.org)")));
        // The dark theme is set before the pane is first shown, so the first page already uses it.
        probe.change_preferences([](Preferences& p) { p.appearance_theme_mode = QStringLiteral("dark"); });
        w.markdown_preview_act->trigger();
        // The dark theme's text colour appears in the page's HTML once the rendering lands.
        QTRY_VERIFY(w.preview->toHtml().contains(QLatin1String("#e8eaed")));
        // Switching theme re-renders the shown pane with the light colour.
        probe.change_preferences([](Preferences& p) { p.appearance_theme_mode = QStringLiteral("light"); });
        QTRY_VERIFY(w.preview->toHtml().contains(QLatin1String("#202124")));
    }
};

// Builds the application object, then runs every private slot above as a test case.
QTEST_MAIN(TestMarkdownPreview)
#include "test_markdown_preview.moc"
