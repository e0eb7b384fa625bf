// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/markdown_renderer.h"

#include "markdown/markdown_convert.h"
#include "markdown/markdown_html.h"

#include <QThread>

#include <future>

namespace kavrel {

std::unique_ptr<MarkdownPage> make_markdown_page(const MarkdownRenderRequest& request,
                                                 const std::function<bool()>& superseded)
{
    const auto stop = [&superseded] { return superseded && superseded(); };
    if (stop())
        return nullptr;
    const std::optional<QString> html = styled_markdown_page(request.markdown, request.font, request.dark);
    if (!html || stop())
        return nullptr;
    auto page = std::make_unique<MarkdownPage>(request.folder);
    page->setUndoRedoEnabled(false);
    // No page size yet: nothing is laid out here, only once the pane gives the page its own
    // width (the layout is then done once, not twice).
    page->setPageSize(QSizeF(0, 0));
    read_styled_page(*page, *html, request.font);
    if (stop())
        return nullptr;
    page->load_images();
    return page;
}

// The thread starts with the first page asked for: a window that never shows Markdown keeps
// no thread for it.
MarkdownRenderer::MarkdownRenderer() : _thread(QThread::create([this] { _run(); }))
{
    _thread->setObjectName(QStringLiteral("Markdown render"));
}

MarkdownRenderer::~MarkdownRenderer()
{
    {
        const std::lock_guard lock(_mutex);
        _stopping = true;
        _queue.clear();
    }
    _wake.notify_all();
    _thread->wait();
}

void MarkdownRenderer::_run()
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            if (_stopping)
                return;
            work = std::move(_queue.front());
            _queue.pop_front();
        }
        work();
    }
}

bool MarkdownRenderer::_post(std::function<void()> work)
{
    {
        const std::lock_guard lock(_mutex);
        if (_stopping)
            return false;
        _queue.push_back(std::move(work));
        if (!_started) {
            _started = true;
            _thread->start();
        }
    }
    _wake.notify_one();
    return true;
}

void MarkdownRenderer::render(MarkdownRenderRequest request, QObject* receiver, std::function<bool()> superseded,
                              Done done)
{
    QPointer<QObject> target(receiver);
    QThread* target_thread = receiver->thread();
    _post([request = std::move(request), target, target_thread, superseded = std::move(superseded),
           done = std::move(done)]() mutable {
        if (!target)
            return;
        const bool available = markdown_converter_available();
        std::unique_ptr<MarkdownPage> page = available ? make_markdown_page(request, superseded) : nullptr;
        if (available && !page)
            return; // superseded
        if (page)
            page->moveToThread(target_thread);
        // The page rides in a shared holder: a queued call's function must be copyable, and
        // when the receiver goes before it runs, the holder deletes the page.
        auto holder = std::make_shared<std::unique_ptr<MarkdownPage>>(std::move(page));
        QMetaObject::invokeMethod(
            target.data(),
            [holder, superseded = std::move(superseded), done = std::move(done)] {
                if (superseded && superseded())
                    return;
                done(std::move(*holder));
            },
            Qt::QueuedConnection);
    });
}

std::unique_ptr<MarkdownPage> MarkdownRenderer::render_now(const MarkdownRenderRequest& request)
{
    QThread* caller = QThread::currentThread();
    std::promise<std::unique_ptr<MarkdownPage>> promise;
    std::future<std::unique_ptr<MarkdownPage>> result = promise.get_future();
    const bool posted = _post([&request, &promise, caller] {
        std::unique_ptr<MarkdownPage> page = make_markdown_page(request);
        if (page)
            page->moveToThread(caller);
        promise.set_value(std::move(page));
    });
    return posted ? result.get() : nullptr;
}

} // namespace kavrel
