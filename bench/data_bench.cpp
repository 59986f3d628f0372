// The data engine beside plain sqlite3 on a generated database of 1,000 categories and
// 100,000 notes (bodies of about 500 characters): the category menu's counting, one save of a
// note, and searches. Each figure is printed beside the same statements run and stepped
// through with plain sqlite3 calls, on the same file in the same run.

#include "bench/BenchDatabase.h"
#include "data/Backup.h"
#include "data/DataControl.h"
#include "data/JetDate.h"
#include "tests/support/ConnectionString.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace {

using namespace bench;

// Plain sqlite3 with the engine's settings (WAL, synchronous FULL, memory-mapped reads, no
// per-call locking): prepare, step through every row reading every
// column, finalize. Returns the number of rows.
class Plain {
public:
    explicit Plain(const QString& path)
    {
        check(sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
              m_db, "open");
        sqlite3_busy_timeout(m_db, 5000);
        check(sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-256", nullptr,
                           nullptr, nullptr),
              m_db, "pragma");
    }
    ~Plain() { sqlite3_close(m_db); }

    long query(const QByteArray& sql, const std::function<void(sqlite3_stmt*)>& bind = {})
    {
        sqlite3_stmt* statement = nullptr;
        check(sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &statement, nullptr), m_db, "prepare");
        if (bind)
            bind(statement);
        return stepAll(m_db, statement, m_sink);
    }

    void exec(const char* sql) { check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), m_db, sql); }

    void save(qint64 id, const QByteArray& body)
    {
        query("SELECT * FROM tblVedivad WHERE UniqueID = ?", [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, id); });
        exec("BEGIN IMMEDIATE");
        sqlite3_stmt* statement = nullptr;
        check(sqlite3_prepare_v2(m_db,
                                 "UPDATE tblVedivad SET Body = ?, WindowTop = ?, WindowLeft = ?, WindowHeight = ?, "
                                 "WindowWidth = ? WHERE UniqueID = ?",
                                 -1, &statement, nullptr),
              m_db, "prepare");
        sqlite3_bind_text(statement, 1, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(statement, 2, 100);
        sqlite3_bind_int(statement, 3, 200);
        sqlite3_bind_int(statement, 4, 3000);
        sqlite3_bind_int(statement, 5, 4000);
        sqlite3_bind_int64(statement, 6, id);
        check(sqlite3_step(statement), m_db, "update");
        sqlite3_finalize(statement);
        exec("COMMIT");
    }

    qint64 sink() const { return m_sink; }

private:
    sqlite3* m_db = nullptr;
    qint64 m_sink = 0;
};

struct Figure {
    const char* name;
    Timings ms;
    const char* goal;
};

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Vedivad.mdb");
    const auto generating = Clock::now();
    generate(path);
    std::printf("Generated %d categories and %d notes in %.0f ms: %.1f MB\n\n", Categories, Notes, msSince(generating),
                QFileInfo(path).size() / 1e6);

    data::DataControl adoControl, cntControl;
    const QString connection = testsupport::connectionStringFor(dir.path());
    adoControl.setConnectionString(connection);
    cntControl.setConnectionString(connection);
    Plain plain(path);
    std::vector<Figure> figures;

    // The category menu: every category's notes selected and counted.
    long engineTotal = 0, plainTotal = 0;
    const Timings counting = compare(
        5,
        [&] {
            engineTotal = 0;
            for (int id = 1; id <= Categories; ++id) {
                cntControl.setRecordSource("SELECT * FROM [tblVedivad] WHERE [CatID] = " + QString::number(id));
                cntControl.Refresh();
                if (cntControl.recordset().RecordCount() != 0)
                    cntControl.recordset().MoveLast();
                engineTotal += cntControl.recordset().RecordCount();
            }
        },
        [&] {
            plainTotal = 0;
            for (int id = 1; id <= Categories; ++id)
                plainTotal += plain.query("SELECT * FROM tblVedivad WHERE CatID = " + QByteArray::number(id));
        });
    if (engineTotal != Notes || plainTotal != Notes)
        throw std::runtime_error("the counts do not add up");
    figures.push_back({"category menu: 1,000 categories counted (total)", counting, "under 50 ms, within 1.5x"});

    // One save: select by UniqueID, write five fields, update, committed.
    std::mt19937 random(7);
    std::uniform_int_distribution<qint64> pickNote(1, Notes);
    const QString body = QString(480, 'x') + " saved ä";
    const QByteArray bodyUtf8 = body.toUtf8();
    const Timings save = compare(
        201,
        [&] {
            adoControl.setRecordSource("SELECT * FROM [tblVedivad] WHERE [UniqueID] = "
                                       + QString::number(pickNote(random)));
            adoControl.Refresh();
            data::Recordset& rs = adoControl.recordset();
            rs.setField("Body", body);
            rs.setField("WindowTop", 100);
            rs.setField("WindowLeft", 200);
            rs.setField("WindowHeight", 3000);
            rs.setField("WindowWidth", 4000);
            rs.Update();
        },
        [&] { plain.save(pickNote(random), bodyUtf8); });
    figures.push_back({"one save of a note (median)", save, "under 1 ms"});

    // Searches as the search dialog builds them; the plain statements are their SQLite forms.
    const QString from = data::DateText(QDateTime(QDate(2008, 1, 1), QTime(0, 0)));
    const QString to = data::DateText(QDateTime(QDate(2010, 12, 31), QTime(0, 0)));
    const QString search = "SELECT * FROM [tblVedivad] WHERE [DateID] >= #" + from + "# AND [DateID] <= #" + to
        + R"(# AND ( [Title] LIKE "%meeting%" OR [Title] LIKE "%budget%" ) AND ( [Body] LIKE "%phone%" OR [Body] LIKE "%bank%" OR [Body] LIKE "%loan%" ))";
    const QByteArray searchPlain
        = "SELECT * FROM tblVedivad WHERE DateID >= '2008-01-01 00:00:00' AND DateID <= '2010-12-31 00:00:00'"
          " AND (Title LIKE '%meeting%' OR Title LIKE '%budget%')"
          " AND (Body LIKE '%phone%' OR Body LIKE '%bank%' OR Body LIKE '%loan%')";
    const QString bodyOnly
        = R"(SELECT * FROM [tblVedivad] WHERE ( [Body] LIKE "%größe%" OR [Body] LIKE "%café%" OR [Body] LIKE "%zebra%" ))";
    const QByteArray bodyOnlyPlain
        = "SELECT * FROM tblVedivad WHERE (Body LIKE '%größe%' OR Body LIKE '%café%' OR Body LIKE '%zebra%')";
    long found = 0, foundPlain = 0;
    // The rows read as an opening reads them (Eof first), and counted; a count alone reads none.
    const auto runSearch = [&](const QString& sql) {
        adoControl.setRecordSource(sql);
        adoControl.Refresh();
        adoControl.recordset().Eof();
        return adoControl.recordset().RecordCount();
    };
    figures.push_back({"search: dates, 2 title words, 3 body words",
                       compare(
                           11, [&] { found = runSearch(search); }, [&] { foundPlain = plain.query(searchPlain); }),
                       "under 100 ms"});
    std::printf("The search finds %ld notes (plain sqlite3: %ld).\n", found, foundPlain);
    figures.push_back({"search: 3 body words only, every body read",
                       compare(
                           11, [&] { found = runSearch(bodyOnly); }, [&] { foundPlain = plain.query(bodyOnlyPlain); }),
                       "(no goal)"});
    std::printf("The body-only search finds %ld notes (plain sqlite3, ASCII case only: %ld).\n\n", found, foundPlain);
    // What adding a note costs first: its statement selects every note.
    figures.push_back({"every note read (the add's statement)",
                       compare(
                           5, [&] { found = runSearch("SELECT * FROM [tblVedivad]"); },
                           [&] { foundPlain = plain.query("SELECT * FROM tblVedivad"); }),
                       "(no goal)"});

    // The daily backup of this database: the copy, on a thread of its own, and the part of it
    // that the start waits for (starting the thread), medians of 3.
    std::vector<double> copying, starting;
    for (int run = 0; run < 3; ++run) {
        const QString copy = dir.filePath(QStringLiteral("backup-%1.mdb").arg(run));
        const auto started = Clock::now();
        data::BackgroundBackup backup(path, copy, [](const QString&) {});
        starting.push_back(msSince(started));
        backup.wait();
        copying.push_back(msSince(started));
    }
    std::sort(copying.begin(), copying.end());
    std::sort(starting.begin(), starting.end());
    std::printf("daily backup: the copy takes %.0f ms on its own thread; the start waits %.3f ms for it\n\n",
                copying[1], starting[1]);

    std::printf("%-46s %12s %14s %7s   %s\n", "figure", "engine ms", "sqlite3 ms", "ratio", "goal");
    for (const Figure& f : figures)
        std::printf("%-46s %12.3f %14.3f %6.2fx   %s\n", f.name, f.ms.engine, f.ms.plain, f.ms.engine / f.ms.plain,
                    f.goal);
    return plain.sink() == 42 ? 1 : 0; // keeps the plain reads from being optimised away
}
