// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/background_load.h"

#include "documents/paths.h"

#include <QFileInfo>
#include <QMetaObject>

#include <utility>

namespace kavrel {

BackgroundLoad::BackgroundLoad(LoadRequest request)
    : _request(std::move(request))
{
    // The worker polls this flag through the request, so setting it in the destructor makes
    // load_text_document stop early.
    _request.cancel = &_cancel;
    _request.piece_bytes = BACKGROUND_LOAD_PIECE_BYTES;
    // Runs on the worker thread, so each piece is queued under _pieces_lock.
    _request.on_piece = [this](QString&& piece) {
        bool first_waiting = false;
        {
            const std::lock_guard<std::mutex> hold(_pieces_lock);
            // Only the empty-to-waiting change posts pieces_ready, so one signal covers every
            // piece added until take_pieces empties the vector again.
            first_waiting = _pieces.empty();
            _pieces.push_back(std::move(piece));
        }
        // Queued to this object like `finished`, and once for as many pieces as wait.
        if (first_waiting)
            QMetaObject::invokeMethod(this, &BackgroundLoad::pieces_ready, Qt::QueuedConnection);
    };
    // _worker is the last member, so every other field is built before the thread can touch it.
    _worker = std::thread([this] {
        _result = load_text_document(_request);
        // Set only after _result is written, so is_finished() never reports a result that is still
        // being filled in.
        _done = true;
        // Queued to this object: dropped unread if the load is destroyed before it arrives.
        QMetaObject::invokeMethod(this, &BackgroundLoad::finished, Qt::QueuedConnection);
    });
}

BackgroundLoad::~BackgroundLoad()
{
    // Cancel before joining, or the destructor would wait for the whole file to decode.
    _cancel = true;
    if (_worker.joinable())
        _worker.join();
}

std::unique_ptr<BackgroundLoad> BackgroundLoad::start_if_large(const LoadRequest& request)
{
    const std::optional<QString> normalized = normalize_path(request.path, request.home, request.working_dir);
    // A path that cannot be normalized gets no background load.
    if (!normalized)
        return nullptr;
    const QFileInfo info(*normalized);
    // Directories, missing files and files under 2 MiB open the ordinary way.
    if (!info.isFile() || info.size() < BACKGROUND_LOAD_MIN_BYTES)
        return nullptr;
    return std::make_unique<BackgroundLoad>(request);
}

std::vector<QString> BackgroundLoad::take_pieces()
{
    const std::lock_guard<std::mutex> hold(_pieces_lock);
    return std::exchange(_pieces, {});
}

std::variant<LoadedDocument, UserMessage> BackgroundLoad::take_result()
{
    // Joining first ensures the worker has finished writing _result before it is read.
    if (_worker.joinable())
        _worker.join();
    std::vector<QString> rest = take_pieces();
    // Pieces still waiting are handed over only with a streamed document; for any other result
    // they are dropped.
    if (auto* doc = std::get_if<LoadedDocument>(&_result); doc && doc->streamed)
        doc->pieces = std::move(rest);
    // Moves the result out, which is why take_result is valid once.
    return std::move(_result);
}

} // namespace kavrel
