// The statements a connection keeps: lent for one use, never finalized while lent.
#include "data/StatementCache.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class StatementCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1), (2), (3);", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(db); }

    // The first value the statement steps to.
    static int firstValue(sqlite3_stmt* statement)
    {
        return sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    }

    sqlite3* db = nullptr;
    int rc = SQLITE_OK;
};

// A use that goes on while the cache fills up and lets go of what it keeps: the statement of
// that use stays whole (a finalized one would be a use after free, which the sanitizer run
// reports).
TEST_F(StatementCacheTest, AStatementLentIsNeverFinalized)
{
    data::StatementCache cache(db, 4);
    const data::StatementCache::Lease held = cache.lend("SELECT x FROM t ORDER BY x", rc);
    ASSERT_EQ(firstValue(held.get()), 1);
    for (int i = 0; i < 10; ++i) {
        const data::StatementCache::Lease other = cache.lend("SELECT x + " + QByteArray::number(i) + " FROM t", rc);
        ASSERT_EQ(rc, SQLITE_OK);
    }
    EXPECT_LE(cache.size(), 4u);
    EXPECT_EQ(sqlite3_step(held.get()), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(held.get(), 0), 2) << "the walk went on where it was";
}

// A use inside a use of the same text gets a statement of its own: the outer walk keeps its place.
TEST_F(StatementCacheTest, TheSameTextInsideItsOwnUseGetsAStatementOfItsOwn)
{
    data::StatementCache cache(db, 4);
    const data::StatementCache::Lease outer = cache.lend("SELECT x FROM t ORDER BY x", rc);
    ASSERT_EQ(firstValue(outer.get()), 1);
    {
        const data::StatementCache::Lease inner = cache.lend("SELECT x FROM t ORDER BY x", rc);
        EXPECT_NE(inner.get(), outer.get());
        EXPECT_EQ(firstValue(inner.get()), 1);
    }
    EXPECT_EQ(sqlite3_step(outer.get()), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(outer.get(), 0), 2);
}

// A use that ended halfway leaves the statement ready: from its first row, no value bound.
TEST_F(StatementCacheTest, TheNextUseStartsAfresh)
{
    data::StatementCache cache(db, 4);
    sqlite3_stmt* first = nullptr;
    {
        const data::StatementCache::Lease lease
            = cache.lend("SELECT x FROM t WHERE x >= ?1 OR ?1 IS NULL ORDER BY x", rc);
        first = lease.get();
        sqlite3_bind_int(first, 1, 3);
        ASSERT_EQ(firstValue(first), 3);
    }
    const data::StatementCache::Lease again = cache.lend("SELECT x FROM t WHERE x >= ?1 OR ?1 IS NULL ORDER BY x", rc);
    EXPECT_EQ(again.get(), first) << "kept and lent again";
    EXPECT_EQ(firstValue(again.get()), 1);
}

TEST_F(StatementCacheTest, ATextThatDoesNotPrepareLendsNothing)
{
    data::StatementCache cache(db, 4);
    const data::StatementCache::Lease lease = cache.lend("SELECT nothing FROM nowhere", rc);
    EXPECT_EQ(rc, SQLITE_ERROR);
    EXPECT_EQ(lease.get(), nullptr);
    EXPECT_EQ(cache.size(), 0u);
}

} // namespace
