#pragma once

#include "BaseRequest.h"
#include "JournalEntry.h"

// The platform's operations, one member function each. A screen makes a new Request for every
// call; results come back only through the callbacks.
class Request : public BaseRequest {
public:
    // Automatic login with the remembered account and password.
    void post_httpActiveUserLoginStateAndSuccess(Success success, Failure failure);
    void post_httpUserLoginWithAccountNum(const QString& accountNum, const QString& password, Success success,
                                          Failure failure);
    void post_httpGetUserOrderWithOrderType(const QString& orderType, const QString& queryDate, const QString& pageNum,
                                            Success success, Failure failure);
    void post_httpChangePasswordWithOldPassword(const QString& oldPassword, const QString& newPassword, Success success,
                                                Failure failure);
    void post_httpFindPasswordWithAccountNum(const QString& accountNum, const QString& phoneNum, Success success,
                                             Failure failure);
    // The customer's account number travels as `userName`; signed over "accountQuery" always.
    void post_httpUserAccountQueryWithOrderId(const QString& orderId, const QString& baseUrl, const QString& service,
                                              Success success, Failure failure);
    // The code lookup before a redemption; signed over "orderDetailQuery" always. A reply that is
    // not an object goes to `failure` after the transport's network message, as does one of
    // post_httpGetSourceWithOrderID.
    void post_httpOrderDetailQueryWithOrderId(const QString& orderId, const QString& baseUrl, const QString& service,
                                              Success success, Failure failure);
    // Points-account consume: the account number travels as `userName`.
    void post_httpUserChooseSeriveTypeWithOrderId(const QString& orderId, const QString& type, Success success,
                                                  Failure failure);
    void post_httpUserOrderWithOrderId(const QString& orderId, const QString& type, Success success, Failure failure);
    void post_httpUserFeedbackWithSuggestion(const QString& suggestion, Success success, Failure failure);
    void post_httpGetUserCompletedOrderDetailWithOrderId(const QString& orderId, const QString& withId, Success success,
                                                         Failure failure);
    // op "1" confirms the appointment, "2" refuses it with the remark.
    void post_httpUserOrderByConfirmedOrRefusedWithOrderNum(const QString& orderNum, const QString& remark,
                                                            const QString& op, Success success, Failure failure);
    void post_httpQueryActivityListAndSuccess(Success success, Failure failure);
    void post_httpQueryShopSettlementWithshopId(const QString& shopId, const QString& setStatus, const QString& type,
                                                const QString& code, const QString& startTime, const QString& endTime,
                                                Success success, Failure failure);
    void post_httpGetSourceWithOrderID(const QString& orderId, Success success, Failure failure);
    // Coupon consume.
    void post_httpUseOrderWithOrderID(const QString& orderId, const QString& shopId, const QString& userName,
                                      Success success, Failure failure);
    // Signed over "useOrder", not over its own service word.
    void post_httpQueryResourceTypeWithShopId(const QString& shopId, const QString& userName, Success success,
                                              Failure failure);
    void post_httpNanChangConsumeWithShopId(const QString& shopId, const QString& userName, const QString& activityId,
                                            Success success, Failure failure);

    // Where the code of the next consume came from, for the redemption journal.
    void setJournalOrigin(const JournalOrigin& origin) { m_origin = origin; }

private:
    // A consume: journaled before it is sent and when it is answered.
    void sendConsume(const QString& action, const QString& baseUrl, const QVariantMap& parameters,
                     const QString& number, const QString& serviceCode, Success success, Failure failure,
                     const char* logLabel = nullptr);
    // Signs with `digestWord` and sends; a `logLabel` writes the signed parameters first.
    void send(const QString& action, const QString& baseUrl, QVariantMap parameters, const QString& digestWord,
              Success success, Failure failure, const char* logLabel = nullptr);

    JournalOrigin m_origin;
};
