// A program killed (kill -9) in the middle of a burst of saves: the file is sound, and every
// save that had returned is there, whole.
#include "tests/robustness/Saves.h"
#include "tests/robustness/Worker.h"
#include "tests/support/TestDatabase.h"

#include "data/DataControl.h"

#include <QByteArray>
#include <QMap>
#include <QThread>
#include <gtest/gtest.h>
#include <random>

namespace {

using robustness::SaveBody;

TEST(KilledInABurstOfSaves, EverySaveThatReturnedIsThereWholeAndTheFileIsSound)
{
    testsupport::TestDatabase db;
    const qint64 category = db.addCategory("Burst");
    QStringList ids;
    QMap<QString, qint64> held; // by UniqueID: the save a note holds, 0 for none yet
    for (int i = 0; i < 5; ++i) {
        ids.append(QString::number(db.addNote({category, "note", "as added"})));
        held[ids.last()] = 0;
    }
    // The save a note holds, 0 for the note as added, -1 when its fields come from different saves.
    const auto saveHeld = [&db](const QString& id) -> qint64 {
        const auto row
            = db.rows("SELECT Body, WindowTop, WindowLeft, WindowHeight, WindowWidth FROM tblVedivad WHERE UniqueID = "
                      + id)
                  .value(0);
        const qint64 top = row.value(1).toLongLong();
        if (top == 0)
            return row == QVector<QVariant>{"as added", 0, 0, 2000, 2000} ? 0 : -1;
        return row == QVector<QVariant>{SaveBody(top), top, top + 1, top + 2, top + 3} ? top : -1;
    };

    // VEDIVAD_CRASH_SEED=N runs a failed run again with the same waits before each kill.
    const QByteArray given = qgetenv("VEDIVAD_CRASH_SEED");
    const unsigned seed = given.isEmpty() ? std::random_device{}() : given.toUInt();
    SCOPED_TRACE(testing::Message() << "random seed " << seed << " (VEDIVAD_CRASH_SEED=" << seed << " repeats it)");
    std::mt19937 random(seed);
    qint64 next = 1;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        robustness::Worker worker(QStringList{"saves", db.connectionString(), QString::number(next)} + ids);
        QStringList said{worker.nextLine()};
        ASSERT_EQ(said.first(), QString::number(next)) << "the worker saves";
        QThread::msleep(random() % 120);
        worker.kill();
        for (QString line = worker.nextLine(); !line.isEmpty(); line = worker.nextLine())
            said.append(line);

        // The worker saves in sequence, so the one save that may be stored without having
        // returned is the one after the last that returned.
        const qint64 last = said.last().toLongLong();
        ASSERT_EQ(last, next + said.size() - 1) << "every number said once, in order";
        for (qint64 sequence = next; sequence <= last; ++sequence)
            held[ids[sequence % ids.size()]] = sequence;
        const QString unconfirmed = ids[(last + 1) % ids.size()];
        for (const QString& id : ids) {
            const qint64 stored = saveHeld(id);
            EXPECT_TRUE(stored == held[id] || (id == unconfirmed && stored == last + 1))
                << "note " << id.toStdString() << " holds save " << stored << ", the last that returned for it was "
                << held[id];
            held[id] = stored;
        }
        ASSERT_EQ(db.scalar("PRAGMA integrity_check").toString().toStdString(), "ok");
        next = last + 2;
    }

    // The program opens the file as the last kill left it.
    data::DataControl control;
    control.setConnectionString(db.connectionString());
    control.setRecordSource("SELECT * FROM [tblVedivad]");
    control.Refresh();
    EXPECT_EQ(control.recordset().RecordCount(), 5);
}

} // namespace
