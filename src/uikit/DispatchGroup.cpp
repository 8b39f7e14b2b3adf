/*
 * Keeps a shared count and waiter list that only the main thread touches. A leave() from another
 * thread is posted there, and reaching zero schedules a release that runs the waiters whose
 * context still exists.
 */
#include "DispatchGroup.h"

#include "Dispatch.h"

#include <QCoreApplication>
#include <QThread>

namespace uikit {

namespace {
bool onTheMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}
}   // namespace

DispatchGroup::DispatchGroup()
    : m_state(std::make_shared<State>())
{
}

void DispatchGroup::enter()
{
    Q_ASSERT(onTheMainThread());
    ++m_state->count;
}

void DispatchGroup::leave()
{
    if (!onTheMainThread()) {
        // The lambda holds its own copy of the shared state, so the count outlives every group
        // copy until the posted leave runs.
        onMainThread(qApp, [state = m_state] { leave(state); });
        return;
    }
    leave(m_state);
}

void DispatchGroup::leave(const std::shared_ptr<State>& state)
{
    if (state->count == 0)
        return;
    if (--state->count == 0)
        release(state);
}

void DispatchGroup::notify(QObject* context, std::function<void()> block)
{
    Q_ASSERT(onTheMainThread());
    m_state->waiters.push_back({context, std::move(block)});
    if (m_state->count == 0)
        release(m_state);
}

int DispatchGroup::pending() const
{
    return m_state->count;
}

void DispatchGroup::release(const std::shared_ptr<State>& state)
{
    // At the next turn of the event loop; whoever entered again meanwhile waits for the next zero.
    onMainThread(qApp, [state] {
        if (state->count > 0)
            return;
        std::vector<Waiter> ready;
        // Swapped out first, so a block that calls notify() adds to a fresh list instead of the
        // one being walked.
        ready.swap(state->waiters);
        for (Waiter& waiter : ready) {
            if (waiter.context)
                waiter.block();
        }
    });
}

}   // namespace uikit
