// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/markdown_preview.h"

#include "editor/code_editor.h"
#include "markdown/markdown_page.h"
#include "markdown/markdown_renderer.h"
#include "markdown/preview_links.h"
#include "markdown/preview_split.h"
#include "platform/regular_file.h"
#include "settings/preferences.h"
#include "ui/desktop.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QPointer>
#include <QTextBrowser>
#include <QTextDocument>

#include <algorithm>

namespace kavrel {

// Keeps a rendered preview of the editor's Markdown text in a pane beside it. Edits and font
// changes restart a single-shot timer, the timer's rendering hands the text to the renderer, and
// _show_page swaps each finished page into the pane. One shared generation counter links these
// steps: each new rendering and each hiding bumps it, and the renderer's cancel check compares it
// with the number taken when that rendering was asked for, so pages that are out of date are
// dropped. The pane's visibility, its split widths and whether it updates live or on demand are
// kept here and saved through Preferences. Without a document-path callback, no file counts as
// Markdown.
bool is_markdown_path(const std::optional<QString>& path)
{
    // A document with no path, such as an unsaved one, never counts as Markdown.
    if (!path)
        return false;
    const QString suffix = QFileInfo(*path).suffix().toLower();
    // The base name must not be empty, so "notes.MD" and "a.tar.md" count, but a bare ".md" does
    // not.
    return !QFileInfo(*path).completeBaseName().isEmpty() &&
           (suffix == QLatin1String("md") || suffix == QLatin1String("markdown"));
}

MarkdownPreview::MarkdownPreview(CodeEditor* editor, QTextBrowser* preview, QSplitter* splitter, Desktop& desktop,
                                 MarkdownRenderer& renderer, QObject* parent)
    : QObject(parent), _editor(editor), _preview(preview), _splitter(splitter), _desktop(desktop), _renderer(renderer)
{
    // Each keystroke restarts the timer, so a rendering runs PREVIEW_DELAY_MS after the last
    // change rather than once per change.
    _preview_timer.setSingleShot(true);
    _preview_timer.setInterval(PREVIEW_DELAY_MS);
    connect(&_preview_timer, &QTimer::timeout, this, &MarkdownPreview::_refresh_markdown_preview);
    connect(_editor, &QPlainTextEdit::textChanged, this, &MarkdownPreview::_schedule_preview_refresh);
    connect(_splitter, &QSplitter::splitterMoved, this, &MarkdownPreview::_on_preview_splitter_moved);
    // The pane opens links itself: addresses go to the system's browser, "#id" to the heading.
    _preview->setOpenLinks(false);
    _preview->setOpenExternalLinks(false);
    connect(_preview, &QTextBrowser::anchorClicked, this, &MarkdownPreview::_open_link);
    // A font-size change schedules a rendering; a theme change (a new palette) renders at once.
    _editor->installEventFilter(this);
}

MarkdownPreview::~MarkdownPreview() = default;

void MarkdownPreview::set_commands(QAction* preview_command, QAction* refresh_command)
{
    // Both actions are connected straight away, so both must be non-null here.
    _preview_command = preview_command;
    _refresh_command = refresh_command;
    connect(_preview_command, &QAction::toggled, this, &MarkdownPreview::_toggle_markdown_preview);
    connect(_refresh_command, &QAction::triggered, this, &MarkdownPreview::_refresh_markdown_preview_now);
}

void MarkdownPreview::set_document_path(std::function<std::optional<QString>()> path)
{
    _document_path = std::move(path);
}

void MarkdownPreview::set_dark_mode(std::function<bool()> dark)
{
    _dark_mode = std::move(dark);
}

void MarkdownPreview::apply_preferences(const Preferences& p)
{
    // A saved split is taken only when it has exactly two positive widths; {0, 400}, for example,
    // keeps the widths already held.
    if (p.markdown_preview_split.size() == 2 && p.markdown_preview_split[0] > 0 && p.markdown_preview_split[1] > 0)
        _preview_split_sizes = p.markdown_preview_split;
    const bool was_shown = _markdown_preview_visible;
    // Cleared first so that both paths start from a hidden pane: the toggle then stores no split
    // from a pane that is not shown.
    _markdown_preview_visible = false;
    if (p.markdown_preview_visible && _current_file_is_markdown()) {
        _set_preview_checked_quietly(true);
        // Showing goes through the toggle, so the split, the first-page flag and the first
        // rendering match a user's toggle.
        _toggle_markdown_preview(true);
        return;
    }
    if (was_shown)
        _preview_timer.stop();
    _set_preview_checked_quietly(false);
    _preview->hide();
    _update_refresh_command();
}

void MarkdownPreview::store_preferences(Preferences& p) const
{
    p.markdown_preview_visible = _markdown_preview_visible;
    p.markdown_preview_split = _preview_split_sizes;
}

bool MarkdownPreview::_current_file_is_markdown() const
{
    return is_markdown_path(_document_path ? _document_path() : std::nullopt);
}

void MarkdownPreview::_set_preview_checked_quietly(bool checked)
{
    if (!_preview_command)
        return;
    // Blocks toggled, which would otherwise call _toggle_markdown_preview a second time.
    const QSignalBlocker blocker(_preview_command);
    _preview_command->setChecked(checked);
}

void MarkdownPreview::_update_refresh_command()
{
    if (_refresh_command)
        _refresh_command->setEnabled(_markdown_preview_visible && _current_file_is_markdown());
}

void MarkdownPreview::_toggle_markdown_preview(bool enabled)
{
    // The command is unchecked quietly again, so it never stays checked for a file the pane cannot
    // show.
    if (enabled && !_current_file_is_markdown()) {
        _set_preview_checked_quietly(false);
        Q_EMIT status_message(
            QStringLiteral("Markdown preview is available for .md files \u2014 save this document as .md first"), 4000);
        return;
    }
    if (!enabled && _markdown_preview_visible) {
        const QList<int> sizes = _splitter->sizes();
        // The sizes are taken before hiding and only while the preview has width, so a collapsed
        // pane does not replace the remembered split.
        if (sizes.size() == 2 && sizes[1] > 0)
            _preview_split_sizes = sizes;
    }
    _markdown_preview_visible = enabled;
    _preview->setVisible(enabled);
    _update_refresh_command();
    if (enabled) {
        _apply_preview_split_sizes();
        // The first page after showing keeps the top instead of following the end.
        _pane_just_shown = true;
        _refresh_markdown_preview();
        Q_EMIT status_message(QStringLiteral("Markdown preview shown"), 2000);
    } else {
        _preview_timer.stop();
        // A page still being made is not wanted any more.
        ++*_render_generation;
        _pending_render = false;
        Q_EMIT status_message(QStringLiteral("Markdown preview hidden"), 2000);
    }
    Q_EMIT preferences_changed();
}

void MarkdownPreview::_apply_preview_split_sizes()
{
    const std::array<int, 2> widths = preview_split_widths(_splitter->width(), _preview_split_sizes);
    _splitter->setSizes({widths[0], widths[1]});
}

void MarkdownPreview::_on_preview_splitter_moved(int, int)
{
    if (!_markdown_preview_visible)
        return;
    const QList<int> sizes = _splitter->sizes();
    // A drag that collapses either side is not remembered.
    if (sizes.size() != 2 || sizes[0] <= 0 || sizes[1] <= 0)
        return;
    _preview_split_sizes = sizes;
    Q_EMIT preferences_changed_deferred();
}

void MarkdownPreview::_schedule_preview_refresh()
{
    if (!_markdown_preview_visible)
        return;
    // In on-demand mode an edit only marks the page stale; the refresh command renders it.
    if (!_preview_live) {
        _preview_stale = true;
        return;
    }
    _preview_timer.start();
}

void MarkdownPreview::_refresh_markdown_preview()
{
    if (!_markdown_preview_visible)
        return;
    const QString text = _editor->toPlainText();
    // Code points: UTF-16 units less the second halves of surrogate pairs, counted only when
    // the units alone pass the limit.
    qsizetype characters = text.size();
    // For example, with limit L, text of L+3 units holding 4 surrogate pairs counts L-1 code
    // points and so stays live.
    if (characters > PREVIEW_LIVE_LIMIT_CHARS)
        characters -= std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLowSurrogate(); });
    const bool short_enough = characters <= PREVIEW_LIVE_LIMIT_CHARS;
    // The message appears only when the mode changes from live to on-demand, not on each later
    // rendering.
    if (_preview_live && !short_enough)
        Q_EMIT status_message(
            QStringLiteral("Large document \u2014 preview now updates on demand (Markdown \u203a Refresh Preview)"),
            6000);
    // The mode is decided again on every rendering, so trimming a large document and refreshing
    // makes the pane live again.
    _preview_live = short_enough;

    // This rendering stands for any that was still due, and for any page still being made.
    _preview_timer.stop();
    const quint64 generation = ++*_render_generation;
    _pending_render = true;
    _preview_stale = false;

    MarkdownRenderRequest request;
    request.markdown = text;
    request.font = _editor->font();
    // Without a dark-mode callback the page is rendered light.
    request.dark = _dark_mode ? _dark_mode() : false;
    // The page's images are looked up in this folder; an unsaved document gives none, so it shows
    // only inline images.
    if (const std::optional<QString> path = _document_path ? _document_path() : std::nullopt)
        request.folder = QFileInfo(*path).absolutePath();
    // The check holds its own share of the counter and reports cancelled as soon as a later
    // rendering or a hiding has raised it past this one's number.
    const std::shared_ptr<std::atomic<quint64>> current = _render_generation;
    _renderer.render(
        std::move(request), this, [current, generation] { return current->load() != generation; },
        [this](std::unique_ptr<MarkdownPage> page) { _show_page(std::move(page)); });
}

void MarkdownPreview::_show_page(std::unique_ptr<MarkdownPage> page)
{
    // Cleared even when the pane has been hidden meanwhile, so no rendering stays marked as
    // pending.
    _pending_render = false;
    if (!_markdown_preview_visible)
        return;
    // A null page means the build has no converter.
    if (!page) {
        _preview->setPlainText(
            QStringLiteral("The Markdown preview needs a Markdown converter that this build does not have."));
        Q_EMIT page_shown();
        return;
    }
    QScrollBar* bar = _preview->verticalScrollBar();
    const int position = bar->value();
    // A pane just shown, or given another document, keeps its place (the top, the first time).
    // Otherwise a pane at its end follows the end as the text grows; one too short to scroll
    // yet does so while the writer works at the end of the document.
    const bool at_end = bar->maximum() > 0 ? position >= bar->maximum() - 2 : _editor->textCursor().atEnd();
    const bool at_bottom = !_pane_just_shown && at_end;
    _pane_just_shown = false;

    if (_preview->font() != _editor->font())
        _preview->setFont(_editor->font());

    // The one it replaces goes once the event loop is back, after the pane has shown the new
    // page: its teardown is not part of the wait for the preview. The pane deletes its own
    // first document itself as it lets go of it.
    MarkdownPage* shown = page.release();
    shown->setParent(_preview);
    const QPointer<QTextDocument> previous = _preview->document();
    _preview->setDocument(shown);
    // A page with no size yet is laid out to the viewport's width.
    if (shown->pageSize().isNull())
        shown->setPageSize(QSizeF(_preview->viewport()->width(), -1));
    // The QPointer gives null if the old document is already gone; only a document parented to the
    // pane is deleted here.
    if (previous && previous->parent() == _preview)
        previous->deleteLater();

    // The old position is clamped to the new page: 900 on a page whose maximum is now 600 gives
    // 600.
    bar->setValue(at_bottom ? bar->maximum() : std::min(position, bar->maximum()));
    Q_EMIT page_shown();
}

void MarkdownPreview::_refresh_markdown_preview_now()
{
    if (!_markdown_preview_visible) {
        Q_EMIT status_message(QStringLiteral("Markdown preview is not shown"), 2000);
        return;
    }
    _preview_timer.stop();
    // This also renders in on-demand mode, which is how a large document's preview is brought up
    // to date.
    _refresh_markdown_preview();
    Q_EMIT status_message(QStringLiteral("Preview refreshed"), 1500);
}

void MarkdownPreview::_update_markdown_preview_availability()
{
    const bool markdown = _current_file_is_markdown();
    if (_preview_command)
        _preview_command->setEnabled(markdown);
    // The pane is hidden once the document no longer counts as Markdown; otherwise a shown pane
    // renders the document again.
    if (!markdown && _markdown_preview_visible) {
        _set_preview_checked_quietly(false);
        _toggle_markdown_preview(false);
    } else if (markdown && _markdown_preview_visible) {
        // Possibly another document: no end of the old page to follow.
        _pane_just_shown = true;
        _refresh_markdown_preview();
    }
    _update_refresh_command();
}

bool MarkdownPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _editor) {
        switch (event->type()) {
        case QEvent::FontChange:
            _schedule_preview_refresh();
            break;
        case QEvent::PaletteChange:
        case QEvent::ApplicationPaletteChange:
            // One rendering for the several palette events of one theme change.
            if (_markdown_preview_visible && !_theme_refresh_pending) {
                _theme_refresh_pending = true;
                // A zero-delay timer runs after the palette events now queued, and the flag folds
                // them into one rendering.
                QTimer::singleShot(0, this, [this] {
                    _theme_refresh_pending = false;
                    _refresh_markdown_preview();
                });
            }
            break;
        default:
            break;
        }
    }
    // Events are only watched, never consumed: the editor still receives them.
    return QObject::eventFilter(watched, event);
}

void MarkdownPreview::_open_link(const QUrl& url)
{
    const std::optional<QString> path = _document_path ? _document_path() : std::nullopt;
    const PreviewLink link =
        classify_preview_link(url, path ? std::optional<QString>(QFileInfo(*path).absolutePath()) : std::nullopt);
    const auto refuse = [this](const QString& what) {
        // A link can be as long as a paragraph: the message names its start.
        const QString shown = what.size() > 80 ? what.left(79) + QChar(0x2026) : what;
        Q_EMIT status_message(QStringLiteral("Link not opened: %1").arg(shown), 6000);
    };
    switch (link.action) {
    case PreviewLinkAction::Anchor:
        _preview->scrollToAnchor(link.target);
        return;
    case PreviewLinkAction::Desktop:
        _desktop.open_url(url);
        return;
    case PreviewLinkAction::Document:
        // The link's final symbolic link is followed here, unlike the page images, which refuse
        // one.
        switch (regular_file_status(link.target, FinalLink::Follow)) {
        case RegularFileStatus::Ok:
            Q_EMIT open_document_requested(link.target);
            return;
        case RegularFileStatus::Missing:
            refuse(link.target + QStringLiteral(" (not found)"));
            return;
        // Anything else that exists, such as a folder or a device, is refused.
        default:
            refuse(link.target + QStringLiteral(" (not a regular file)"));
            return;
        }
    case PreviewLinkAction::Refuse:
        refuse(link.target);
        return;
    }
}

} // namespace kavrel
