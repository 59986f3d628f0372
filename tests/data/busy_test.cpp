// Writes under another program's lock: alone each waits a few seconds for it; under a
// BusyDeadline they share one deadline, however many there are.
#include "tests/data/DataTest.h"

#include "data/BusyWait.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <thread>

namespace {

using datatest::errorOf;
using namespace std::chrono_literals;

// Each test starts with one note loaded into the control and the test database holding an
// immediate transaction, so every Update through the control meets a lock it cannot take until
// ROLLBACK.
class BusyDeadlineTest : public datatest::DataTest {
protected:
    void SetUp() override
    {
        db.addNote({1, "title", "body"});
        control.setRecordSource("SELECT * FROM [tblVedivad]");
        control.Refresh();
        db.exec("BEGIN IMMEDIATE"); // another program is writing and does not finish
    }

    // Writes body into the current record and returns the DataError text, or an empty string when
    // the save succeeds.
    QString save(const QString& body)
    {
        return errorOf([&] {
            control.recordset().setField("Body", body);
            control.recordset().Update();
        });
    }
};

TEST_F(BusyDeadlineTest, WritesUnderADeadlineShareItAndTheEarliestOneHolds)
{
    const QString locked = "the database file \"" + db.path() + "\" is locked by another program";
    QElapsedTimer timer;
    timer.start();
    QStringList errors;
    {
        // Three saves under one 600 ms deadline: the first waits it out, which its message gives
        // as 0.5 to 0.9 seconds; the other two find it passed and fail at once.
        data::BusyDeadline deadline(600ms);
        for (int i = 0; i < 3; ++i)
            errors.append(save("mine"));
    }
    {
        data::BusyDeadline outer(300ms);
        // The later, longer deadline does not extend the earlier one: this save still gives up at
        // about 300 ms.
        data::BusyDeadline inner(10s);
        errors.append(save("mine"));
    }
    // Without the deadlines each write would wait 5 s: 20 s.
    EXPECT_LT(timer.elapsed(), 2000);
    for (const QString& error : errors)
        EXPECT_TRUE(error.contains(locked)) << error.toStdString();
    EXPECT_TRUE(errors[0].contains(QRegularExpression(" \\(waited 0\\.[5-9] seconds\\)\\. ")))
        << "the time really waited: " << errors[0].toStdString();
    EXPECT_TRUE(errors[1].contains(locked + ". Close the program"))
        << "no wait after the deadline: " << errors[1].toStdString();
    // After the rollback the stored body is still the original, so no refused save left its text
    // behind.
    db.exec("ROLLBACK");
    EXPECT_EQ(db.scalar("SELECT Body FROM tblVedivad"), QVariant(QString("body")));
}

TEST_F(BusyDeadlineTest, AfterTheDeadlineAWriteWaitsForTheLockAgain)
{
    {
        data::BusyDeadline deadline(100ms);
        EXPECT_NE(save("mine"), "");
    }
    // Releases the lock after one second; the save below has no deadline left, waits for the lock
    // and succeeds after at least 900 ms.
    std::thread other([this] {
        std::this_thread::sleep_for(1s);
        db.exec("ROLLBACK");
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(save("mine"), "");
    EXPECT_GE(timer.elapsed(), 900);
    other.join();
    EXPECT_EQ(db.scalar("SELECT Body FROM tblVedivad"), QVariant(QString("mine")));
}

} // namespace
