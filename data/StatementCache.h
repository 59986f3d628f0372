#pragma once

#include <QByteArray>
#include <cstddef>
#include <map>

struct sqlite3;
struct sqlite3_stmt;

namespace data {

// The prepared statements of one connection, kept by their text and lent for one use at a
// time. A use ends when its Lease goes: the statement is then reset and its parameters cleared.
// The cache never finalizes a statement that is lent, and a text whose statement is lent
// already (a use inside a use of the same text) gets a statement of its own for that use. At
// most `capacity` statements are kept; once it is reached, those not lent are finalized.
class StatementCache {
public:
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        sqlite3_stmt* get() const { return m_statement; }

    private:
        friend class StatementCache;
        Lease(sqlite3_stmt* statement, bool* lent)
            : m_statement(statement)
            , m_lent(lent)
        {
        }
        sqlite3_stmt* m_statement = nullptr;
        bool* m_lent = nullptr; // the cache's mark of the statement; none: the lease's own
    };

    StatementCache(sqlite3* db, std::size_t capacity);
    ~StatementCache(); // no statement may still be lent
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The statement of sql; rc is SQLite's result of preparing it (the lease holds no
    // statement unless it is SQLITE_OK).
    Lease lend(const QByteArray& sql, int& rc);
    std::size_t size() const { return m_kept.size(); }

private:
    struct Kept {
        sqlite3_stmt* statement = nullptr;
        bool lent = false;
    };
    sqlite3* m_db;
    std::size_t m_capacity;
    std::map<QByteArray, Kept> m_kept; // its nodes stay put: a lease holds a mark in one
};

} // namespace data
