/*
 * Fills a store with fixed demo shops, activities, orders, points accounts, one customer and
 * entitlements. Every order time is placed relative to the moment of seeding, so the data always
 * looks recent. addGeneratedOrders appends synthetic orders for the first shop, after the highest
 * existing id and dated before every seeded order. describe reports the accounts and codes from
 * the same tables without touching the store. Rows are inserted one prepared statement at a time,
 * and seed opens no transaction of its own.
 */
#include "DemoData.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "Clock.h"
#include "Md5.h"
#include "ServiceTable.h"
#include "Store.h"

using nlohmann::json;

namespace sim {

namespace {

// Passwords are kept in plain text here: seed stores only their MD5 hex, while describe returns
// them as written.
struct Shop {
    std::int64_t id;
    const char* account;
    const char* password;
    const char* name;
    const char* mobile;
};

const Shop shops[] = {
    {10001, "demo", "123456", "科瓦内汽车服务(演示店)", "13800000001"},
    {10002, "demo2", "654321", "科瓦内汽车服务(二号店)", "13800000002"},
};

struct Activity {
    std::int64_t id;
    const char* name;
    const char* type;
    const char* code;
};

const Activity activities[] = {
    {1, "平台洗车活动", "1", "A001"},
    {2, "平台美容活动", "1", "A002"},
    {3, "积分兑换", "2", "B001"},
    {4, "合作渠道洗车", "3", "C001"},
    {5, "优惠券活动", "4", "D001"},
};

// Demo codes (plain payload texts).
const char* const account1011 = "1011000000000001";
const char* const account1012 = "1012000000000002";
const char* const account1011Empty = "1011000000000003";
const char* const directOrder = "1009ZX000000880107";
const char* const platformOrder = "880000000000101";
const char* const consumedOrder = "880000000000102";
const char* const refusedOrder = "880000000000103";
const char* const expiredOrder = "880000000000104";
const char* const cancelledOrder = "880000000000105";
const char* const pendingAppointment = "880000000000106";
// Partner order numbers. The matching Order rows carry the partner's name as their company, except
// TNHG, whose company is empty.
const char* const partnerQLBKAPP = "660000000000201";
const char* const partnerPRVMZ = "660000000000202";
const char* const partnerWKDLAPP = "660000000000203";
const char* const partnerTNHG = "TNHG00000000204";
const char* const scanOrder1001 = "100100000000301";
// The coupon code is this order number followed by couponSuffix (see describe), and the coupon
// orders store that suffix as their company.
const char* const couponOrder = "770000000000000000000401";
const char* const couponSuffix = "RMTPXWE";
// Serves as the customer's user name in customers and entitlements, and, behind "1013", as the
// customer code in describe.
const char* const customerUser = "13912345678";
const char* const otherShopOrder = "880000000000501";
const char* const otherShopPending = "880000000000502";

struct Order {
    const char* number;
    std::int64_t shop;
    const char* user;
    const char* service;      // "" for a partner order not yet given its service
    std::int64_t activity;
    const char* company;
    int status;
    int createDay;            // days from today (negative: past; today's hours squeezed into the past)
    int createHour;
    int useDay;               // for appointments and consumed orders
    int useHour;
    const char* remark;
    int settled;
};

// Marks a useDay with no use time: seed then writes an empty use_time and ignores useHour.
const int none = 99;

// Each row's database id is its position plus one, assigned by seed in array order. useDay is none
// exactly for statuses 1, 6 and 7, the same statuses addOrder stores without a use time. settled
// is 1 only on status 5 rows.
const Order orders[] = {
    {platformOrder, 10001, "139****5678", "81", 1, "", 1, -1, 9, none, 0, "", 0},
    {consumedOrder, 10001, "137****2201", "82", 2, "", 5, -2, 10, -2, 15, "", 1},
    {refusedOrder, 10001, "136****3302", "3023", 2, "", 4, -3, 11, -1, 14, "当天预约已满，请改约其他时间", 0},
    {expiredOrder, 10001, "135****4403", "81", 1, "", 6, -9, 8, none, 0, "", 0},
    {cancelledOrder, 10001, "133****5504", "3000", 1, "", 7, -5, 16, none, 0, "", 0},
    {pendingAppointment, 10001, "132****6605", "3020", 2, "", 2, 0, 8, 1, 10, "希望上午到店", 0},
    {"880000000000108", 10001, "131****7706", "82", 2, "", 3, -1, 13, 2, 9, "", 0},
    {directOrder, 10001, "130****8807", "81", 1, "", 1, 0, 7, none, 0, "", 0},
    {partnerQLBKAPP, 10001, "158****1201", "", 4, "QLBKAPP", 1, -1, 12, none, 0, "", 0},
    {partnerPRVMZ, 10001, "158****1202", "", 4, "PRVMZ", 1, -2, 12, none, 0, "", 0},
    {partnerWKDLAPP, 10001, "158****1203", "", 4, "WKDLAPP", 1, -3, 12, none, 0, "", 0},
    {partnerTNHG, 10001, "158****1204", "", 4, "", 1, -4, 12, none, 0, "", 0},
    {scanOrder1001, 10001, "150****3001", "3000", 1, "", 1, -1, 17, none, 0, "", 0},
    {couponOrder, 10001, "151****4001", "81", 5, couponSuffix, 1, -2, 18, none, 0, "", 0},
    {"880000000000109", 10001, "186****0109", "3000", 1, "", 1, -6, 10, none, 0, "", 0},
    {"880000000000110", 10001, "186****0110", "3023", 2, "", 3, -4, 9, 3, 15, "", 0},
    {"880000000000111", 10001, "186****0111", "81", 1, "", 5, 0, 9, 0, 11, "", 0},
    {"880000000000112", 10001, "186****0112", "3000", 1, "", 5, -1, 10, -1, 10, "", 0},
    {"880000000000113", 10001, "186****0113", "82", 2, "", 5, -1, 14, -1, 16, "", 0},
    {"880000000000114", 10001, account1011, "81", 3, "", 5, -3, 9, -3, 9, "", 1},
    {"880000000000115", 10001, "186****0115", "3020", 2, "", 5, -4, 10, -4, 13, "", 1},
    {"880000000000116", 10001, "158****1216", "81", 4, "QLBKAPP", 5, -5, 11, -5, 12, "", 1},
    {"880000000000117", 10001, "158****1217", "3000", 4, "PRVMZ", 5, -6, 9, -6, 10, "", 1},
    {"880000000000118", 10001, "151****4018", "81", 5, couponSuffix, 5, -7, 15, -7, 16, "", 1},
    {"880000000000119", 10001, "186****0119", "3024", 2, "", 5, -8, 10, -8, 14, "", 1},
    {"880000000000120", 10001, "186****0120", "81", 1, "", 5, -9, 9, -9, 9, "", 1},
    {"880000000000121", 10001, account1012, "4102", 3, "", 5, -6, 15, -6, 15, "", 0},
    {"880000000000122", 10001, "186****0122", "82", 2, "", 6, -8, 11, none, 0, "", 0},
    {"880000000000123", 10001, "186****0123", "3000", 1, "", 7, -7, 13, none, 0, "", 0},
    {otherShopOrder, 10002, "139****0501", "81", 1, "", 1, -1, 10, none, 0, "", 0},
    {otherShopPending, 10002, "139****0502", "82", 2, "", 2, 0, 9, 1, 14, "", 0},
    {"880000000000503", 10002, "139****0503", "3000", 1, "", 5, -2, 10, -2, 11, "", 0},
};

struct PointsAccount {
    const char* number;
    const char* series;
    std::int64_t cents;
};

// Balances are in cents; account1011Empty starts at zero.
const PointsAccount pointsAccounts[] = {
    {account1011, "1011", 50000},
    {account1012, "1012", 50000},
    {account1011Empty, "1011", 0},
};

struct Entitlement {
    std::int64_t shop;
    const char* service;
    const char* price;
    int remaining;
};

// Prices are texts. Each service code must be found by ServiceTable::find, because seed uses the
// result without a check.
const Entitlement entitlements[] = {
    {10001, "81", "30", 3},
    {10001, "3000", "38", 2},
    {10001, "82", "95", 1},
    {10001, "3020", "115", 0},
    {10001, "3021", "118", 1},
    {10001, "4102", "118", 1},
    {10002, "81", "30", 1},
};

} // namespace

void DemoData::seed(Store& store)
{
    // A single reading of now serves every row, so relative days and hours stay consistent within
    // one seed.
    const auto now = Clock::now();
    for (const Shop& shop : shops) {
        Statement insert = store.prepare(
            "INSERT INTO shops (id, account, password_md5, name, mobile) VALUES (?, ?, ?, ?, ?)");
        insert.bind(1, shop.id).bind(2, shop.account).bind(3, Md5::hex(shop.password))
            .bind(4, shop.name).bind(5, shop.mobile).run();
    }
    for (const Activity& activity : activities) {
        Statement insert = store.prepare(
            "INSERT INTO activities (id, name, type, code) VALUES (?, ?, ?, ?)");
        insert.bind(1, activity.id).bind(2, activity.name).bind(3, activity.type)
            .bind(4, activity.code).run();
    }
    std::int64_t id = 1;
    for (const Order& order : orders) {
        const ServiceTable::Service* service = ServiceTable::find(order.service);
        // An order with an empty service code, or a code the table lacks, gets a fixed fallback
        // activity name.
        const std::string name = service ? service->name : "洗车服务";
        // Creation minutes spread with the id: id 1 gets minute 6 and id 50 gets minute 5. For
        // createDay 0, pastDayAt squeezes the time into the part of today already gone, and other
        // days behave as with dayAt.
        const std::string created = Clock::dateTime(Clock::pastDayAt(now, order.createDay, order.createHour, 5 + static_cast<int>(id % 50)));
        const std::string used = order.useDay == none
            ? std::string()
            : Clock::dateTime(Clock::pastDayAt(now, order.useDay, order.useHour, 30));
        Statement insert = store.prepare(
            "INSERT INTO orders (id, order_no, shop_id, user_name, service_code, activity_name, "
            "activity_id, company, status, create_time, use_time, remark, settled) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, id).bind(2, order.number).bind(3, order.shop).bind(4, order.user)
            .bind(5, order.service).bind(6, name).bind(7, order.activity).bind(8, order.company)
            .bind(9, order.status).bind(10, created).bind(11, used).bind(12, order.remark)
            .bind(13, order.settled).run();
        ++id;
    }
    for (const PointsAccount& account : pointsAccounts) {
        Statement insert = store.prepare(
            "INSERT INTO points_accounts (number, series, balance_cents) VALUES (?, ?, ?)");
        insert.bind(1, account.number).bind(2, account.series).bind(3, account.cents).run();
    }
    Statement customer = store.prepare(
        "INSERT INTO customers (user_name, balance_cents) VALUES (?, ?)");
    // The customer's balance is 26000 cents.
    customer.bind(1, customerUser).bind(2, std::int64_t{26000}).run();
    for (const Entitlement& entitlement : entitlements) {
        const ServiceTable::Service* service = ServiceTable::find(entitlement.service);
        Statement insert = store.prepare(
            "INSERT INTO entitlements (user_name, shop_id, service_code, name, size, price, "
            "image, remaining) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, customerUser).bind(2, entitlement.shop).bind(3, service->code)
            .bind(4, service->name).bind(5, service->size).bind(6, entitlement.price)
            .bind(7, service->image).bind(8, entitlement.remaining).run();
    }
}

void DemoData::addGeneratedOrders(Store& store, int count)
{
    const auto now = Clock::now();
    // Every generated order goes to the first demo shop.
    const std::int64_t shop = shops[0].id;
    Statement last = store.prepare("SELECT COALESCE(MAX(id), 0) FROM orders");
    last.step();
    // Generated ids continue after the highest existing one, so a second run against the same
    // store appends rather than reusing ids.
    std::int64_t id = last.integer(0);
    const auto& services = ServiceTable::all();
    for (int i = 0; i < count; ++i) {
        ++id;
        // Services and statuses cycle: i = 8 takes services[8 % size] and status 2.
        const ServiceTable::Service& service = services[static_cast<size_t>(i) % services.size()];
        const int status = 1 + i % 7;
        // Older than every demo order, a hundred a day, newest first as the list shows them.
        const int day = -11 - i / 100;
        // i % 100 picks the time within a day: 20:50 for i 0, falling by 5 minutes to 20:05 at i
        // 9, then 19:50 at i 10, down to 11:05 at i 99. i 100 starts again at 20:50 one day
        // earlier, so creation times fall as i rises.
        const std::string created = Clock::dateTime(Clock::dayAt(now, day, 20 - (i % 100) / 10, 50 - i % 10 * 5));
        // Statuses 3, 4 and 5 get a use time at 10:00 on the day after creation; only status 5 is
        // stored as settled.
        const bool used = status == 3 || status == 4 || status == 5;
        const std::string useTime = used ? Clock::dateTime(Clock::dayAt(now, day + 1, 10, 0)) : std::string();
        char number[32];
        // The number is "89" and the id in 13 digits, 15 characters in all: id 33 gives
        // "890000000000033".
        std::snprintf(number, sizeof number, "89%013lld", static_cast<long long>(id));
        char user[32];
        // i 12345 gives "188****2345", so user names repeat every 10000 orders.
        std::snprintf(user, sizeof user, "188****%04d", i % 10000);
        Statement insert = store.prepare(
            "INSERT INTO orders (id, order_no, shop_id, user_name, service_code, activity_name, "
            "activity_id, company, status, create_time, use_time, remark, settled) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, '', ?, ?, ?, '', ?)");
        insert.bind(1, id).bind(2, number).bind(3, shop).bind(4, user).bind(5, service.code)
            .bind(6, service.name).bind(7, std::int64_t{1}).bind(8, status).bind(9, created)
            .bind(10, useTime).bind(11, std::int64_t{status == 5 ? 1 : 0}).run();
    }
}

json DemoData::describe()
{
    // Built from the static tables only, so it answers the same whether or not any store was
    // seeded.
    json shopList = json::array();
    for (const Shop& shop : shops) {
        shopList.push_back({{"account", shop.account},
                            {"password", shop.password},
                            {"userId", std::to_string(shop.id)},
                            {"userName", shop.name},
                            {"mobile", shop.mobile}});
    }
    // The coupon and customer codes are assembled from their parts; every other code is the stored
    // order or account number as it stands.
    json codes = {
        {"account1011", account1011},
        {"account1012", account1012},
        {"account1011Empty", account1011Empty},
        {"directOrder", directOrder},
        {"platformOrder", platformOrder},
        {"partnerOrders",
         {{"QLBKAPP", partnerQLBKAPP},
          {"PRVMZ", partnerPRVMZ},
          {"WKDLAPP", partnerWKDLAPP},
          {"TNHG", partnerTNHG}}},
        {"scanOrder1001", scanOrder1001},
        {"coupon", std::string(couponOrder) + couponSuffix},
        {"customer", std::string("1013") + customerUser},
        {"consumedOrder", consumedOrder},
        {"refusedOrder", refusedOrder},
        {"expiredOrder", expiredOrder},
        {"cancelledOrder", cancelledOrder},
        {"pendingAppointment", pendingAppointment},
        {"otherShopOrder", otherShopOrder},
        {"otherShopPending", otherShopPending},
    };
    return {{"shops", shopList}, {"codes", codes}};
}

} // namespace sim
