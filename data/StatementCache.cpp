/*
 * Lends prepared statements by their SQL text. A kept statement that is not lent is marked and
 * returned. Otherwise one is prepared: it is kept when the text is new, and owned by the lease
 * alone when the text's kept statement is already lent. When a Lease ends, a kept statement is
 * reset, unbound and unmarked, and a lease-owned one is finalized.
 */
#include "data/StatementCache.h"

#include <sqlite3.h>
#include <utility>

namespace data {

StatementCache::Lease::Lease(Lease&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr))
    , m_lent(std::exchange(other.m_lent, nullptr))
{
}

StatementCache::Lease::~Lease()
{
    if (!m_statement)
        return;
    // No mark means the statement was prepared for this lease alone, so it is finalized with it.
    if (!m_lent) {
        sqlite3_finalize(m_statement);
        return;
    }
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    *m_lent = false;
}

StatementCache::StatementCache(sqlite3* db, std::size_t capacity)
    : m_db(db)
    , m_capacity(capacity)
{
}

StatementCache::~StatementCache()
{
    for (const auto& [sql, kept] : m_kept)
        sqlite3_finalize(kept.statement);
}

StatementCache::Lease StatementCache::lend(const QByteArray& sql, int& rc)
{
    rc = SQLITE_OK;
    const auto found = m_kept.find(sql);
    if (found != m_kept.end() && !found->second.lent) {
        found->second.lent = true;
        return Lease(found->second.statement, &found->second.lent);
    }
    sqlite3_stmt* statement = nullptr;
    // A text whose kept statement is lent gets a one-use statement, prepared without the
    // persistent flag.
    const bool keep = found == m_kept.end();
    rc = sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), keep ? SQLITE_PREPARE_PERSISTENT : 0, &statement,
                            nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        return Lease();
    }
    if (!keep)
        return Lease(statement, nullptr);
    // At capacity, every statement not lent is finalized at once. Lent ones stay, so the new entry
    // can take the count past capacity.
    if (m_kept.size() >= m_capacity) {
        for (auto it = m_kept.begin(); it != m_kept.end();) {
            if (it->second.lent) {
                ++it;
            } else {
                sqlite3_finalize(it->second.statement);
                it = m_kept.erase(it);
            }
        }
    }
    // The map node stays in place, so the lease's pointer to kept.lent stays valid while other
    // texts are added or erased.
    Kept& kept = m_kept[sql];
    kept = Kept{statement, true};
    return Lease(statement, &kept.lent);
}

} // namespace data
