/*
 * Builds the form parameters of each platform call, signs them and hands them to BaseRequest's
 * sender; results reach the caller only through the callbacks. Each post_ method fills a
 * QVariantMap and calls send, which signs the map over a digest word, can log it, and posts it.
 * Consumes go through sendConsume instead, which opens a redemption-journal entry from m_origin
 * before sending and wraps both callbacks so the journal gets the outcome first. The two lookups
 * made before a redemption wrap only their success callback, so that a reply that is not an object
 * ends in failure. The wrappers capture the callbacks and values they need, not `this`.
 */
#include "Request.h"

#include "ConsumeJournal.h"
#include "DataModel.h"
#include "HttpClient.h"
#include "Log.h"
#include "ServerConfig.h"
#include "UserDefaults.h"
#include "tooles.h"

namespace {

// Read afresh on every call: the signed-in user's id is the shop id. Methods that take a shop id
// argument send that argument instead.
QString shopId()
{
    return DataModel::shareDataSource()->userId();
}

// Latin-1 conversion, so only ASCII literals belong here; any other byte would come out as a
// different character.
QString S(const char* text)
{
    return QString::fromLatin1(text);
}

// A reply that is not an object cannot be read: told as the transport tells one it could not
// decode, and handed to the failure callback (nothing is told when there is none, as there).
void replyNotReadable(QNetworkReply* operation, const BaseRequest::Failure& failure, bool showsMessage = true)
{
    if (!failure)
        return;
    // messageForErrorCode has no special text for CannotParseResponse, so the user sees the
    // generic network message.
    if (showsMessage)
        tooles::MsgBox(HttpClient::messageForErrorCode(ConsumeJournal::kNotAnObject));
    // Only the transport code is set; every other field of the error keeps its default.
    RequestError error;
    error.transportCode = ConsumeJournal::kNotAnObject;
    failure(operation, error);
}

// For the checks before a redemption, whose callers read the reply as the platform's answer: a
// reply without an object is no refusal, and would otherwise be told with an empty message.
BaseRequest::Success objectRepliesOnly(BaseRequest::Success success, BaseRequest::Failure failure)
{
    return [success, failure](QNetworkReply* operation, const QJsonValue& responseObject) {
        // An empty body arrives as a null value and a JSON array as an array value, so both take
        // this branch rather than reaching success.
        if (!responseObject.isObject())
            replyNotReadable(operation, failure);
        else if (success)
            success(operation, responseObject);
    };
}

}   // namespace

void Request::send(const QString& action, const QString& baseUrl, QVariantMap parameters, const QString& digestWord,
                   Success success, Failure failure, const char* logLabel)
{
    // `parameters` is taken by value because signing adds to it. Signing comes before logging, so
    // the log shows exactly what is posted.
    sign(parameters, digestWord);
    if (logLabel)
        KVLog(QString::fromLatin1(logLabel) + describe(parameters));
    sendPostRequestWithAction(action, baseUrl, parameters, std::move(success), std::move(failure));
}

void Request::sendConsume(const QString& action, const QString& baseUrl, const QVariantMap& parameters,
                          const QString& number, const QString& serviceCode, Success success, Failure failure,
                          const char* logLabel)
{
    // Opened before anything is sent, so a consume whose reply never arrives still leaves an
    // entry. The service recorded is the action, prefix included, for example "nc!useOrder".
    const qint64 entry = ConsumeJournal::begin(m_origin, number, action, serviceCode);
    // Every consume signs over "useOrder", whatever its action. showsFailureMessage() is read now,
    // when the request is sent, not when the reply comes.
    send(
        action, baseUrl, parameters, S("useOrder"),
        [entry, success, failure, showsMessage = showsFailureMessage()](QNetworkReply* operation,
                                                                        const QJsonValue& responseObject) {
            // Anything but an object is not the platform's answer: whether the consume happened
            // is unknown, so it is told as a reply lost on the way.
            if (!ConsumeJournal::answered(entry, responseObject)) {
                // answered has already recorded the reply as lost (结果未知), so only the caller is
                // told here.
                replyNotReadable(operation, failure, showsMessage);
                return;
            }
            if (success)
                success(operation, responseObject);
        },
        [entry, failure](QNetworkReply* operation, const RequestError& error) {
            // The journal learns whether the consume surely never reached the platform (失败) or may
            // have been carried out (结果未知) before the caller sees the error, which is passed on
            // unchanged.
            ConsumeJournal::transportFailed(entry, error.transportCode);
            if (failure)
                failure(operation, error);
        },
        logLabel);
}

void Request::post_httpActiveUserLoginStateAndSuccess(Success success, Failure failure)
{
    // The remembered account is read at each call; the password is sent only as its MD5.
    auto& defaults = uikit::UserDefaults::standardUserDefaults();
    const QVariantMap p{
        {S("service"), S("businessUserLogin")},
        {S("businessUserName"), defaults.stringForKey(S("username"))},
        {S("businessPassword"), tooles::MD5(defaults.stringForKey(S("password")))},
    };
    send(S("businessUserLogin"), ServerConfig::clientBase(), p, S("businessUserLogin"), success, failure);
}

void Request::post_httpUserLoginWithAccountNum(const QString& accountNum, const QString& password, Success success,
                                               Failure failure)
{
    const QVariantMap p{
        {S("service"), S("businessUserLogin")},
        {S("businessUserName"), accountNum},
        {S("businessPassword"), tooles::MD5(password)},
    };
    send(S("businessUserLogin"), ServerConfig::clientBase(), p, S("businessUserLogin"), success, failure);
}

void Request::post_httpGetUserOrderWithOrderType(const QString& orderType, const QString& queryDate,
                                                 const QString& pageNum, Success success, Failure failure)
{
    // QVariantMap keeps its keys sorted, so the body is always ordered orderType, page, pageSize,
    // querydate, service, shopId, whatever the order listed here. Ten orders per page.
    const QVariantMap p{
        {S("service"), S("businessQueryOrder")},
        {S("shopId"), shopId()},
        {S("orderType"), orderType},
        {S("querydate"), queryDate},
        {S("page"), pageNum},
        {S("pageSize"), S("10")},
    };
    send(S("businessQueryOrder"), ServerConfig::clientBase(), p, S("businessQueryOrder"), success, failure);
}

void Request::post_httpChangePasswordWithOldPassword(const QString& oldPassword, const QString& newPassword,
                                                     Success success, Failure failure)
{
    const QVariantMap p{
        {S("service"), S("changePassword")},
        {S("shopId"), shopId()},
        {S("password"), tooles::MD5(oldPassword)},
        {S("newPassword"), tooles::MD5(newPassword)},
    };
    send(S("changePassword"), ServerConfig::clientBase(), p, S("changePassword"), success, failure);
}

void Request::post_httpFindPasswordWithAccountNum(const QString& accountNum, const QString& phoneNum, Success success,
                                                  Failure failure)
{
    const QVariantMap p{
        {S("service"), S("getPasswsord")},
        {S("userName"), accountNum},
        {S("mobile"), phoneNum},
    };
    // The service word, the action and the digest word are the same string; the label writes the
    // signed parameters to the log.
    send(S("getPasswsord"), ServerConfig::enterpriseBase(), p, S("getPasswsord"), success, failure, "parameters=====");
}

void Request::post_httpUserAccountQueryWithOrderId(const QString& orderId, const QString& baseUrl,
                                                   const QString& service, Success success, Failure failure)
{
    // The order id travels as `userName`; the digest word stays "accountQuery" whatever `service`
    // is passed.
    const QVariantMap p{
        {S("userName"), orderId},
        {S("service"), service},
    };
    send(service, baseUrl, p, S("accountQuery"), success, failure);
}

void Request::post_httpOrderDetailQueryWithOrderId(const QString& orderId, const QString& baseUrl,
                                                   const QString& service, Success success, Failure failure)
{
    const QVariantMap p{
        {S("orderId"), orderId},
        {S("service"), service},
    };
    // Only success is wrapped. A transport error still reaches `failure` directly, and so does a
    // reply that is not an object, once its message has been shown.
    send(service, baseUrl, p, S("orderDetailQuery"), objectRepliesOnly(success, failure), failure);
}

void Request::post_httpUserChooseSeriveTypeWithOrderId(const QString& orderId, const QString& type, Success success,
                                                       Failure failure)
{
    const QVariantMap p{
        {S("service"), S("useOrder")},
        {S("shopId"), shopId()},
        {S("activityID"), type},
        {S("userName"), orderId},
    };
    // The account number is both the `userName` sent and the journal's number; the activity type
    // is the journal's service code.
    sendConsume(S("useOrder"), ServerConfig::gjBase(), p, orderId, type, success, failure, "parameters=====");
}

void Request::post_httpUserOrderWithOrderId(const QString& orderId, const QString& type, Success success,
                                            Failure failure)
{
    const QVariantMap p{
        {S("service"), S("useOrder")},
        {S("shopId"), shopId()},
        {S("activityID"), type},
        {S("orderId"), orderId},
    };
    // Unlike the points-account consume, the number goes as `orderId` and the request goes to the
    // client base.
    sendConsume(S("useOrder"), ServerConfig::clientBase(), p, orderId, type, success, failure, "parameters=====");
}

void Request::post_httpUserFeedbackWithSuggestion(const QString& suggestion, Success success, Failure failure)
{
    const QVariantMap p{
        {S("service"), S("suggest")},
        {S("shopId"), shopId()},
        {S("suggestion"), suggestion},
    };
    send(S("suggest"), ServerConfig::clientBase(), p, S("suggest"), success, failure);
}

void Request::post_httpGetUserCompletedOrderDetailWithOrderId(const QString& orderId, const QString& withId,
                                                              Success success, Failure failure)
{
    const QVariantMap p{
        {S("service"), S("orderDetailQuery")},
        {S("orderId"), orderId},
        {S("id"), withId},
    };
    // Here `id` is a second key sent alongside `orderId`, and the reply is passed on without the
    // object check of the other detail lookup.
    send(S("orderDetailQuery"), ServerConfig::clientBase(), p, S("orderDetailQuery"), success, failure,
         "parameters===");
}

void Request::post_httpUserOrderByConfirmedOrRefusedWithOrderNum(const QString& orderNum, const QString& remark,
                                                                 const QString& op, Success success, Failure failure)
{
    const QVariantMap p{
        {S("service"), S("orderScheduleConfirmed")},
        {S("orderId"), orderNum},
        {S("shopId"), shopId()},
        {S("op"), op},
        {S("remark"), remark},
    };
    // The action carries a prefix, while the `service` parameter and the digest word use the bare
    // word.
    send(S("order!orderScheduleConfirmed"), ServerConfig::platformBase(), p, S("orderScheduleConfirmed"), success,
         failure);
}

void Request::post_httpQueryActivityListAndSuccess(Success success, Failure failure)
{
    const QVariantMap p{
        {S("service"), S("activityListQuery")},
        {S("page"), S("1")},
        {S("pageSize"), S("50")},
    };
    // One fixed page of up to fifty activities; no later page is ever asked for.
    send(S("activity!activityListQuery"), ServerConfig::platformBase(), p, S("activityListQuery"), success, failure);
}

void Request::post_httpQueryShopSettlementWithshopId(const QString& shopIdArg, const QString& setStatus,
                                                     const QString& type, const QString& code, const QString& startTime,
                                                     const QString& endTime, Success success, Failure failure)
{
    // `status` is fixed and the page holds a single record, so only the first match comes back.
    const QVariantMap p{
        {S("service"), S("queryAppShopSettlement")},
        {S("shopId"), shopIdArg},
        {S("status"), S("5")},
        {S("setStatus"), setStatus},
        {S("type"), type},
        {S("code"), code},
        {S("startTime"), startTime},
        {S("endTime"), endTime},
        {S("page"), S("1")},
        {S("pageSize"), S("1")},
    };
    send(S("financial!queryAppShopSettlement"), ServerConfig::platformBase(), p, S("queryAppShopSettlement"), success,
         failure);
}

void Request::post_httpGetSourceWithOrderID(const QString& orderId, Success success, Failure failure)
{
    const QVariantMap p{
        {S("service"), S("source")},
        {S("orderId"), orderId},
    };
    send(S("source"), ServerConfig::clientBase(), p, S("source"), objectRepliesOnly(success, failure), failure);
}

void Request::post_httpUseOrderWithOrderID(const QString& orderId, const QString& shopIdArg, const QString& userName,
                                           Success success, Failure failure)
{
    const QVariantMap p{
        {S("service"), S("useOrder")},
        {S("shopId"), shopIdArg},
        {S("userName"), userName},
        {S("orderId"), orderId},
    };
    // The journal gets an empty service code, the shop id comes from the argument rather than the
    // signed-in user, and no log label is passed, so nothing is logged.
    sendConsume(S("useOrder"), ServerConfig::gjBase(), p, orderId, QString(), success, failure);
}

void Request::post_httpQueryResourceTypeWithShopId(const QString& shopIdArg, const QString& userName, Success success,
                                                   Failure failure)
{
    const QVariantMap p{
        {S("service"), S("querySourceActivity")},
        {S("shopId"), shopIdArg},
        {S("userName"), userName},
    };
    // Signed over "useOrder" but not a consume, so no journal entry is opened.
    send(S("activity!querySourceActivity"), ServerConfig::platformBase(), p, S("useOrder"), success, failure);
}

void Request::post_httpNanChangConsumeWithShopId(const QString& shopIdArg, const QString& userName,
                                                 const QString& activityId, Success success, Failure failure)
{
    const QVariantMap p{
        {S("service"), S("useOrder")},
        {S("shopId"), shopIdArg},
        {S("userName"), userName},
        {S("activityId"), activityId},
    };
    // With no order id here, the `userName` is the number the journal keeps, and the activity id
    // its service code.
    sendConsume(S("nc!useOrder"), ServerConfig::platformBase(), p, userName, activityId, success, failure);
}
