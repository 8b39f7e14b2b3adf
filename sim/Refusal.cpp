#include "Refusal.h"

namespace sim {

Refusal::Refusal(Kind kind, std::string field)
    : Refusal(kind, descriptionOf(kind), std::move(field))
{
}

Refusal::Refusal(Kind kind, std::string description, std::string field)
    : std::runtime_error(description)
    , kind_(kind)
    , code_(codeOf(kind))
    , description_(std::move(description))
    , field_(std::move(field))
{
}

const char* Refusal::codeOf(Kind kind)
{
    switch (kind) {
    case Sign: return "ERROR_SIGN";
    case Param: return "ERROR_PARAM";
    case Login: return "ERROR_LOGIN";
    case ShopUnknown: return "ERROR_SHOP";
    case OrderUnknown: return "ERROR_ORDER_NOT_FOUND";
    case OrderConsumed: return "ERROR_ORDER_USED";
    case OrderRefused: return "ERROR_ORDER_REFUSED";
    case OrderExpired: return "ERROR_ORDER_EXPIRED";
    case OrderCancelled: return "ERROR_ORDER_CANCELLED";
    case NotYourOrder: return "ERROR_ORDER_SHOP";
    case Balance: return "ERROR_BALANCE";
    case AccountUnknown: return "ERROR_ACCOUNT";
    case ServiceNotOffered: return "ERROR_SERVICE";
    case NoneLeft: return "ERROR_NO_RESOURCE";
    case OldPassword: return "ERROR_PASSWORD";
    case NotAwaitingConfirmation: return "ERROR_ORDER_STATUS";
    case MobileMismatch: return "ERROR_MOBILE";
    case UserUnknown: return "ERROR_USER";
    }
    return "ERROR";
}

const char* Refusal::descriptionOf(Kind kind)
{
    switch (kind) {
    case Sign: return "签名错误";
    case Param: return "参数错误";
    case Login: return "账号或密码错误";
    case ShopUnknown: return "商户不存在";
    case OrderUnknown: return "订单不存在";
    case OrderConsumed: return "该订单已消费";
    case OrderRefused: return "该预约已被拒绝";
    case OrderExpired: return "该订单已失效";
    case OrderCancelled: return "该订单已取消";
    case NotYourOrder: return "该订单不属于本店";
    case Balance: return "余额不足";
    case AccountUnknown: return "账户不存在";
    case ServiceNotOffered: return "该订单不支持此服务";
    case NoneLeft: return "该服务已无剩余次数";
    case OldPassword: return "原密码错误";
    case NotAwaitingConfirmation: return "该订单不是待预约确认状态";
    case MobileMismatch: return "用户名或手机号不正确";
    case UserUnknown: return "用户不存在";
    }
    return "操作失败";
}

} // namespace sim
