#pragma once

#include <nlohmann/json.hpp>

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// Every request the simulator received (control requests aside), oldest first, so tests can
// check what the client put on the wire. The oldest entries go beyond a fixed number.
class RequestLog {
public:
    struct Entry {
        std::string method;
        std::string path;
        std::vector<std::pair<std::string, std::string>> headers;
        std::vector<std::pair<std::string, std::optional<std::string>>> form;
        std::string body;
    };

    static constexpr size_t capacity = 10000;

    void add(Entry entry);
    void clear();
    std::vector<Entry> entries() const;
    // {method, path, headers:{name:value}, form:{key:value or null for a bare key}, body}
    static nlohmann::json toJson(const Entry& entry);

private:
    mutable std::mutex mutex_;
    std::deque<Entry> entries_;
};

} // namespace sim
