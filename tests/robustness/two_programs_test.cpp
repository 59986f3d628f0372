// Two programs on one database: both keep working, and neither harms the other's rows.
#include "tests/robustness/Saves.h"
#include "tests/robustness/Worker.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

TEST(TwoPrograms, OnOneDatabaseBothKeepWorkingAndKeepTheirOwnRows)
{
    testsupport::TestDatabase db;
    constexpr int Count = 60;
    robustness::Worker first({"writer", db.connectionString(), "first", QString::number(Count)});
    robustness::Worker second({"writer", db.connectionString(), "second", QString::number(Count)});
    EXPECT_EQ(first.nextLine(), "done");
    EXPECT_EQ(second.nextLine(), "done");
    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(second.finish(), 0);

    for (const QString name : {"first", "second"}) {
        SCOPED_TRACE(name.toStdString());
        const QVector<QVector<QVariant>> rows
            = db.rows("SELECT Title, Body FROM tblVedivad WHERE CatID = (SELECT UniqueID FROM tblCat WHERE Name = '"
                      + name + "') ORDER BY UniqueID");
        ASSERT_EQ(rows.size(), Count);
        // Note i was saved again by the adds 2i and 2i + 1, when there were that many.
        for (int i = 0; i < Count; ++i) {
            const int lastSave = 2 * i + 1 < Count ? 2 * i + 1 : 2 * i < Count ? 2 * i : -1;
            const QString body = robustness::WriterBody(name, lastSave < 0 ? i : lastSave + Count);
            EXPECT_EQ(rows[i], (QVector<QVariant>{robustness::WriterBody(name, i), body})) << "note " << i;
        }
    }
    EXPECT_EQ(db.scalar("SELECT count(*) FROM tblCat").toLongLong(), 2);
    EXPECT_EQ(db.scalar("PRAGMA integrity_check").toString().toStdString(), "ok");
}

} // namespace
