#include "RequestLog.h"

namespace sim {

void RequestLog::add(Entry entry)
{
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(std::move(entry));
    while (entries_.size() > capacity)
        entries_.pop_front();
}

void RequestLog::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

std::vector<RequestLog::Entry> RequestLog::entries() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<Entry>(entries_.begin(), entries_.end());
}

nlohmann::json RequestLog::toJson(const Entry& entry)
{
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : entry.headers) {
        if (headers.contains(name))
            headers[name] = headers[name].get<std::string>() + ", " + value;
        else
            headers[name] = value;
    }
    nlohmann::json form = nlohmann::json::object();
    for (const auto& [key, value] : entry.form) {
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

} // namespace sim
