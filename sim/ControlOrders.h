#pragma once

#include <nlohmann/json.hpp>

namespace sim {

class Store;

// Adds an order to a shop while the simulator runs, so tests and demos can make an appointment
// arrive. The request is one JSON object:
//   shopId       the shop's number (required; a number or a string of digits)
//   orderId      the order number (default: a fresh one, "886" and the record's id in 12 digits)
//   userName     the customer (default "188****0000")
//   serviceCode  a service of the platform's table (default "81")
//   status       1 to 7 (default 2, waiting for the shop to confirm the appointment)
//   useTime      the appointment, "yyyy-MM-dd HH:mm:ss" (default: tomorrow 10:00)
//   remark       the customer's note (default empty)
// The order is created now. Answers {status, body}: 200 with the envelope and the new order's
// `id` and `orderId`, or 400 with ERROR_PARAM for a field of the wrong kind, an unknown shop or
// service, or an order number already taken.
struct ControlReply {
    int status = 200;
    nlohmann::json body;
};
ControlReply addOrder(Store& store, const nlohmann::json& request);

} // namespace sim
