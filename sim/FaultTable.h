#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// Answers tests set up in advance: the next `count` requests to a path get this status,
// content type and body, after `delayMs`. Status 0 answers normally, only later.
class FaultTable {
public:
    struct Fault {
        std::string path;
        int status = 0;
        std::string contentType = "text/plain";
        std::string body;
        int delayMs = 0;
        int count = 1;              // -1: every request until cleared
    };

    void add(const Fault& fault);
    void clear();
    // Takes one use of the oldest fault set for path, if any.
    std::optional<Fault> take(const std::string& path);

private:
    std::mutex mutex_;
    std::map<std::string, std::vector<Fault>> faults_;
};

} // namespace sim
