// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace kavrel {

// How a background thread reaches the object that started it without outliving it. The owner
// keeps a WorkerLink as a member; each worker takes a Handle. While the owner lives, a handle
// runs a function on it under the link's mutex; once the owner is destroyed (the link cut), the
// handle runs nothing. The owner's destruction waits only for a call already running, never for
// the worker itself.
template <typename Owner>
class WorkerLink {
    struct State {
        explicit State(Owner* o) : owner(o) {}
        std::mutex mutex;
        Owner* owner;
    };

public:
    class Handle {
    public:
        // Runs `f(owner)` while the owner lives. Returns its result (a function without one:
        // true), or none (false) once the link is cut.
        template <typename F>
        auto with(F&& f) const
        {
            using Result = std::invoke_result_t<F, Owner&>;
            std::lock_guard lock(state_->mutex);
            if constexpr (std::is_void_v<Result>) {
                if (!state_->owner)
                    return false;
                std::forward<F>(f)(*state_->owner);
                return true;
            } else {
                if (!state_->owner)
                    return std::optional<Result>();
                return std::optional<Result>(std::forward<F>(f)(*state_->owner));
            }
        }

    private:
        friend class WorkerLink;
        explicit Handle(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    explicit WorkerLink(Owner* owner) : state_(std::make_shared<State>(owner)) {}
    ~WorkerLink() { cut(); }
    WorkerLink(const WorkerLink&) = delete;
    WorkerLink& operator=(const WorkerLink&) = delete;

    Handle handle() const { return Handle(state_); }

    // From now on no handle reaches the owner.
    void cut()
    {
        std::lock_guard lock(state_->mutex);
        state_->owner = nullptr;
    }

private:
    std::shared_ptr<State> state_;
};

} // namespace kavrel
