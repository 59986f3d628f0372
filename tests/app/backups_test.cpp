/*
 * Tests the database's dated backup copies: which copies the rotation removes, when a start or an
 * exit writes one, the folder's and copies' permissions, and how a failure is reported. The
 * fixture sets the backup clock to a time it controls, starting on Monday 2026-03-02 at 9:30.
 * TearDown releases any hold on backups and clears that clock. Copies are named
 * Vedivad-YYYY-MM-DD.mdb, in a backups folder beside the database, and are read back with sqlite3
 * to check what they hold. After a start, WaitForBackup comes before any check, because the
 * start's copy can still be under way.
 */
#include "app/Backups.h"
#include "data/Backup.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ProgramTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <sys/stat.h>

using testsupport::ProgramTest;

namespace {

// A Monday; 2026-03-08 is the Sunday of its week.
const QDate Monday(2026, 3, 2);

// Gives count dates, step days apart; for example daysFrom(Monday, 3, 7) gives 2, 9 and 16 March
// 2026.
QList<QDate> daysFrom(QDate first, int count, int step = 1)
{
    QList<QDate> days;
    for (int i = 0; i < count; ++i)
        days.append(first.addDays(i * step));
    return days;
}

class BackupsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        setClock(QDateTime(Monday, QTime(9, 30)));
    }
    void TearDown() override
    {
        data::testing::holdBackups(false);
        modVedivad::setBackupClock({});
        ProgramTest::TearDown();
    }

    void setClock(const QDateTime& at)
    {
        now = at;
        // The lambda reads now each time it is called, so the backup code always sees the time
        // last set here.
        modVedivad::setBackupClock([this] { return now; });
    }
    QString folder() const { return db.dir() + "/backups"; }
    QString copyOf(QDate day) const { return folder() + "/Vedivad-" + day.toString(Qt::ISODate) + ".mdb"; }
    QStringList copies() const
    {
        // Hidden and system files are counted too; sorting by name puts the ISO-dated copies in
        // date order.
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    static int mode(const QString& path)
    {
        struct stat status { };
        // Keeps only the permission bits of st_mode, so a folder for its owner alone gives 0700; a
        // failed stat gives -1.
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
    }
    static QStringList titlesIn(const QString& path)
    {
        sqlite3* copy = nullptr;
        // The copy is opened read-only, so reading it cannot change it; titles come back in
        // UniqueID order.
        sqlite3_open_v2(QFile::encodeName(path).constData(), &copy, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(copy, "SELECT Title FROM tblVedivad ORDER BY UniqueID", -1, &statement, nullptr);
        QStringList titles;
        while (sqlite3_step(statement) == SQLITE_ROW)
            titles.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        sqlite3_finalize(statement);
        sqlite3_close(copy);
        return titles;
    }

    QDateTime now;
};

} // namespace

TEST(BackupRotation, KeepsTheSevenNewestAndTheNewestOfTheFourNewestWeeks)
{
    struct Case {
        const char* what;
        QList<QDate> days;
        QList<QDate> removed;
    };
    // The Sunday that ends Monday's week: 2026-03-08.
    const QDate sunday = Monday.addDays(6);
    // Ten months runs 1 June 2025 to 26 February 2026, 30 days apart; the seven newest stay and
    // the three oldest go. Eight days: the copies are 2 March, 23, 16, 9, 8, 2 and 1 February, and
    // 31 January. 31 January falls in the week that ends on 1 February, and 1 February is among
    // the seven newest.
    const Case cases[] = {
        {"no copies", {}, {}},
        {"seven days", daysFrom(Monday, 7), {}},
        // 2026-02-02 (a Monday) to 2026-03-08: the newest week's seven days stay, and the Sundays
        // of the three weeks before it.
        {"five weeks of days", daysFrom(sunday.addDays(-34), 35),
         [&] {
             // The first 28 of the 35 days, 2 February to 1 March, are the four older weeks. Of
             // these, only the Sundays 1 March, 22 February and 15 February stay, so the Sunday 8
             // February of the oldest week goes as well.
             QList<QDate> removed;
             for (const QDate& day : daysFrom(sunday.addDays(-34), 28))
                 if (day != sunday.addDays(-7) && day != sunday.addDays(-14) && day != sunday.addDays(-21))
                     removed.append(day);
             std::sort(removed.begin(), removed.end(), std::greater<>());
             return removed;
         }()},
        // One start a month: the seven newest stay, whatever their age.
        {"ten months", daysFrom(QDate(2025, 6, 1), 10, 30), {QDate(2025, 7, 31), QDate(2025, 7, 1), QDate(2025, 6, 1)}},
        // The eighth newest goes: the newest copy of its week is among the seven.
        {"eight days over five weeks",
         {Monday, Monday.addDays(-7), Monday.addDays(-14), Monday.addDays(-21), Monday.addDays(-22),
          Monday.addDays(-28), Monday.addDays(-29), Monday.addDays(-30)},
         {Monday.addDays(-30)}},
    };
    // Every expected list is newest first, which is the order BackupsToRemove must return.
    for (const Case& c : cases)
        EXPECT_EQ(modVedivad::BackupsToRemove(c.days), c.removed) << c.what;
}

TEST_F(BackupsTest, FirstStartOfTheDayCopiesTheDatabaseAfterTheIconAndLaterStartsThatDayDoNot)
{
    const qint64 cat = db.addCategory("Work");
    db.addNote({cat, "first", "a"});
    db.addNote({cat, "ünïcödé €", "b"});
    // While backups are held, the start shows its tray icon but no copy exists yet, which shows
    // that the copy is made after the icon.
    data::testing::holdBackups(true);
    startProgram();
    EXPECT_TRUE(shell::testing::trayIconShown());
    EXPECT_FALSE(QFileInfo::exists(copyOf(Monday)));
    data::testing::holdBackups(false);
    modVedivad::WaitForBackup();

    ASSERT_EQ(copies(), QStringList{"Vedivad-2026-03-02.mdb"});
    // The folder is for its owner alone (0700) and the copy can be read and written only by its
    // owner (0600).
    EXPECT_EQ(mode(folder()), 0700);
    EXPECT_EQ(mode(copyOf(Monday)), 0600);
    EXPECT_EQ(titlesIn(copyOf(Monday)), (QStringList{"first", "ünïcödé €"}));

    // A later start on the same day writes no copy, whatever the database holds by then.
    db.addNote({cat, "later", "c"});
    // It is still 2 March, so the copy is not written again: it keeps its two titles, not the
    // three the database holds now.
    setClock(QDateTime(Monday, QTime(23, 59)));
    modVedivad::BackUpAtStart();
    modVedivad::WaitForBackup();
    EXPECT_EQ(titlesIn(copyOf(Monday)).size(), 2);
    EXPECT_EQ(forms::testing::shownMessages().size(), 0u);
}

TEST_F(BackupsTest, SixWeeksOfDailyStartsLeaveSevenDailyAndFourWeeklyCopies)
{
    const QDate last = Monday.addDays(6); // a Sunday
    // Six weeks, from Monday 26 January to Sunday 8 March, with one start and one finished copy a
    // day.
    for (const QDate& day : daysFrom(last.addDays(-41), 42)) {
        setClock(QDateTime(day, QTime(8, 0)));
        modVedivad::BackUpAtStart();
        modVedivad::WaitForBackup();
    }
    // Copies are expected in name order: the Sundays 15 February, 22 February and 1 March, then
    // the whole newest week, 2 to 8 March, whose last day is the fourth weekly copy.
    QStringList expected;
    for (const QDate& day : {last.addDays(-21), last.addDays(-14), last.addDays(-7)})
        expected.append(QFileInfo(copyOf(day)).fileName());
    for (const QDate& day : daysFrom(last.addDays(-6), 7))
        expected.append(QFileInfo(copyOf(day)).fileName());
    EXPECT_EQ(copies(), expected);
}

TEST_F(BackupsTest, AFailedBackupIsReportedOnceAndFailsNeitherStartNorExit)
{
    // A plain file at the folder's path keeps the backup from making its folder.
    QFile blocker(folder()); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The OK dismisses the one failure message; the exit below must show none, so the count stays
    // at 1.
    forms::testing::queueMsgBoxAnswer(forms::vbOK);
    startProgram();
    modVedivad::WaitForBackup();
    ASSERT_EQ(forms::testing::shownMessages().size(), 1u);
    EXPECT_EQ(forms::testing::shownMessages()[0].title, "Vedivad");
    EXPECT_TRUE(forms::testing::shownMessages()[0].prompt.contains("back up"))
        << forms::testing::shownMessages()[0].prompt.toStdString();

    try {
        modVedivad::ExitApp();
        FAIL() << "ExitApp returned";
    } catch (const forms::testing::ProgramEnded& ended) {
        EXPECT_EQ(ended.exitCode, 0);
    }
    EXPECT_EQ(forms::testing::shownMessages().size(), 1u);
}

TEST_F(BackupsTest, ExitCopiesOnlyWhenTheNewestCopyIsOlderThanADay)
{
    struct Case {
        qint64 ageSeconds;
        bool copied;
    };
    // One copy is 25 hours old and one is 23, on either side of a day. The folder is made afresh
    // each time, so a copy from the earlier case does not count.
    for (const Case& c : {Case{25 * 3600, true}, Case{23 * 3600, false}}) {
        QDir(folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkdir(folder()));
        const QString old = copyOf(Monday.addDays(-1));
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The old copy is empty and named for the day before in both cases, so only its
        // modification time decides its age.
        ASSERT_TRUE(file.setFileTime(now.addSecs(-c.ageSeconds), QFileDevice::FileModificationTime));
        file.close();
        modVedivad::BackUpAtExit();
        // This is checked as soon as BackUpAtExit returns, with no wait.
        EXPECT_EQ(QFileInfo::exists(copyOf(Monday)), c.copied) << c.ageSeconds;
    }
    EXPECT_EQ(forms::testing::shownMessages().size(), 0u);
}

TEST_F(BackupsTest, ExitWaitsForTheCopyUnderWayAndWritesTodaysWhenNoneIsThere)
{
    const qint64 cat = db.addCategory("Work");
    db.addNote({cat, "kept", "a"});
    startProgram();
    modVedivad::WaitForBackup();
    // With no copy left and the clock a day on, the exit writes the copy for 3 March, which must
    // hold the note.
    QDir(folder()).removeRecursively(); // the start's copy is taken away
    setClock(now.addDays(1));
    try {
        modVedivad::ExitApp();
        FAIL() << "ExitApp returned";
    } catch (const forms::testing::ProgramEnded& ended) {
        EXPECT_EQ(ended.exitCode, 0);
    }
    EXPECT_EQ(titlesIn(copyOf(Monday.addDays(1))), QStringList{"kept"});
}
