#pragma once

#include <stdexcept>
#include <string>

namespace sim {

// An operation the platform declines: answered with HTTP 200, resultCode and a resultDesc the
// shop employee can read.
class Refusal : public std::runtime_error {
public:
    enum Kind {
        Sign,
        Param,
        Login,
        ShopUnknown,
        OrderUnknown,
        OrderConsumed,
        OrderRefused,
        OrderExpired,
        OrderCancelled,
        NotYourOrder,
        Balance,
        AccountUnknown,
        ServiceNotOffered,
        NoneLeft,
        OldPassword,
        NotAwaitingConfirmation,
        MobileMismatch,
        UserUnknown,
    };

    explicit Refusal(Kind kind, std::string field = std::string());
    Refusal(Kind kind, std::string description, std::string field);

    Kind kind() const { return kind_; }
    const std::string& code() const { return code_; }
    const std::string& description() const { return description_; }
    // The form field at fault, when one is; helps whoever reads the reply.
    const std::string& field() const { return field_; }

    static const char* codeOf(Kind kind);
    static const char* descriptionOf(Kind kind);

private:
    Kind kind_;
    std::string code_;
    std::string description_;
    std::string field_;
};

} // namespace sim
