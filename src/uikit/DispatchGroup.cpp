#include "DispatchGroup.h"

#include "Dispatch.h"

#include <QCoreApplication>

namespace uikit {

DispatchGroup::DispatchGroup()
    : m_state(std::make_shared<State>())
{
}

void DispatchGroup::enter()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    ++m_state->count;
}

void DispatchGroup::leave()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->count == 0)
            return;
        if (--m_state->count > 0)
            return;
    }
    release(m_state);
}

void DispatchGroup::notify(QObject* context, std::function<void()> block)
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->waiters.push_back({context, std::move(block)});
        if (m_state->count > 0)
            return;
    }
    release(m_state);
}

int DispatchGroup::pending() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->count;
}

void DispatchGroup::release(const std::shared_ptr<State>& state)
{
    // Hand the blocks to the main thread; whoever entered again meanwhile waits for the next zero.
    onMainThread(qApp, [state] {
        std::vector<Waiter> ready;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->count > 0)
                return;
            ready.swap(state->waiters);
        }
        for (Waiter& waiter : ready) {
            if (waiter.context)
                waiter.block();
        }
    });
}

} // namespace uikit
