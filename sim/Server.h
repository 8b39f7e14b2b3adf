#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "FaultTable.h"
#include "RequestLog.h"

namespace httplib {
class Server;
struct Request;
struct Response;
class ContentReader;
} // namespace httplib

namespace sim {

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
    };

    static constexpr size_t maxBody = 64 * 1024;

    explicit Server(Config config);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Throws std::runtime_error when the address cannot be bound.
    void start();
    void stop();

    int port() const { return port_; }
    // "http://host:port" of the bound address (loopback for a wildcard bind).
    std::string root() const;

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
    std::unique_ptr<httplib::Server> http_;
    FaultTable faults_;
    RequestLog requests_;
    std::thread thread_;
    int port_ = 0;

    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;

    std::mutex picturesMutex_;
    std::map<std::string, std::string> pictures_;
};

} // namespace sim
