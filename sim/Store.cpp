/*
 * Owns one SQLite connection and keeps the simulator's schema. ensureSchema() creates the tables
 * in an empty database and fills them; reset() empties and refills them. Both run inside
 * transaction(), whose lock and immediate transaction make each batch of work all or nothing.
 * prepare() and exec() are the statement-level tools that such work uses. A database is recognised
 * by its user_version: 0 with no tables is new, schemaVersion is this schema, and anything else is
 * refused.
 */
#include "Store.h"

#include <sqlite3.h>

#include <stdexcept>
#include <vector>

namespace sim {

namespace {

const int schemaVersion = 1;

// Run as one script by ensureSchema(). Tables come before those that refer to them, which reset()
// relies on when it empties them in reverse order of creation.
const char* const schema = R"SQL(
CREATE TABLE shops (
    id INTEGER PRIMARY KEY,
    account TEXT NOT NULL UNIQUE,
    password_md5 TEXT NOT NULL,
    name TEXT NOT NULL,
    mobile TEXT NOT NULL
);
CREATE TABLE activities (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    type TEXT NOT NULL,
    code TEXT NOT NULL
);
CREATE TABLE orders (
    id INTEGER PRIMARY KEY,
    order_no TEXT NOT NULL UNIQUE,
    shop_id INTEGER NOT NULL REFERENCES shops(id),
    user_name TEXT NOT NULL,
    service_code TEXT NOT NULL,
    activity_name TEXT NOT NULL,
    activity_id INTEGER REFERENCES activities(id),
    company TEXT NOT NULL DEFAULT '',
    status INTEGER NOT NULL,
    create_time TEXT NOT NULL,
    use_time TEXT NOT NULL DEFAULT '',
    remark TEXT NOT NULL DEFAULT '',
    settled INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX orders_by_shop ON orders(shop_id, create_time);
CREATE TABLE points_accounts (
    number TEXT PRIMARY KEY,
    series TEXT NOT NULL,
    balance_cents INTEGER NOT NULL
);
CREATE TABLE customers (
    user_name TEXT PRIMARY KEY,
    balance_cents INTEGER NOT NULL
);
CREATE TABLE entitlements (
    id INTEGER PRIMARY KEY,
    user_name TEXT NOT NULL REFERENCES customers(user_name),
    shop_id INTEGER NOT NULL REFERENCES shops(id),
    service_code TEXT NOT NULL,
    name TEXT NOT NULL,
    size TEXT NOT NULL,
    price TEXT NOT NULL,
    image TEXT NOT NULL,
    remaining INTEGER NOT NULL,
    UNIQUE (user_name, shop_id, service_code)
);
CREATE TABLE feedback (
    id INTEGER PRIMARY KEY,
    shop_id INTEGER NOT NULL,
    suggestion TEXT NOT NULL,
    time TEXT NOT NULL
);
CREATE TABLE outbox (
    id INTEGER PRIMARY KEY,
    account TEXT NOT NULL,
    mobile TEXT NOT NULL,
    message TEXT NOT NULL,
    time TEXT NOT NULL
);
)SQL";

} // namespace

Store::Store(const std::string& path)
{
    // SQLite's ":memory:" name gives a private database that ends with the connection.
    const std::string target = path.empty() ? std::string(":memory:") : path;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(target.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can fail without making a handle. When it did make one, its message is
        // read and the handle closed before throwing.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot open database " + target + ": " + message);
    }
    // Another process may share a database file; wait for its lock rather than fail at once.
    sqlite3_busy_timeout(db_, 5000);
    // SQLite leaves foreign keys unenforced on each new connection unless asked. Without this, the
    // REFERENCES clauses in the schema check nothing.
    exec("PRAGMA foreign_keys = ON");
}

Store::~Store()
{
    sqlite3_close(db_);
}

bool Store::ensureSchema(const std::function<void()>& fill)
{
    return transaction([this, &fill] {
        Statement version = prepare("PRAGMA user_version");
        // A fresh database reads 0 here.
        const auto current = version.step() ? version.integer(0) : 0;
        if (current == schemaVersion)
            return false;
        if (current != 0)
            throw std::runtime_error("database was made by another version of the simulator");
        Statement tables = prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table'");
        if (tables.step() && tables.integer(0) != 0)
            throw std::runtime_error("database file belongs to something else");
        char* error = nullptr;
        if (sqlite3_exec(db_, schema, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error("cannot create schema: " + message);
        }
        if (fill)
            fill();
        // Set last, in the same transaction. If fill() throws, the version stays 0 and the new
        // tables vanish with the rollback, so the next start tries again.
        exec(("PRAGMA user_version = " + std::to_string(schemaVersion)).c_str());
        return true;
    });
}

void Store::reset(const std::function<void()>& fill)
{
    transaction([this, &fill] {
        std::vector<std::string> tables;
        Statement list = prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
        while (list.step())
            tables.push_back(list.text(0));
        // Tables that refer to others were made after them: emptied first.
        for (auto table = tables.rbegin(); table != tables.rend(); ++table)
            exec(("DELETE FROM \"" + *table + "\"").c_str());
        if (fill)
            fill();
    });
}

Statement Store::prepare(std::string_view sql)
{
    return Statement(db_, sql);
}

void Store::exec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(std::string(sql) + ": " + message);
    }
}

// Called from transaction()'s catch block. Its own result is ignored, so nothing is thrown over
// the exception on its way out.
void Store::rollback() noexcept
{
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace sim
