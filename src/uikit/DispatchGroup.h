#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace uikit {

// Work that finishes in several places, joined without a waiting thread: each piece enter()s
// before it starts and leave()s when it is done; notify() runs its block on the main thread once
// every piece has left. A group is shared: copies are the same group.
//
// Threads: enter(), notify() and pending() on the main thread. leave() from any thread; from
// another one it is counted on the main thread, so the count is only ever touched there and
// needs no lock.
class DispatchGroup {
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
    struct Waiter {
        QPointer<QObject> context;
        std::function<void()> block;
    };
    struct State {
        int count = 0;
        std::vector<Waiter> waiters;
    };
    static void leave(const std::shared_ptr<State>& state);
    static void release(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
};

}   // namespace uikit
