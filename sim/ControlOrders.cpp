/*
 * Checks a JSON control request field by field, then inserts one order row inside
 * store.transaction. Bad input never throws: every outcome is returned as a ControlReply. The
 * checks that need no database run first. The shop's existence, the new id and a clash of order
 * numbers are checked inside the transaction, next to the insert that depends on them.
 */
#include "ControlOrders.h"

#include "Clock.h"
#include "ServiceTable.h"
#include "Statement.h"
#include "Store.h"

#include <cstdio>
#include <optional>
#include <string>

namespace sim {

namespace {

using json = nlohmann::json;

ControlReply refused(const std::string& field)
{
    return {400, {{"resultCode", "ERROR_PARAM"}, {"resultDesc", "参数错误"}, {"field", field}}};
}

// Accepts a JSON integer, negatives included, or a string of at most 18 digits. Eighteen digits
// always fit an int64, so stoll cannot overflow. Floats, signed strings and empty strings give
// nothing.
std::optional<std::int64_t> wholeNumber(const json& value)
{
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return std::stoll(text);
    }
    return std::nullopt;
}

// A text field that may be left out; nothing when it is there but not a short string.
std::optional<std::string> textField(const json& request, const char* name, const std::string& fallback)
{
    // A field that is present but holds an empty string stays empty and does not take the
    // fallback; for orderId, that empty value later means a generated number.
    if (!request.contains(name))
        return fallback;
    const json& value = request[name];
    if (!value.is_string() || value.get<std::string>().size() > 200)
        return std::nullopt;
    return value.get<std::string>();
}

} // namespace

ControlReply addOrder(Store& store, const json& request)
{
    if (!request.is_object())
        return refused("body");
    const auto shop = request.contains("shopId") ? wholeNumber(request["shopId"]) : std::nullopt;
    if (!shop)
        return refused("shopId");
    // Without a status the order waits as status 2. A given status outside 1 to 7 is refused
    // before any text field is examined.
    std::int64_t status = 2;
    if (request.contains("status")) {
        const auto value = wholeNumber(request["status"]);
        if (!value || *value < 1 || *value > 7)
            return refused("status");
        status = *value;
    }
    const auto number = textField(request, "orderId", "");
    const auto user = textField(request, "userName", "188****0000");
    const auto code = textField(request, "serviceCode", "81");
    const auto remark = textField(request, "remark", "");
    const auto now = Clock::now();
    // For useTime only the kind and the length of the text are checked, not its format.
    const auto useTime = textField(request, "useTime", Clock::dateTime(Clock::dayAt(now, 1, 10, 0)));
    if (!number)
        return refused("orderId");
    if (!user)
        return refused("userName");
    if (!remark)
        return refused("remark");
    if (!useTime)
        return refused("useTime");
    // code is empty when serviceCode had the wrong kind, and that case is then reported as
    // serviceCode, just like an unknown code.
    const ServiceTable::Service* service = code ? ServiceTable::find(*code) : nullptr;
    if (!service)
        return refused("serviceCode");

    return store.transaction([&]() -> ControlReply {
        Statement shopRow = store.prepare("SELECT id FROM shops WHERE id = ?");
        shopRow.bind(1, *shop);
        if (!shopRow.step())
            return refused("shopId");
        Statement last = store.prepare("SELECT COALESCE(MAX(id), 0) FROM orders");
        last.step();
        // The new id is one past the highest existing id, or 1 for an empty table; when the
        // highest id is 41, the generated number is "886000000000042".
        const std::int64_t id = last.integer(0) + 1;
        // Fifteen digits like the platform's own order numbers.
        char fresh[32];
        std::snprintf(fresh, sizeof fresh, "886%012lld", static_cast<long long>(id));
        const std::string orderNo = number->empty() ? std::string(fresh) : *number;
        Statement taken = store.prepare("SELECT 1 FROM orders WHERE order_no = ?");
        taken.bind(1, orderNo);
        // A number already stored, whether given or generated, refuses orderId instead of adding a
        // second row with that number.
        if (taken.step())
            return refused("orderId");
        Statement insert = store.prepare(
            "INSERT INTO orders (id, order_no, shop_id, user_name, service_code, activity_name, "
            "activity_id, company, status, create_time, use_time, remark, settled) "
            "VALUES (?, ?, ?, ?, ?, ?, NULL, '', ?, ?, ?, ?, 0)");
        insert.bind(1, id).bind(2, orderNo).bind(3, *shop).bind(4, *user).bind(5, service->code)
            .bind(6, service->name).bind(7, status).bind(8, Clock::dateTime(now))
            .bind(9, status == 1 || status == 6 || status == 7 ? std::string() : *useTime)
            .bind(10, *remark).run();
        // The id goes back as a string, next to the order number that was actually stored.
        return {200, {{"resultCode", "SUCCESS"}, {"resultDesc", "操作成功"},
                      {"id", std::to_string(id)}, {"orderId", orderNo}}};
    });
}

} // namespace sim
