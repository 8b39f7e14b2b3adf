#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "FaultTable.h"
#include "RequestLog.h"

namespace httplib {
struct Request;
struct Response;
class ContentReader;
} // namespace httplib

namespace sim {

class HttpServer;
class Operations;
class Store;

// korvane-platform-sim's HTTP side: the platform operations, the pictures it serves itself
// (shop QR codes, service tiles, demo codes) and, with control on, the test endpoints under
// /__sim/ for loopback peers. Runs on threads of its own; start() returns once it listens.
class Server {
public:
    struct Config {
        std::string bind = "127.0.0.1";
        int port = 8787;               // 0: any free port
        std::string database;          // empty: a fresh in-memory database
        bool control = false;
        bool log = false;              // one line per request on standard error
        // Headers and body of every request must have arrived within this time of its start.
        std::chrono::milliseconds requestDeadline = std::chrono::seconds(10);
        // A kept-alive connection waits this long for its next request, and serves at most
        // maxRequestsPerConnection requests (1: one answer per connection).
        std::chrono::milliseconds keepAliveIdle = std::chrono::seconds(5);
        size_t maxRequestsPerConnection = 100;
        // How far a request's timestamp may be from the clock, against replays; 0 checks its
        // form only. The program's default is 15; in-process servers keep the check off so tests
        // may sign with fixed timestamps.
        int maxSkewMinutes = 0;
        // The request log's size in bytes, beyond which its oldest entries go.
        size_t requestLogBytes = RequestLog::defaultByteCapacity;
    };

    static constexpr size_t maxBody = 64 * 1024;
    // JSON sent to the test endpoints may nest no deeper than this.
    static constexpr int maxJsonDepth = 32;

    explicit Server(Config config);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Throws std::runtime_error when the address cannot be bound, saying why ("port 8787 on
    // 127.0.0.1 is already in use").
    void start();
    // Returns promptly whatever the peers do: open connections are cut and held answers end.
    void stop();

    int port() const { return port_; }
    // "http://host:port" of the bound address (loopback for a wildcard bind).
    std::string root() const;

    // Connections accepted since start().
    size_t connectionsAccepted() const;

    // Back to the state of a fresh start, without a new port: the demo data seeded anew (its
    // times relative to now), no faults, an empty request log. Answers a fault holds end at
    // once (503) without being carried out, and requests under way finish first, so nothing
    // sent before lands in the new state. `callerRequests` is how many of the requests under
    // way wait for this one to return (1 when a request asked for it).
    void reset(int callerRequests = 0);
    // Ends the waits of the answers faults hold now: they go on at once as if their delay had
    // passed (carried out, or answered with the fault's status).
    void releaseHeldAnswers();
    // Requests being answered now, held ones among them.
    int requestsUnderWay() const { return requestsUnderWay_.load(); }

    FaultTable& faults() { return faults_; }
    RequestLog& requests() { return requests_; }
    Store& store() { return *store_; }

private:
    void onRequest(const httplib::Request& request, httplib::Response& response,
                   const httplib::ContentReader* reader);
    void answerOperation(const httplib::Request& request, const std::string& body,
                         httplib::Response& response);
    void answerGet(const httplib::Request& request, httplib::Response& response);
    void answerControl(const httplib::Request& request, const std::string& body,
                       httplib::Response& response);
    bool applyFault(const std::string& path, httplib::Response& response);
    std::string originOf(const httplib::Request& request) const;
    std::string picture(const std::string& name);
    void log(const httplib::Request& request, const httplib::Response& response);

    Config config_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Operations> operations_;
    std::unique_ptr<HttpServer> http_;
    FaultTable faults_;
    RequestLog requests_;
    std::thread thread_;
    int port_ = 0;

    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;
    unsigned resets_ = 0;               // held answers started before a reset end with it
    unsigned releases_ = 0;             // and go on at once when released
    std::atomic<int> requestsUnderWay_{0};

    std::mutex picturesMutex_;
    std::map<std::string, std::string> pictures_;
};

} // namespace sim
