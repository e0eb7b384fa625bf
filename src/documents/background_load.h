// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/document_loader.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>
#include <variant>

namespace kavrel {

// Files at least this large are read and decoded off the window's thread at start-up, so the
// window can be built and shown meanwhile; smaller ones open before it shows, as fast.
inline constexpr qint64 BACKGROUND_LOAD_MIN_BYTES = 2 * 1048576;
// The size of the pieces a UTF-8 file is decoded into, for the window to take one at a time.
inline constexpr qsizetype BACKGROUND_LOAD_PIECE_BYTES = 4 * 1048576;

// One file read, checked and decoded by load_text_document on a thread of its own (UTF-8 in
// pieces of BACKGROUND_LOAD_PIECE_BYTES). `finished`
// is emitted on the thread that started the load (through its event loop) once the result is
// ready; take_result() hands it over. Destroying the load stops the reading where it stands and
// waits for the thread, so no thread outlives it and a result is never delivered afterwards.
class BackgroundLoad : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void finished();

public:
    // Starts at once.
    explicit BackgroundLoad(LoadRequest request);
    ~BackgroundLoad() override;

    // Starts a load of `request.path` when it names a regular file of at least
    // BACKGROUND_LOAD_MIN_BYTES; otherwise none, and the caller opens the file the ordinary way.
    static std::unique_ptr<BackgroundLoad> start_if_large(const LoadRequest& request);

    // The path as the request gave it.
    const QString& path() const { return _request.path; }
    bool is_finished() const { return _done.load(); }

    // The result; waits for the thread when it has not finished yet. Valid once.
    std::variant<LoadedDocument, UserMessage> take_result();

private:
    LoadRequest _request;
    std::atomic<bool> _cancel{false};
    std::atomic<bool> _done{false};
    std::variant<LoadedDocument, UserMessage> _result;
    std::thread _worker;
};

} // namespace kavrel
