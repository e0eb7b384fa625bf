// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "markdown/markdown_page.h"

#include <QFont>
#include <QPointer>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace kavrel {

// What a page is made from.
struct MarkdownRenderRequest {
    QString markdown;
    QFont font;
    bool dark = false;                  // the dark colours (screen only)
    std::optional<QString> folder;      // the document's folder, where its images may come from
};

// The thread on which Markdown pages are made: the conversion, the code highlighting (which is
// not thread-safe, so it runs here and nowhere else) and the reading of the page into its text
// document, which is most of the time a long page takes. The caller's thread only takes the
// finished page. Work runs in the order it is given; the object's destructor drops the work
// not yet started and waits for the one running.
class MarkdownRenderer {
public:
    MarkdownRenderer();
    ~MarkdownRenderer();
    MarkdownRenderer(const MarkdownRenderer&) = delete;
    MarkdownRenderer& operator=(const MarkdownRenderer&) = delete;

    // What a rendering hands back: the page, moved to the receiver's thread and without a
    // parent; null when this build has no Markdown converter.
    using Done = std::function<void(std::unique_ptr<MarkdownPage> page)>;

    // Makes the page on the render thread and runs `done` on `receiver`'s thread. `superseded`
    // is asked on the render thread before each long step and again on the receiver's thread
    // before `done`: once it says true, the work stops and `done` never runs. Nor does it when
    // `receiver` is gone.
    void render(MarkdownRenderRequest request, QObject* receiver, std::function<bool()> superseded, Done done);

    // Makes the page and waits for it (the PDF export prints at once); the page belongs to the
    // calling thread. Null when this build has no Markdown converter.
    std::unique_ptr<MarkdownPage> render_now(const MarkdownRenderRequest& request);

    // The thread pages are made on (tests check that the work leaves the caller's).
    QThread* thread() const { return _thread.get(); }

private:
    void _run();
    // False when the renderer is stopping and takes no more work.
    bool _post(std::function<void()> work);

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _queue;
    bool _stopping = false;
    bool _started = false;
    std::unique_ptr<QThread> _thread;
};

// The page of `request` made on the calling thread, which then owns it; null when this build
// has no converter. Stops early, giving null too, once `superseded` says true.
std::unique_ptr<MarkdownPage> make_markdown_page(const MarkdownRenderRequest& request,
                                                 const std::function<bool()>& superseded = {});

} // namespace kavrel
