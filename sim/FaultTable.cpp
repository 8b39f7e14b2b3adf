/*
 * Keeps the set-up faults in a mutex-guarded map from path to a queue, and take() hands them out
 * one use at a time. Because add, clear and take all lock the same mutex, test set-up and request
 * threads may call them at once.
 */
#include "FaultTable.h"

namespace sim {

std::optional<FaultTable::Kind> FaultTable::kindNamed(std::string_view name)
{
    if (name == "complete")
        return Kind::Complete;
    if (name == "truncated")
        return Kind::Truncated;
    if (name == "badGzip")
        return Kind::BadGzip;
    return std::nullopt;
}

void FaultTable::add(const Fault& fault)
{
    // A count of zero would never be handed out, so it is dropped here. Negative counts are kept
    // and never run out.
    if (fault.count == 0)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    faults_[fault.path].push_back(fault);
}

void FaultTable::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
}

std::optional<FaultTable::Fault> FaultTable::take(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = faults_.find(path);
    if (it == faults_.end() || it->second.empty())
        return std::nullopt;
    Fault& first = it->second.front();
    Fault result = first;
    // A negative count never decrements, so that fault stays at the front and hides any later
    // faults for the path until clear(). A count of 2 gives two results before the entry goes. The
    // path key goes with its last fault, so the map holds no empty lists.
    if (first.count > 0 && --first.count == 0) {
        it->second.erase(it->second.begin());
        if (it->second.empty())
            faults_.erase(it);
    }
    return result;
}

} // namespace sim
