// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/background_load.h"

#include "documents/paths.h"

#include <QFileInfo>
#include <QMetaObject>

namespace kavrel {

BackgroundLoad::BackgroundLoad(LoadRequest request)
    : _request(std::move(request))
{
    _request.cancel = &_cancel;
    _request.piece_bytes = BACKGROUND_LOAD_PIECE_BYTES;
    _worker = std::thread([this] {
        _result = load_text_document(_request);
        _done = true;
        // Queued to this object: dropped unread if the load is destroyed before it arrives.
        QMetaObject::invokeMethod(this, &BackgroundLoad::finished, Qt::QueuedConnection);
    });
}

BackgroundLoad::~BackgroundLoad()
{
    _cancel = true;
    if (_worker.joinable())
        _worker.join();
}

std::unique_ptr<BackgroundLoad> BackgroundLoad::start_if_large(const LoadRequest& request)
{
    const std::optional<QString> normalized = normalize_path(request.path, request.home, request.working_dir);
    if (!normalized)
        return nullptr;
    const QFileInfo info(*normalized);
    if (!info.isFile() || info.size() < BACKGROUND_LOAD_MIN_BYTES)
        return nullptr;
    return std::make_unique<BackgroundLoad>(request);
}

std::variant<LoadedDocument, UserMessage> BackgroundLoad::take_result()
{
    if (_worker.joinable())
        _worker.join();
    return std::move(_result);
}

} // namespace kavrel
