#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>

namespace uikit {

// Work that finishes in several places, joined without a waiting thread: each piece enter()s
// before it starts and leave()s when it is done (from any thread); notify() runs its block on
// the main thread once every piece has left. A group is shared: copies are the same group.
class DispatchGroup
{
public:
    DispatchGroup();

    void enter();
    // A leave() without its enter() is ignored rather than letting the count go negative.
    void leave();
    // Runs `block` on the main thread when the count is zero: at the next turn of the event loop
    // if it is zero now. Not run when `context` is gone by then. Each block runs once.
    void notify(QObject* context, std::function<void()> block);

    int pending() const;

private:
    struct Waiter
    {
        QPointer<QObject> context;
        std::function<void()> block;
    };
    struct State
    {
        mutable std::mutex mutex;
        int count = 0;
        std::vector<Waiter> waiters;
    };
    static void release(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
};

} // namespace uikit
