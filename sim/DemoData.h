#pragma once

#include <nlohmann/json.hpp>

namespace sim {

class Store;

// The demo shop and everything around it, seeded into a new database. Order numbers and
// accounts are fixed; order times are spread over the ten days before the seeding.
class DemoData {
public:
    // Inside a store transaction.
    static void seed(Store& store);
    // Adds `count` generated orders to the demo shop, older than the demo orders, of every
    // status in turn, for trying long lists. Inside a store transaction.
    static void addGeneratedOrders(Store& store, int count);
    // The accounts and the plain payload texts of the demo codes (what --print-demo prints).
    static nlohmann::json describe();
};

} // namespace sim
