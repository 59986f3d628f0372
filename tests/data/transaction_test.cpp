/*
 * Checks the data control's transactions against a test database file. Updates made between
 * BeginTrans and CommitTrans are seen by the control's own connection but reach the file only at
 * commit. A rollback after a failed insert discards the inserts made before it, and commit or
 * rollback with no begin throws DataError. The fixture counts categories two ways, through the
 * control's recordset and through the test database directly, to tell what the control sees from
 * what is stored.
 */
#include "data/DataControl.h"
#include "data/DataError.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override { control.setConnectionString(db.connectionString()); }

    void addCategory(const QString& name)
    {
        control.setRecordSource("SELECT * FROM [tblCat]");
        control.Refresh();
        control.recordset().AddNew();
        control.recordset().setField("Name", name);
        control.recordset().Update();
    }

    void addNote(qint64 category)
    {
        control.setRecordSource("SELECT * FROM [tblVedivad]");
        control.Refresh();
        data::Recordset& rs = control.recordset();
        rs.AddNew();
        rs.setField("CatID", category);
        rs.setField("Title", "Title");
        rs.setField("Body", "Body");
        rs.Update();
    }

    // Categories as the control's own connection sees them, and as the file holds them.
    long seenByControl()
    {
        control.setRecordSource("SELECT * FROM [tblCat]");
        control.Refresh();
        return control.recordset().RecordCount();
    }
    // Reads the file through the test database's own query, outside the control's connection, so
    // uncommitted rows do not count here.
    qint64 stored() const { return db.scalar("SELECT COUNT(*) FROM tblCat").toLongLong(); }

    testsupport::TestDatabase db;
    data::DataControl control;
};

TEST_F(TransactionTest, UpdatesAreStoredTogetherAtCommit)
{
    control.BeginTrans();
    addCategory("Work");
    addCategory("Home");
    EXPECT_EQ(seenByControl(), 2) << "the control reads its own updates";
    EXPECT_EQ(stored(), 0) << "nothing is stored before the commit";
    control.CommitTrans();
    EXPECT_EQ(stored(), 2);
}

TEST_F(TransactionTest, RollbackAfterAFailedUpdateDiscardsTheEarlierOnes)
{
    // Every insert into tblVedivad now aborts, so addNote throws partway through the transaction,
    // after a category has already been added.
    db.exec("CREATE TRIGGER refuse_notes BEFORE INSERT ON tblVedivad BEGIN SELECT RAISE(ABORT, 'refused'); END");
    control.BeginTrans();
    addCategory("Work");
    EXPECT_THROW(addNote(1), data::DataError);
    control.RollbackTrans();
    EXPECT_EQ(seenByControl(), 0);
    EXPECT_EQ(stored(), 0);

    addCategory("Home");
    EXPECT_EQ(stored(), 1) << "after the transaction each update is stored on return again";
}

TEST_F(TransactionTest, CommitOrRollbackWithoutBeginIsAnError)
{
    addCategory("Work");
    EXPECT_THROW(control.CommitTrans(), data::DataError);
    EXPECT_THROW(control.RollbackTrans(), data::DataError);
    // The category added outside any transaction is stored at once and survives both failed calls.
    EXPECT_EQ(stored(), 1);
}

} // namespace
