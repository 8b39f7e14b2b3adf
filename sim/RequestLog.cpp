/*
 * Keeps received requests in a mutex-guarded deque with a running byte total, dropping the oldest
 * once the entry count or byte total passes its cap, and hands out copies or one JSON array of
 * them. Both add and the eviction loop count entries with sizeOf, so bytes_ stays the sum over the
 * held entries.
 */
#include "RequestLog.h"

namespace sim {

RequestLog::RequestLog(size_t byteCapacity)
    : byteCapacity_(byteCapacity)
{
}

void RequestLog::add(Entry entry)
{
    // Measured before locking, so the lock is held only while the list changes.
    const size_t size = sizeOf(entry);
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(std::move(entry));
    bytes_ += size;
    // An entry larger than the whole capacity goes too: the cap holds whatever arrives.
    while (!entries_.empty() && (entries_.size() > capacity || bytes_ > byteCapacity_)) {
        // Subtracting the same sizeOf that add counted keeps bytes_ equal to the held entries'
        // total.
        bytes_ -= sizeOf(entries_.front());
        entries_.pop_front();
    }
}

void RequestLog::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    bytes_ = 0;
}

std::vector<RequestLog::Entry> RequestLog::entries() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<Entry>(entries_.begin(), entries_.end());
}

std::string RequestLog::toJsonText() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string text = "[";
    for (const Entry& entry : entries_) {
        // Anything past the opening bracket means an entry was already written, so a comma goes
        // first.
        if (text.size() > 1)
            text += ',';
        // Request texts may hold any bytes; invalid UTF-8 must not throw while answering.
        text += toJson(entry).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    text += ']';
    return text;
}

nlohmann::json RequestLog::toJson(const Entry& entry)
{
    nlohmann::json headers = nlohmann::json::object();
    // Repeated names join in order: Accept a, then Accept b, gives "a, b".
    for (const auto& [name, value] : entry.headers) {
        if (headers.contains(name))
            headers[name] = headers[name].get<std::string>() + ", " + value;
        else
            headers[name] = value;
    }
    nlohmann::json form = nlohmann::json::object();
    for (const auto& [key, value] : entry.form) {
        // For a repeated key only its first value is kept.
        if (form.contains(key))
            continue;
        form[key] = value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    }
    return {{"method", entry.method},
            {"path", entry.path},
            {"headers", headers},
            {"form", form},
            {"body", entry.body}};
}

size_t RequestLog::sizeOf(const Entry& entry)
{
    size_t size = entry.method.size() + entry.path.size() + entry.body.size();
    for (const auto& [name, value] : entry.headers)
        size += name.size() + value.size();
    for (const auto& [key, value] : entry.form)
        size += key.size() + (value ? value->size() : 0);
    return size;
}

} // namespace sim
