#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Answers tests set up in advance: the next `count` requests to a path get this status,
// content type and body, after `delayMs`. Status 0 answers normally, only later.
class FaultTable {
public:
    // How the body goes on the wire. The damaged kinds are what a plain server never sends on
    // purpose; they apply to the fault's own body, so not to status 0.
    enum class Kind {
        Complete,   // the body as given
        Truncated,  // the body as given under a Content-Length longer than it; then the connection closes
        BadGzip,    // the body gzip-compressed with a spoiled check value, labelled gzip: it cannot be inflated
    };
    // "complete", "truncated", "badGzip"; nothing for any other name.
    static std::optional<Kind> kindNamed(std::string_view name);

    struct Fault {
        std::string path;
        int status = 0;
        std::string contentType = "text/plain";
        std::string body;
        int delayMs = 0;
        int count = 1;              // -1: every request until cleared
        Kind kind = Kind::Complete;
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
