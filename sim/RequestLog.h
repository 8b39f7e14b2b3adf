#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// Every request the simulator received from a peer that may read the log (control requests
// aside), oldest first, so tests can check what the client put on the wire. The oldest entries
// go beyond a fixed number and beyond a fixed size in bytes, so that neither the log nor a read
// of it can grow without bound.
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
    static constexpr size_t defaultByteCapacity = 16 * 1024 * 1024;

    explicit RequestLog(size_t byteCapacity = defaultByteCapacity);

    void add(Entry entry);
    void clear();
    std::vector<Entry> entries() const;
    // The whole log as a JSON array of toJson() objects, written one entry at a time.
    std::string toJsonText() const;
    // {method, path, headers:{name:value}, form:{key:value or null for a bare key}, body}
    static nlohmann::json toJson(const Entry& entry);
    // What an entry counts against the byte capacity: the texts it holds.
    static size_t sizeOf(const Entry& entry);

private:
    const size_t byteCapacity_;
    mutable std::mutex mutex_;
    std::deque<Entry> entries_;
    size_t bytes_ = 0;
};

} // namespace sim
