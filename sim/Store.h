#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "Statement.h"

struct sqlite3;

namespace sim {

// The simulator's SQLite database. Every use goes through transaction(), which holds the
// store's lock and an immediate (write-reserving) transaction, so concurrent requests see each
// other's changes whole: an order cannot be consumed twice.
class Store {
public:
    // An empty path means a fresh in-memory database.
    explicit Store(const std::string& path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Creates the schema in a new database and fills it with `fill`, in one transaction, so a
    // database file is either complete or untouched. True when the database was new.
    bool ensureSchema(const std::function<void()>& fill = {});

    // Empties every table and fills them again with `fill`, in one transaction: the state of a
    // database just created, without a new connection.
    void reset(const std::function<void()>& fill);

    template <typename F>
    auto transaction(F&& work) -> decltype(work())
    {
        std::lock_guard<std::mutex> lock(mutex_);
        exec("BEGIN IMMEDIATE");
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                exec("COMMIT");
            } else {
                auto result = work();
                exec("COMMIT");
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    // Only inside transaction().
    Statement prepare(std::string_view sql);
    void exec(const char* sql);

private:
    void rollback() noexcept;

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

} // namespace sim
