// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/document_loader.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>

namespace kavrel {

// Files at least this large are read and decoded off the window's thread at start-up, so the
// window can be built and shown meanwhile; smaller ones open before it shows, as fast.
inline constexpr qint64 BACKGROUND_LOAD_MIN_BYTES = 2 * 1048576;
// The size of the pieces a UTF-8 file is decoded into, for the window to take one at a time.
inline constexpr qsizetype BACKGROUND_LOAD_PIECE_BYTES = 4 * 1048576;

// One file read, checked and decoded by load_text_document on a thread of its own (UTF-8 in
// pieces of BACKGROUND_LOAD_PIECE_BYTES). Each piece is ready to take (take_pieces) as soon as
// it is decoded, and `pieces_ready` tells the thread that started the load (through its event
// loop) when pieces wait where none did; so the window can put the text in while the rest is
// still being decoded. `finished` follows once the result is ready; take_result() hands it
// over. Destroying the load stops the reading where it stands and waits for the thread, so no
// thread outlives it and nothing is delivered afterwards.
class BackgroundLoad : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void pieces_ready();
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

    // The pieces decoded since the last call, in order.
    std::vector<QString> take_pieces();

    // The result; waits for the thread when it has not finished yet. Valid once. A UTF-8
    // document comes as `streamed` with the pieces not taken yet in `pieces` (all of them for
    // a taker that took none). Any other result means that pieces taken before are void.
    std::variant<LoadedDocument, UserMessage> take_result();

private:
    LoadRequest _request;
    std::atomic<bool> _cancel{false};
    std::atomic<bool> _done{false};
    std::variant<LoadedDocument, UserMessage> _result;
    std::mutex _pieces_lock;
    std::vector<QString> _pieces; // decoded, not taken yet
    std::thread _worker;
};

} // namespace kavrel
