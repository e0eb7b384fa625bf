// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QSplitter;
class QTextBrowser;

namespace kavrel {

class CodeEditor;
class Desktop;
class MarkdownPage;
class MarkdownRenderer;
struct Preferences;

// Whether a path names a Markdown document: its extension, in lower case, is ".md" or
// ".markdown". An untitled document (no path) is not one.
bool is_markdown_path(const std::optional<QString>& path);

// The Markdown preview beside the editor: showing and hiding the pane, which commands are
// available, the remembered divider, rendering after a pause in typing (or only on demand for
// very large documents), keeping the pane's scroll position, and following the editor's font
// and the theme. Pages are made on the `MarkdownRenderer`'s thread: the window's thread only
// hands the finished page to the pane, and a newer rendering supersedes an older one still
// under way. Links in the pane are sorted by `classify_preview_link`: addresses open through
// `Desktop`, links to a heading scroll there, Markdown and text files open in a new window,
// and everything else is refused with a message that names it.
class MarkdownPreview : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void status_message(const QString& text, int timeout_ms);
    // The pane was shown or hidden: save the preferences now.
    void preferences_changed();
    // The divider moved: save once it has come to rest.
    void preferences_changed_deferred();
    // A link in the pane leads to this local Markdown or text file: open it in a new window.
    void open_document_requested(const QString& path);
    // The pane took a newly made page (or the notice that no converter is available).
    void page_shown();

public:
    static constexpr int PREVIEW_LIVE_LIMIT_CHARS = 200000;
    static constexpr int PREVIEW_DELAY_MS = 300;

    MarkdownPreview(CodeEditor* editor, QTextBrowser* preview, QSplitter* splitter, Desktop& desktop,
                    MarkdownRenderer& renderer, QObject* parent = nullptr);
    ~MarkdownPreview() override;

    // The "Preview" (checkable) and "Refresh Preview" commands this area runs.
    void set_commands(QAction* preview_command, QAction* refresh_command);
    // Where the open document's path and the dark-mode decision come from.
    void set_document_path(std::function<std::optional<QString>()> path);
    void set_dark_mode(std::function<bool()> dark);

    // The apply step: the remembered divider, and the pane shown only when it is wanted and the
    // open document is a Markdown document.
    void apply_preferences(const Preferences& preferences);
    void store_preferences(Preferences& preferences) const;

    bool _current_file_is_markdown() const;
    void _toggle_markdown_preview(bool enabled);
    void _refresh_markdown_preview_now();
    // Enables the commands for the open document, closes the pane for any other than Markdown,
    // renders it for a Markdown one.
    void _update_markdown_preview_availability();
    // After an edit or a font-size change: render 300 ms after the last of a burst.
    void _schedule_preview_refresh();
    // Starts making the page; the pane takes it when it is ready (`page_shown`).
    void _refresh_markdown_preview();
    // Whether a page is being made for the pane.
    bool _rendering() const { return _pending_render; }
    void _apply_preview_split_sizes();
    void _on_preview_splitter_moved(int position, int index);

    bool _markdown_preview_visible = false;
    QList<int> _preview_split_sizes;
    QTimer _preview_timer;
    bool _preview_live = true;
    bool _preview_stale = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _set_preview_checked_quietly(bool checked);
    void _update_refresh_command();
    void _open_link(const QUrl& url);
    void _show_page(std::unique_ptr<MarkdownPage> page);

    CodeEditor* _editor;
    QTextBrowser* _preview;
    QSplitter* _splitter;
    Desktop& _desktop;
    MarkdownRenderer& _renderer;
    // Raised by every rendering; work made for an older value is dropped.
    std::shared_ptr<std::atomic<quint64>> _render_generation = std::make_shared<std::atomic<quint64>>(0);
    bool _pending_render = false;
    QAction* _preview_command = nullptr;
    QAction* _refresh_command = nullptr;
    std::function<std::optional<QString>()> _document_path;
    std::function<bool()> _dark_mode;
    bool _theme_refresh_pending = false;
    // Set until the first rendering after the pane was shown or its document may have changed.
    bool _pane_just_shown = false;
};

} // namespace kavrel
