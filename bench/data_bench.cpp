// The data engine beside plain sqlite3 on a generated database of 1,000 categories and
// 100,000 notes (bodies of about 500 characters): the category menu's counting, one save of a
// note, and searches. Each figure is printed beside the same statements run and stepped
// through with plain sqlite3 calls, on the same file in the same run.

#include "data/DataControl.h"
#include "data/JetDate.h"
#include "data/Schema.h"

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

constexpr int Categories = 1000;
constexpr int Notes = 100000;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Timings {
    double engine;
    double plain;
};

// Medians of `runs` timings of each, in milliseconds. The two take turns, so that a slow
// moment of the machine (a disk flush, another process) falls on both alike.
Timings compare(int runs, const std::function<void()>& engine, const std::function<void()>& plain)
{
    std::vector<double> engineTimes, plainTimes;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        engine();
        engineTimes.push_back(msSince(start));
        start = Clock::now();
        plain();
        plainTimes.push_back(msSince(start));
    }
    return {median(engineTimes), median(plainTimes)};
}

void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

const char* const Words[] = {
    "the", "and", "for", "with", "call", "about", "meeting", "budget", "phone", "bank", "loan", "list", "idea", "plan", "week",
    "monday", "friday", "office", "garden", "school", "doctor", "car", "repair", "invoice", "tax", "report", "draft", "review",
    "client", "project", "deadline", "travel", "train", "ticket", "hotel", "dinner", "lunch", "recipe", "flour", "butter", "milk",
    "coffee", "book", "film", "music", "concert", "birthday", "gift", "party", "email", "letter", "address", "number", "password",
    "account", "insurance", "rent", "water", "power", "heating", "window", "door", "paint", "shelf", "kitchen", "bathroom", "tile",
    "garage", "bike", "tyre", "chain", "walk", "run", "swim", "gym", "yoga", "river", "lake", "forest", "mountain", "beach",
    "summer", "winter", "spring", "autumn", "morning", "evening", "night", "today", "tomorrow", "later", "soon", "maybe", "never",
    "always", "remember", "forget", "check", "order", "cancel", "return", "send", "write", "read", "print", "scan", "copy", "note",
    "über", "café", "naïve", "smørrebrød", "straße", "crème", "façade", "jalapeño", "größe", "müller",
};
constexpr int WordCount = sizeof(Words) / sizeof(Words[0]);

// Makes the database with plain sqlite3, in one transaction.
void generate(const QString& path)
{
    data::CreateDatabase(path);
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* category = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO tblCat (Name) VALUES (?)", -1, &category, nullptr), db, "prepare");
    for (int i = 1; i <= Categories; ++i) {
        const QByteArray name = QByteArray("Category ") + QByteArray::number(i);
        sqlite3_bind_text(category, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(category), db, "insert category");
        sqlite3_reset(category);
    }
    sqlite3_finalize(category);

    std::mt19937 random(20080301);
    std::uniform_int_distribution<int> pickCategory(1, Categories), pickWord(0, WordCount - 1), pickTitleLength(2, 6);
    std::uniform_int_distribution<qint64> pickSecond(0, qint64(10) * 365 * 24 * 3600);   // ten years from 2005
    const QDateTime epoch(QDate(2005, 1, 1), QTime(0, 0));
    sqlite3_stmt* note = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO tblVedivad (CatID, DateID, Title, Body, WindowTop, WindowLeft, WindowHeight, WindowWidth)"
                             " VALUES (?, ?, ?, ?, 0, 0, 2000, 2000)",
                             -1, &note, nullptr),
          db, "prepare");
    for (int i = 0; i < Notes; ++i) {
        QByteArray title, body;
        for (int w = pickTitleLength(random); w > 0; --w)
            title += QByteArray(title.isEmpty() ? "" : " ") + Words[pickWord(random)];
        while (body.size() < 500)
            body += QByteArray(body.isEmpty() ? "" : " ") + Words[pickWord(random)];
        const QByteArray date = data::StoredDateText(epoch.addSecs(pickSecond(random))).toUtf8();
        sqlite3_bind_int(note, 1, pickCategory(random));
        sqlite3_bind_text(note, 2, date.constData(), int(date.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(note, 3, title.constData(), int(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(note, 4, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(note), db, "insert note");
        sqlite3_reset(note);
    }
    sqlite3_finalize(note);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

// Plain sqlite3 with the engine's settings (WAL, synchronous FULL, memory-mapped reads, no
// per-call locking): prepare, step through every row reading every
// column, finalize. Returns the number of rows.
class Plain {
public:
    explicit Plain(const QString& path)
    {
        check(sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), m_db, "open");
        sqlite3_busy_timeout(m_db, 5000);
        check(sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr), m_db, "pragma");
    }
    ~Plain() { sqlite3_close(m_db); }

    long query(const QByteArray& sql, const std::function<void(sqlite3_stmt*)>& bind = {})
    {
        sqlite3_stmt* statement = nullptr;
        check(sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &statement, nullptr), m_db, "prepare");
        if (bind)
            bind(statement);
        long rows = 0;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                m_sink += sqlite3_column_type(statement, i) == SQLITE_TEXT ? sqlite3_column_bytes(statement, i) : sqlite3_column_int64(statement, i);
            ++rows;
        }
        check(rc, m_db, "step");
        sqlite3_finalize(statement);
        return rows;
    }

    void exec(const char* sql) { check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), m_db, sql); }

    void save(qint64 id, const QByteArray& body)
    {
        query("SELECT * FROM tblVedivad WHERE UniqueID = ?", [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, id); });
        exec("BEGIN IMMEDIATE");
        sqlite3_stmt* statement = nullptr;
        check(sqlite3_prepare_v2(m_db, "UPDATE tblVedivad SET Body = ?, WindowTop = ?, WindowLeft = ?, WindowHeight = ?, WindowWidth = ? WHERE UniqueID = ?", -1, &statement, nullptr),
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
    const QString connection = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.path() + "\\Vedivad.mdb;Persist Security Info=False";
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
            adoControl.setRecordSource("SELECT * FROM [tblVedivad] WHERE [UniqueID] = " + QString::number(pickNote(random)));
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
    const QString search = "SELECT * FROM [tblVedivad] WHERE [DateID] >= #" + from + "# AND [DateID] <= #" + to +
                           R"(# AND ( [Title] LIKE "%meeting%" OR [Title] LIKE "%budget%" ) AND ( [Body] LIKE "%phone%" OR [Body] LIKE "%bank%" OR [Body] LIKE "%loan%" ))";
    const QByteArray searchPlain = "SELECT * FROM tblVedivad WHERE DateID >= '2008-01-01 00:00:00' AND DateID <= '2010-12-31 00:00:00'"
                                   " AND (Title LIKE '%meeting%' OR Title LIKE '%budget%')"
                                   " AND (Body LIKE '%phone%' OR Body LIKE '%bank%' OR Body LIKE '%loan%')";
    const QString bodyOnly = R"(SELECT * FROM [tblVedivad] WHERE ( [Body] LIKE "%größe%" OR [Body] LIKE "%café%" OR [Body] LIKE "%zebra%" ))";
    const QByteArray bodyOnlyPlain = "SELECT * FROM tblVedivad WHERE (Body LIKE '%größe%' OR Body LIKE '%café%' OR Body LIKE '%zebra%')";
    long found = 0, foundPlain = 0;
    const auto runSearch = [&](const QString& sql) {
        adoControl.setRecordSource(sql);
        adoControl.Refresh();
        return adoControl.recordset().RecordCount();
    };
    figures.push_back({"search: dates, 2 title words, 3 body words",
                       compare(11, [&] { found = runSearch(search); }, [&] { foundPlain = plain.query(searchPlain); }), "under 100 ms"});
    std::printf("The search finds %ld notes (plain sqlite3: %ld).\n", found, foundPlain);
    figures.push_back({"search: 3 body words only, every body read",
                       compare(11, [&] { found = runSearch(bodyOnly); }, [&] { foundPlain = plain.query(bodyOnlyPlain); }), "(no goal)"});
    std::printf("The body-only search finds %ld notes (plain sqlite3, ASCII case only: %ld).\n\n", found, foundPlain);
    // What adding a note costs first: its statement selects every note.
    figures.push_back({"every note read (the add's statement)",
                       compare(5, [&] { found = runSearch("SELECT * FROM [tblVedivad]"); }, [&] { foundPlain = plain.query("SELECT * FROM tblVedivad"); }),
                       "(no goal)"});

    std::printf("%-46s %12s %14s %7s   %s\n", "figure", "engine ms", "sqlite3 ms", "ratio", "goal");
    for (const Figure& f : figures)
        std::printf("%-46s %12.3f %14.3f %6.2fx   %s\n", f.name, f.ms.engine, f.ms.plain, f.ms.engine / f.ms.plain, f.goal);
    return plain.sink() == 42 ? 1 : 0;   // keeps the plain reads from being optimised away
}
