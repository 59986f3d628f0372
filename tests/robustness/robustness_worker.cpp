// The data engine in a process of its own, for the tests of faults that need a second
// program: one to be killed in the middle of its saves, one that holds a lock, two that write
// side by side, one that runs as another user. It reports on stdout, one line per event.
#include "data/DataControl.h"
#include "data/DataError.h"
#include "tests/robustness/Saves.h"

#include <QStringList>
#include <QThread>
#include <cstdio>
#include <sqlite3.h>

namespace {

void say(const QString& line)
{
    // One write per line: a line in the pipe is whole even when the process is killed.
    const QByteArray bytes = (line + '\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// saves <connection string> <first sequence number> <UniqueID>...: saves notes in turn as a
// note window saves one, forever, and tells the sequence number of each save that returned.
int saves(const QString& connectionString, qint64 sequence, const QStringList& ids)
{
    data::DataControl control;
    control.setConnectionString(connectionString);
    for (;; ++sequence) {
        control.setRecordSource("SELECT * FROM [tblVedivad] WHERE [UniqueID] = " + ids[sequence % ids.size()]);
        control.Refresh();
        robustness::WriteSave(control.recordset(), sequence);
        control.recordset().Update();
        say(QString::number(sequence));
    }
}

// open <connection string>: what the program's start-up meets, "opened" or the error.
int open(const QString& connectionString)
{
    data::DataControl control;
    control.setConnectionString(connectionString);
    control.setRecordSource("SELECT * FROM [tblCat]");
    control.Refresh();
    say("opened");
    return 0;
}

// lock <database file> <milliseconds> [exclusive]: another program that writes a category
// and holds its transaction open that long; "exclusive" keeps even readers out.
int lock(const QString& path, int milliseconds, bool exclusive)
{
    sqlite3* db = nullptr;
    const auto run = [&db](const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw data::DataError(sqlite3_errmsg(db));
    };
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw data::DataError("cannot open " + path.toStdString());
    sqlite3_busy_timeout(db, 5000);
    if (exclusive)
        run("PRAGMA locking_mode=EXCLUSIVE");
    run(exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE");
    run("INSERT INTO tblCat (Name) VALUES ('written by the other program')");
    say("locked");
    QThread::msleep(milliseconds);
    run("COMMIT");
    sqlite3_close(db);
    say("released");
    return 0;
}

// writer <connection string> <name> <count>: a program of its own on a shared database, with
// two connections as the program has. It adds a category and count notes, saves one of its
// earlier notes again after every add, and checks after every save, on its second connection,
// that all of its notes read back as it wrote them.
int writer(const QString& connectionString, const QString& name, int count)
{
    data::DataControl control, counter;
    control.setConnectionString(connectionString);
    counter.setConnectionString(connectionString);
    control.setRecordSource("SELECT * FROM [tblCat]");
    control.Refresh();
    control.recordset().AddNew();
    control.recordset().setField("Name", name);
    control.recordset().Update();
    const qint64 category = control.recordset().Field("UniqueID").toLongLong();

    QList<qint64> notes;
    for (int i = 0; i < count; ++i) {
        control.setRecordSource("SELECT * FROM [tblVedivad]");
        control.Refresh();
        data::Recordset& rs = control.recordset();
        rs.AddNew();
        rs.setField("CatID", category);
        rs.setField("Title", robustness::WriterBody(name, i));
        rs.setField("Body", robustness::WriterBody(name, i));
        rs.Update();
        notes.append(rs.Field("UniqueID").toLongLong());

        const int earlier = i / 2;
        control.setRecordSource("SELECT * FROM [tblVedivad] WHERE [UniqueID] = " + QString::number(notes[earlier]));
        control.Refresh();
        control.recordset().setField("Body", robustness::WriterBody(name, i + count));
        control.recordset().Update();

        counter.setRecordSource("SELECT * FROM [tblVedivad] WHERE [CatID] = " + QString::number(category));
        counter.Refresh();
        long found = 0;
        for (data::Recordset& mine = counter.recordset(); !mine.Eof(); mine.MoveNext(), ++found) {
            if (mine.Field("Title").toString() != robustness::WriterBody(name, int(found))) {
                say("wrong title: " + mine.Field("Title").toString());
                return 2;
            }
        }
        if (found != i + 1) {
            say(QStringLiteral("wrong count: %1 notes of %2 found").arg(found).arg(i + 1));
            return 2;
        }
    }
    say("done");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    try {
        const QString mode = args.value(0);
        if (mode == "saves" && args.size() > 3)
            return saves(args[1], args[2].toLongLong(), args.mid(3));
        if (mode == "open" && args.size() == 2)
            return open(args[1]);
        if (mode == "lock" && args.size() >= 3)
            return lock(args[1], args[2].toInt(), args.value(3) == "exclusive");
        if (mode == "writer" && args.size() == 4)
            return writer(args[1], args[2], args[3].toInt());
    } catch (const data::DataError& error) {
        say(QString::fromStdString(error.what()));
        return 1;
    }
    say("usage: saves|open|lock|writer ...");
    return 64;
}
