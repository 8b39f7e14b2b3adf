#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class Form;
class Store;

// The platform's operations, one member function each, behind their URL paths. Each request's
// signature is checked against the digest word the client must use for that path.
class Operations {
public:
    // Where the simulator's own pictures are served, "http://host:port", for URLs in replies.
    struct Context {
        std::string origin;
    };

    // maxSkew: how far a request's timestamp may be from the clock; zero checks its form only.
    explicit Operations(Store& store, std::chrono::minutes maxSkew = std::chrono::minutes(0));

    bool knows(const std::string& path) const;
    // The reply for an operation path (knows(path) must be true). Refusals become error replies;
    // anything else thrown is a fault of the simulator and propagates.
    nlohmann::json handle(const std::string& path, const Form& form, const Context& context);

    static std::string prefix() { return "/KorvaneAutoPlatform/"; }
    // The activity that points-account and entitlement consumes are booked under.
    static std::string pointsActivityCode() { return "B001"; }

private:
    using Handler = nlohmann::json (Operations::*)(const Form&, const Context&);
    struct Entry {
        std::string path;
        std::string digestWord;
        std::string service;       // the `service` value the request must carry
        Handler handler;
    };

    nlohmann::json login(const Form& form, const Context& context);
    nlohmann::json queryOrders(const Form& form, const Context& context);
    nlohmann::json changePassword(const Form& form, const Context& context);
    nlohmann::json findPassword(const Form& form, const Context& context);
    nlohmann::json accountQuery(const Form& form, const Context& context);
    nlohmann::json orderDetail(const Form& form, const Context& context);
    nlohmann::json gjUseOrder(const Form& form, const Context& context);
    nlohmann::json clientUseOrder(const Form& form, const Context& context);
    nlohmann::json scanQRCode(const Form& form, const Context& context);
    nlohmann::json suggest(const Form& form, const Context& context);
    nlohmann::json scheduleDecision(const Form& form, const Context& context);
    nlohmann::json activityList(const Form& form, const Context& context);
    nlohmann::json settlement(const Form& form, const Context& context);
    nlohmann::json source(const Form& form, const Context& context);
    nlohmann::json sourceActivities(const Form& form, const Context& context);
    nlohmann::json entitlementConsume(const Form& form, const Context& context);

    // Inside a store transaction.
    std::int64_t shopOf(const Form& form);
    void requireCustomer(const std::string& userName);
    nlohmann::json consumeOrder(const std::string& orderNo, std::int64_t shopId,
                                const std::optional<std::string>& serviceCode);
    std::string newOrderNumber(std::int64_t* nextId);
    nlohmann::json consumedOrderReply(std::int64_t shop, const std::string& userName,
                                      const std::string& serviceCode, const std::string& activityName);

    static std::string required(const Form& form, const char* key);
    static std::optional<std::int64_t> number(const std::string& text);
    static nlohmann::json success();

    Store& store_;
    std::chrono::minutes maxSkew_;
    std::vector<Entry> entries_;
};

} // namespace sim
