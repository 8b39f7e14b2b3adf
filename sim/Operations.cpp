/*
 * Implements the merchant-client operations of the simulated platform over the Store. The
 * constructor builds a table with one entry per request path. Each entry gives the word the
 * signature is checked over, the service word the form must carry and a member handler. handle
 * finds the path's entry, verifies the signature and the service word, and then calls the handler.
 * Handlers check their form fields first, then do their store reads and writes inside
 * store_.transaction. handle turns each Refusal thrown by the checks or by a transaction into a
 * reply with its code, description and field; completed calls answer with success() plus their own
 * fields.
 */
#include "Operations.h"

#include "Clock.h"
#include "Form.h"
#include "Md5.h"
#include "Refusal.h"
#include "ServiceTable.h"
#include "Signature.h"
#include "Store.h"

using nlohmann::json;

namespace sim {

namespace {

// The partner channels sell exactly the two car washes.
bool partnerService(const std::string& code)
{
    return code == "81" || code == "3000";
}

std::string lower(std::string text)
{
    // Lower-cases ASCII letters only, which is all the hex texts compared after it need.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

json pointsNumber(std::int64_t cents)
{
    // Whole amounts go out as integers, others as decimals: 1200 cents gives 12, 1250 gives 12.5.
    if (cents % 100 == 0)
        return cents / 100;
    return static_cast<double>(cents) / 100.0;
}

// Reads one order row of the detail columns below.
const char* const detailColumns =
    "o.id, o.order_no, o.status, o.activity_name, s.name, o.user_name, o.create_time, "
    "o.use_time, o.remark";

// Reads the columns in detailColumns order. The record id goes out as a string, like the other
// record ids of these replies.
json detailOf(const Statement& row)
{
    json reply = json::object();
    reply["id"] = std::to_string(row.integer(0));
    reply["orderId"] = row.text(1);
    reply["status"] = row.integer(2);
    reply["activityName"] = row.text(3);
    reply["relaMerchant"] = row.text(4);
    reply["userName"] = row.text(5);
    reply["createTime"] = row.text(6);
    reply["useTime"] = row.text(7);
    reply["remark"] = row.text(8);
    return reply;
}

} // namespace

Operations::Operations(Store& store, std::chrono::minutes maxSkew)
    : store_(store)
    , maxSkew_(maxSkew)
{
    const std::string p = prefix();
    // Each entry is the path, the signature word, the required service word and the handler. An
    // empty service word accepts any non-empty one. knows and handle scan in order, and each path
    // appears once.
    entries_ = {
        {p + "client!businessUserLogin", "businessUserLogin", "businessUserLogin", &Operations::login},
        {p + "client!businessQueryOrder", "businessQueryOrder", "businessQueryOrder", &Operations::queryOrders},
        {p + "client!changePassword", "changePassword", "changePassword", &Operations::changePassword},
        {p + "enterprise!getPasswsord", "getPasswsord", "getPasswsord", &Operations::findPassword},
        // The account query is signed over its own name whatever service word it carries.
        {p + "gj!accountQuery", "accountQuery", "", &Operations::accountQuery},
        {p + "client!orderDetailQuery", "orderDetailQuery", "", &Operations::orderDetail},
        {p + "gj!useOrder", "useOrder", "useOrder", &Operations::gjUseOrder},
        {p + "client!useOrder", "useOrder", "useOrder", &Operations::clientUseOrder},
        // Sent with the service word "scanQRCode" but signed over "useOrder".
        {p + "client!scanQRCode", "useOrder", "scanQRCode", &Operations::scanQRCode},
        {p + "client!suggest", "suggest", "suggest", &Operations::suggest},
        {p + "order!orderScheduleConfirmed", "orderScheduleConfirmed", "orderScheduleConfirmed",
         &Operations::scheduleDecision},
        {p + "activity!activityListQuery", "activityListQuery", "activityListQuery", &Operations::activityList},
        {p + "financial!queryAppShopSettlement", "queryAppShopSettlement", "queryAppShopSettlement",
         &Operations::settlement},
        {p + "client!source", "source", "source", &Operations::source},
        // Sent as "querySourceActivity" but signed over "useOrder".
        {p + "activity!querySourceActivity", "useOrder", "querySourceActivity", &Operations::sourceActivities},
        {p + "nc!useOrder", "useOrder", "useOrder", &Operations::entitlementConsume},
    };
}

// Lets the caller tell operation paths from others before calling handle, which throws logic_error
// on a path that is not in the table.
bool Operations::knows(const std::string& path) const
{
    for (const auto& entry : entries_)
        if (entry.path == path)
            return true;
    return false;
}

json Operations::handle(const std::string& path, const Form& form, const Context& context)
{
    for (const auto& entry : entries_) {
        if (entry.path != path)
            continue;
        try {
            // The signature is checked first, so a badly signed request is refused before its
            // service word is looked at.
            Signature::verify(form, entry.digestWord, Clock::now(), maxSkew_);
            const std::string service = form.value("service");
            // A missing service word is always refused. An empty entry.service only drops the
            // match against a fixed word.
            if (service.empty() || (!entry.service.empty() && service != entry.service))
                throw Refusal(Refusal::Param, "service");
            // Calls the handler through the member pointer stored in the entry.
            return (this->*entry.handler)(form, context);
        } catch (const Refusal& refusal) {
            // Only Refusals become replies. Any other exception a handler or the store throws
            // passes out of handle.
            json reply = {{"resultCode", refusal.code()}, {"resultDesc", refusal.description()}};
            if (!refusal.field().empty())
                reply["field"] = refusal.field();
            return reply;
        }
    }
    // Reached only for a path that knows() would reject.
    throw std::logic_error("not an operation: " + path);
}

// A missing key and a bare key both count as missing, since Form::value gives "" for each.
std::string Operations::required(const Form& form, const char* key)
{
    std::string value = form.value(key);
    if (value.empty())
        throw Refusal(Refusal::Param, key);
    return value;
}

std::optional<std::int64_t> Operations::number(const std::string& text)
{
    // Accepts at most nine digits, so a value stays below 10^9 and sums such as (page - 1) *
    // pageSize fit in 64 bits. Signs, spaces and empty text are refused.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

json Operations::success()
{
    return {{"resultCode", "SUCCESS"}, {"resultDesc", "操作成功"}};
}

// A missing or non-numeric shopId is refused as a parameter fault, an id with no shop row as
// ShopUnknown. Callers run it inside their transaction.
std::int64_t Operations::shopOf(const Form& form)
{
    const auto id = number(required(form, "shopId"));
    if (!id)
        throw Refusal(Refusal::Param, "shopId");
    Statement query = store_.prepare("SELECT id FROM shops WHERE id = ?");
    query.bind(1, *id);
    if (!query.step())
        throw Refusal(Refusal::ShopUnknown, "shopId");
    return *id;
}

// Refuses a user name with no customers row as UserUnknown.
void Operations::requireCustomer(const std::string& userName)
{
    Statement customer = store_.prepare("SELECT 1 FROM customers WHERE user_name = ?");
    customer.bind(1, userName);
    if (!customer.step())
        throw Refusal(Refusal::UserUnknown, "userName");
}

json Operations::login(const Form& form, const Context& context)
{
    const std::string account = required(form, "businessUserName");
    // Lower-cased before the comparison below, so upper-case hex from the client matches text
    // stored in lower case, which is how changePassword stores it.
    const std::string password = lower(required(form, "businessPassword"));
    return store_.transaction([&] {
        Statement query = store_.prepare("SELECT id, password_md5, name FROM shops WHERE account = ?");
        query.bind(1, account);
        // An unknown account and a wrong password get the same refusal.
        if (!query.step() || query.text(1) != password)
            throw Refusal(Refusal::Login);
        json reply = success();
        const std::string id = std::to_string(query.integer(0));
        reply["userId"] = id;
        reply["userName"] = query.text(2);
        // The QR image link is built from context.origin and the shop's id.
        reply["codePic"] = context.origin + "/sim/shop/" + id + "/qr.png";
        return reply;
    });
}

json Operations::queryOrders(const Form& form, const Context&)
{
    const std::string type = required(form, "orderType");
    // "5" lists every order (the client sends it for "全部订单" and "完成订单"), "7" the
    // cancelled and expired ones, any other status code that status alone.
    std::int64_t low = 0;
    std::int64_t high = 0;
    if (type == "5") {
        low = 1;
        high = 7;
    } else if (type == "7") {
        low = 6;
        high = 7;
    } else if (type.size() == 1 && type[0] >= '1' && type[0] <= '6') {
        low = high = type[0] - '0';
    } else {
        throw Refusal(Refusal::Param, "orderType");
    }
    const std::string queryDate = form.value("querydate");
    // Stays empty when no date is given. Every create_time text compares >= "", so the filter then
    // keeps all orders.
    std::string since;
    if (!queryDate.empty()) {
        // querydate comes in compact form. An empty result from isoDayFromCompact means it could
        // not be read.
        since = Clock::isoDayFromCompact(queryDate);
        if (since.empty())
            throw Refusal(Refusal::Param, "querydate");
    }
    const auto page = number(required(form, "page"));
    if (!page || *page < 1)
        throw Refusal(Refusal::Param, "page");
    const auto pageSize = number(required(form, "pageSize"));
    if (!pageSize || *pageSize < 1 || *pageSize > 100)
        throw Refusal(Refusal::Param, "pageSize");

    return store_.transaction([&] {
        const std::int64_t shop = shopOf(form);
        Statement query = store_.prepare(
            "SELECT id, order_no, user_name, create_time, activity_name, status FROM orders "
            "WHERE shop_id = ? AND status BETWEEN ? AND ? AND create_time >= ? "
            "ORDER BY create_time DESC, id DESC LIMIT ? OFFSET ?");
        // Page 3 of size 20 skips 40 rows. Rows come newest first, and id breaks ties between
        // equal times, so pages neither overlap nor skip rows.
        query.bind(1, shop).bind(2, low).bind(3, high).bind(4, since).bind(5, *pageSize)
            .bind(6, (*page - 1) * *pageSize);
        json orders = json::array();
        while (query.step()) {
            orders.push_back({{"id", std::to_string(query.integer(0))},
                              {"orderId", query.text(1)},
                              {"userName", query.text(2)},
                              {"date", query.text(3)},
                              {"activityName", query.text(4)},
                              {"orderStatus", query.integer(5)}});
        }
        json reply = success();
        reply["orders"] = std::move(orders);
        return reply;
    });
}

json Operations::changePassword(const Form& form, const Context&)
{
    // Both passwords are lower-cased before the format check, so upper-case hex passes it and is
    // stored lower-case.
    const std::string oldPassword = lower(required(form, "password"));
    const std::string newPassword = lower(required(form, "newPassword"));
    // Only MD5 texts are stored; anything else is a client fault, not a password.
    if (!Md5::isHex32(oldPassword))
        throw Refusal(Refusal::Param, "password");
    if (!Md5::isHex32(newPassword))
        throw Refusal(Refusal::Param, "newPassword");
    return store_.transaction([&] {
        const std::int64_t shop = shopOf(form);
        Statement query = store_.prepare("SELECT password_md5 FROM shops WHERE id = ?");
        query.bind(1, shop);
        // The old password is compared inside the same transaction as the update, against the row
        // the update then changes.
        if (!query.step() || query.text(0) != oldPassword)
            throw Refusal(Refusal::OldPassword, "password");
        Statement update = store_.prepare("UPDATE shops SET password_md5 = ? WHERE id = ?");
        update.bind(1, newPassword).bind(2, shop).run();
        return success();
    });
}

json Operations::findPassword(const Form& form, const Context&)
{
    const std::string account = required(form, "userName");
    const std::string mobile = required(form, "mobile");
    return store_.transaction([&] {
        Statement query = store_.prepare("SELECT mobile FROM shops WHERE account = ?");
        query.bind(1, account);
        // An unknown account and a mobile that does not match are refused alike.
        if (!query.step() || query.text(0) != mobile)
            throw Refusal(Refusal::MobileMismatch);
        // Only the MD5 of the password is kept, so the message cannot carry it: it tells the
        // merchant how to get it reset. It goes to the outbox instead of a real text message.
        Statement insert = store_.prepare(
            "INSERT INTO outbox (account, mobile, message, time) VALUES (?, ?, ?, ?)");
        insert.bind(1, account)
            .bind(2, mobile)
            .bind(3, "【科瓦内】商户" + account + "申请找回密码，请致电客服核实身份后重置密码。")
            .bind(4, Clock::dateTime(Clock::now()))
            .run();
        return success();
    });
}

json Operations::accountQuery(const Form& form, const Context&)
{
    const std::string user = required(form, "userName");
    return store_.transaction([&] {
        // A points-account number or a customer's user name.
        Statement query = store_.prepare(
            "SELECT balance_cents FROM points_accounts WHERE number = ?1 "
            "UNION ALL SELECT balance_cents FROM customers WHERE user_name = ?1");
        // ?1 is bound once and serves both halves of the union. Only the first row is read, so a
        // text found in both tables answers with one balance.
        query.bind(1, user);
        if (!query.step())
            throw Refusal(Refusal::AccountUnknown, "userName");
        json reply = success();
        // The balance is stored in cents and goes out in points, as pointsNumber converts it.
        reply["balance"] = pointsNumber(query.integer(0));
        return reply;
    });
}

json Operations::orderDetail(const Form& form, const Context&)
{
    const std::string orderNo = required(form, "orderId");
    // With `id` the client asks for a known record: both must name the same order.
    std::optional<std::int64_t> id;
    // An empty id is treated as absent, so only orderId is checked.
    if (!form.value("id").empty()) {
        id = number(form.value("id"));
        if (!id)
            throw Refusal(Refusal::Param, "id");
    }
    return store_.transaction([&] {
        Statement query = store_.prepare(std::string("SELECT ") + detailColumns
                                         + " FROM orders o JOIN shops s ON s.id = o.shop_id "
                                           "WHERE o.order_no = ?");
        query.bind(1, orderNo);
        // An id that names another record is refused as an unknown order, just like a missing
        // order number.
        if (!query.step() || (id && query.integer(0) != *id))
            throw Refusal(Refusal::OrderUnknown, "orderId");
        json reply = success();
        reply.update(detailOf(query));
        return reply;
    });
}

// Consumes an existing order for the coupon-style operations. Callers run it inside a transaction
// and pass shopOf's id. Ownership is checked before status. Statuses 1 to 3 can be consumed;
// statuses 4 to 7 each have their own refusal, and any other value counts as unknown.
json Operations::consumeOrder(const std::string& orderNo, std::int64_t shopId,
                              const std::optional<std::string>& serviceCode)
{
    Statement query = store_.prepare("SELECT id, shop_id, status FROM orders WHERE order_no = ?");
    query.bind(1, orderNo);
    if (!query.step())
        throw Refusal(Refusal::OrderUnknown, "orderId");
    const std::int64_t id = query.integer(0);
    if (query.integer(1) != shopId)
        throw Refusal(Refusal::NotYourOrder, "orderId");
    switch (query.integer(2)) {
    case 1:
    case 2:
    case 3:
        break;
    case 4: throw Refusal(Refusal::OrderRefused, "orderId");
    case 5: throw Refusal(Refusal::OrderConsumed, "orderId");
    case 6: throw Refusal(Refusal::OrderExpired, "orderId");
    case 7: throw Refusal(Refusal::OrderCancelled, "orderId");
    default: throw Refusal(Refusal::OrderUnknown, "orderId");
    }
    const std::string now = Clock::dateTime(Clock::now());
    // With a service code the order also takes that code and the service's name, or "" if
    // ServiceTable has no entry. Both branches set settled = 0, which settlement's setStatus "0"
    // then counts.
    if (serviceCode) {
        const ServiceTable::Service* service = ServiceTable::find(*serviceCode);
        Statement update = store_.prepare(
            "UPDATE orders SET status = 5, use_time = ?, settled = 0, service_code = ?, "
            "activity_name = ? WHERE id = ?");
        update.bind(1, now).bind(2, *serviceCode).bind(3, service ? service->name : "").bind(4, id).run();
    } else {
        Statement update = store_.prepare(
            "UPDATE orders SET status = 5, use_time = ?, settled = 0 WHERE id = ?");
        update.bind(1, now).bind(2, id).run();
    }
    json reply = success();
    reply["resultDesc"] = "订单消费成功";
    reply["id"] = std::to_string(id);
    reply["orderId"] = orderNo;
    return reply;
}

// Records a consume of points or of an entitlement as a completed order of the shop and
// answers with its record id and order number.
json Operations::consumedOrderReply(std::int64_t shop, const std::string& userName,
                                    const std::string& serviceCode, const std::string& activityName)
{
    std::int64_t id = 0;
    // The record id is set here through the pointer, so the inserted row's id and its order number
    // come from the same value.
    const std::string orderNo = newOrderNumber(&id);
    const std::string now = Clock::dateTime(Clock::now());
    Statement insert = store_.prepare(
        "INSERT INTO orders (id, order_no, shop_id, user_name, service_code, activity_name, "
        "activity_id, status, create_time, use_time) VALUES (?, ?, ?, ?, ?, ?, "
        "(SELECT id FROM activities WHERE code = ?), 5, ?, ?)");
    insert.bind(1, id).bind(2, orderNo).bind(3, shop).bind(4, userName).bind(5, serviceCode)
        .bind(6, activityName).bind(7, pointsActivityCode()).bind(8, now).bind(9, now).run();
    json reply = success();
    reply["resultDesc"] = "订单消费成功";
    reply["id"] = std::to_string(id);
    reply["orderId"] = orderNo;
    return reply;
}

std::string Operations::newOrderNumber(std::int64_t* nextId)
{
    // The next id is the largest id plus one, or 1 for an empty table. It is read within the
    // caller's transaction, just before the insert that uses it.
    Statement query = store_.prepare("SELECT coalesce(max(id), 0) + 1 FROM orders");
    query.step();
    *nextId = query.integer(0);
    std::string serial = std::to_string(*nextId);
    // The serial is padded to six digits: id 42 gives "000042", so the number is "99", the compact
    // time, then "000042". An id past 999999 keeps all its digits.
    if (serial.size() < 6)
        serial.insert(0, 6 - serial.size(), '0');
    return "99" + Clock::compact(Clock::now()) + serial;
}

json Operations::gjUseOrder(const Form& form, const Context&)
{
    const std::string serviceCode = form.value("activityID");
    // An empty activityID selects the coupon consume. A non-empty one selects the points path
    // below.
    if (serviceCode.empty()) {
        // A coupon: its order number, an empty user name.
        const std::string orderNo = required(form, "orderId");
        return store_.transaction([&] { return consumeOrder(orderNo, shopOf(form), std::nullopt); });
    }
    // A points account: the service's price for the account's series comes off its balance and
    // a consumed order records it.
    const std::string account = required(form, "userName");
    return store_.transaction([&] {
        const std::int64_t shop = shopOf(form);
        Statement query = store_.prepare(
            "SELECT series, balance_cents FROM points_accounts WHERE number = ?");
        query.bind(1, account);
        if (!query.step())
            throw Refusal(Refusal::AccountUnknown, "userName");
        const std::string series = query.text(0);
        const std::int64_t balance = query.integer(1);
        // Gives no price when the account's series does not offer the service. A found price is
        // compared with and subtracted from balance_cents, in the same unit.
        const auto price = ServiceTable::price(series, serviceCode);
        if (!price)
            throw Refusal(Refusal::ServiceNotOffered, "该账户不支持此服务", "activityID");
        // A balance equal to the price is enough and leaves 0.
        if (balance < *price)
            throw Refusal(Refusal::Balance, "userName");
        Statement update = store_.prepare(
            "UPDATE points_accounts SET balance_cents = balance_cents - ? WHERE number = ?");
        update.bind(1, *price).bind(2, account).run();

        json reply = consumedOrderReply(shop, account, serviceCode, ServiceTable::find(serviceCode)->name);
        // Answers with the balance after the charge: 5000 less 1250 cents gives 37.5.
        reply["balance"] = pointsNumber(balance - *price);
        return reply;
    });
}

json Operations::clientUseOrder(const Form& form, const Context&)
{
    const std::string orderNo = required(form, "orderId");
    std::optional<std::string> serviceCode;
    // activityId (lower-case d) is the partner field and is limited to the two washes. activityID
    // is checked against the whole service table. When both are sent, activityId is the one used.
    if (!form.value("activityId").empty()) {
        // A partner order: small or big car wash.
        serviceCode = form.value("activityId");
        if (!partnerService(*serviceCode))
            throw Refusal(Refusal::ServiceNotOffered, "activityId");
    } else if (!form.value("activityID").empty()) {
        serviceCode = form.value("activityID");
        if (!ServiceTable::find(*serviceCode))
            throw Refusal(Refusal::ServiceNotOffered, "activityID");
    }
    return store_.transaction([&] { return consumeOrder(orderNo, shopOf(form), serviceCode); });
}

json Operations::scanQRCode(const Form& form, const Context&)
{
    const std::string orderNo = required(form, "orderId");
    // Consumes like a coupon, so the order keeps its service code and name.
    return store_.transaction([&] { return consumeOrder(orderNo, shopOf(form), std::nullopt); });
}

json Operations::suggest(const Form& form, const Context&)
{
    const std::string text = form.value("suggestion");
    if (text.empty())
        throw Refusal(Refusal::Param, "反馈内容不能为空", "suggestion");
    return store_.transaction([&] {
        const std::int64_t shop = shopOf(form);
        Statement insert = store_.prepare(
            "INSERT INTO feedback (shop_id, suggestion, time) VALUES (?, ?, ?)");
        insert.bind(1, shop).bind(2, text).bind(3, Clock::dateTime(Clock::now())).run();
        return success();
    });
}

json Operations::scheduleDecision(const Form& form, const Context&)
{
    const std::string orderNo = required(form, "orderId");
    const std::string op = required(form, "op");
    const std::string remark = form.value("remark");
    // op "1" confirms the order (status 3). op "2" refuses it (status 4) and must carry a reason,
    // which is stored as the remark.
    if (op != "1" && op != "2")
        throw Refusal(Refusal::Param, "op");
    if (op == "2" && remark.empty())
        throw Refusal(Refusal::Param, "未填写拒绝理由", "remark");
    return store_.transaction([&] {
        const std::int64_t shop = shopOf(form);
        Statement query = store_.prepare("SELECT id, shop_id, status FROM orders WHERE order_no = ?");
        query.bind(1, orderNo);
        if (!query.step())
            throw Refusal(Refusal::OrderUnknown, "orderId");
        if (query.integer(1) != shop)
            throw Refusal(Refusal::NotYourOrder, "orderId");
        // Only an order in status 2 can be decided, so a second decision on the same order is
        // refused.
        if (query.integer(2) != 2)
            throw Refusal(Refusal::NotAwaitingConfirmation, "orderId");
        if (op == "1") {
            Statement update = store_.prepare("UPDATE orders SET status = 3 WHERE id = ?");
            update.bind(1, query.integer(0)).run();
        } else {
            Statement update = store_.prepare("UPDATE orders SET status = 4, remark = ? WHERE id = ?");
            update.bind(1, remark).bind(2, query.integer(0)).run();
        }
        return success();
    });
}

json Operations::activityList(const Form& form, const Context&)
{
    std::int64_t page = 1;
    std::int64_t pageSize = 50;
    // Unlike queryOrders, paging is optional here. Without it the reply is the first 50
    // activities, with the same limits when a value is given.
    if (!form.value("page").empty()) {
        const auto value = number(form.value("page"));
        if (!value || *value < 1)
            throw Refusal(Refusal::Param, "page");
        page = *value;
    }
    if (!form.value("pageSize").empty()) {
        const auto value = number(form.value("pageSize"));
        if (!value || *value < 1 || *value > 100)
            throw Refusal(Refusal::Param, "pageSize");
        pageSize = *value;
    }
    return store_.transaction([&] {
        Statement query = store_.prepare(
            "SELECT name, type, code FROM activities ORDER BY id LIMIT ? OFFSET ?");
        query.bind(1, pageSize).bind(2, (page - 1) * pageSize);
        json list = json::array();
        while (query.step())
            list.push_back({{"name", query.text(0)}, {"code", query.text(1) + "|" + query.text(2)}});
        json reply = success();
        reply["list"] = std::move(list);
        return reply;
    });
}

json Operations::settlement(const Form& form, const Context&)
{
    // The client always sends the order status "5" (consumed) beside the settlement status,
    // and page "1" of size "1", which would cut the figures short: the paging is not applied.
    std::int64_t status = 5;
    // Any status from 1 to 7 may be asked for. The day compared below depends on it.
    if (!form.value("status").empty()) {
        const auto value = number(form.value("status"));
        if (!value || *value < 1 || *value > 7)
            throw Refusal(Refusal::Param, "status");
        status = *value;
    }
    const std::string setStatus = form.value("setStatus");
    if (!setStatus.empty() && setStatus != "0" && setStatus != "1")
        throw Refusal(Refusal::Param, "setStatus");
    // Both bounds are compact days turned into ISO days, and they compare with the first ten
    // characters of the chosen time, both ends included.
    const std::string from = Clock::isoDayFromCompact(required(form, "startTime"));
    if (from.empty())
        throw Refusal(Refusal::Param, "startTime");
    const std::string to = Clock::isoDayFromCompact(required(form, "endTime"));
    if (to.empty())
        throw Refusal(Refusal::Param, "endTime");
    const std::string type = form.value("type");
    const std::string code = form.value("code");
    return store_.transaction([&] {
        const std::int64_t shop = shopOf(form);
        // A consumed order counts on the day it was consumed, any other on the day it was made.
        Statement query = store_.prepare(
            "SELECT o.activity_name, count(*) FROM orders o "
            "LEFT JOIN activities a ON a.id = o.activity_id "
            "WHERE o.shop_id = ?1 AND o.status = ?2 "
            "AND substr(CASE WHEN o.status = 5 THEN o.use_time ELSE o.create_time END, 1, 10) "
            "BETWEEN ?3 AND ?4 "
            "AND (?5 = '' OR o.settled = CAST(?5 AS INTEGER)) "
            "AND (?6 = '' OR a.type = ?6) AND (?7 = '' OR a.code = ?7) "
            "GROUP BY o.activity_name ORDER BY count(*) DESC, o.activity_name");
        // An empty setStatus, type or code drops its filter. Because of the LEFT JOIN, orders with
        // no activity row pass only when type and code are both empty. Rows are counted by
        // activity name, largest count first, with ties ordered by name.
        query.bind(1, shop).bind(2, status).bind(3, from).bind(4, to).bind(5, setStatus)
            .bind(6, type).bind(7, code);
        json list = json::array();
        while (query.step())
            list.push_back({{"name", query.text(0)}, {"count", query.integer(1)}});
        json reply = success();
        reply["list"] = std::move(list);
        return reply;
    });
}

json Operations::source(const Form& form, const Context&)
{
    const std::string orderNo = required(form, "orderId");
    return store_.transaction([&] {
        // Answers the company stored on the order. Order numbers with no row are refused.
        Statement query = store_.prepare("SELECT company FROM orders WHERE order_no = ?");
        query.bind(1, orderNo);
        if (!query.step())
            throw Refusal(Refusal::OrderUnknown, "orderId");
        json reply = success();
        reply["company"] = query.text(0);
        return reply;
    });
}

json Operations::sourceActivities(const Form& form, const Context& context)
{
    const std::string user = required(form, "userName");
    return store_.transaction([&] {
        const std::int64_t shop = shopOf(form);
        // An unknown customer is refused. A known customer with no entitlements at this shop gets
        // an empty list instead.
        requireCustomer(user);
        Statement query = store_.prepare(
            "SELECT service_code, name, size, price, image, remaining FROM entitlements "
            "WHERE user_name = ? AND shop_id = ? ORDER BY id");
        query.bind(1, user).bind(2, shop);
        json list = json::array();
        while (query.step()) {
            list.push_back({{"activityId", query.text(0)},
                            {"activityName", query.text(1)},
                            {"activitySize", query.text(2)},
                            {"usePrice", query.text(3)},
                            {"imagePath", context.origin + "/sim/images/" + query.text(4) + ".png"},
                            {"type", query.integer(5) > 0 ? 0 : 1},
                            {"remaining", query.integer(5)}});
        }
        json reply = success();
        reply["list"] = std::move(list);
        return reply;
    });
}

json Operations::entitlementConsume(const Form& form, const Context&)
{
    const std::string user = required(form, "userName");
    const std::string serviceCode = required(form, "activityId");
    return store_.transaction([&] {
        const std::int64_t shop = shopOf(form);
        requireCustomer(user);
        Statement query = store_.prepare(
            "SELECT id, name, remaining FROM entitlements "
            "WHERE user_name = ? AND shop_id = ? AND service_code = ?");
        query.bind(1, user).bind(2, shop).bind(3, serviceCode);
        // No entitlement row for this customer, shop and service is refused with its own
        // description.
        if (!query.step())
            throw Refusal(Refusal::ServiceNotOffered, "本店没有该客户的此项服务", "activityId");
        // The remaining count is checked and lowered by one within the same transaction, so a
        // count of 1 allows exactly one consume.
        if (query.integer(2) <= 0)
            throw Refusal(Refusal::NoneLeft, "activityId");
        const std::string name = query.text(1);
        Statement update = store_.prepare(
            "UPDATE entitlements SET remaining = remaining - 1 WHERE id = ?");
        update.bind(1, query.integer(0)).run();

        // Records the consume as a completed order named after the entitlement, with the
        // customer's user name.
        json reply = consumedOrderReply(shop, user, serviceCode, name);
        return reply;
    });
}

} // namespace sim
