/*
 * Supplies the helpers of a database benchmark. generate fills a newly created database with
 * Categories categories and Notes random notes through plain sqlite3. compare times an engine
 * callback against a plain one over several runs and returns the median of each. stepAll reads
 * every row of a prepared statement, and check turns a failed sqlite3 result into an exception. A
 * fixed seed draws the same notes from one run to the next.
 */
#include "bench/BenchDatabase.h"

#include "data/JetDate.h"
#include "data/Schema.h"

#include <QDateTime>
#include <algorithm>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Takes the vector by value, so sorting leaves the caller's copy alone. For an even count it
// returns the upper middle value: {1, 2, 3, 4} gives index 2, so 3. It needs at least one value.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const char* const Words[] = {
    "the",      "and",        "for",    "with",     "call",    "about",     "meeting",  "budget", "phone",  "bank",
    "loan",     "list",       "idea",   "plan",     "week",    "monday",    "friday",   "office", "garden", "school",
    "doctor",   "car",        "repair", "invoice",  "tax",     "report",    "draft",    "review", "client", "project",
    "deadline", "travel",     "train",  "ticket",   "hotel",   "dinner",    "lunch",    "recipe", "flour",  "butter",
    "milk",     "coffee",     "book",   "film",     "music",   "concert",   "birthday", "gift",   "party",  "email",
    "letter",   "address",    "number", "password", "account", "insurance", "rent",     "water",  "power",  "heating",
    "window",   "door",       "paint",  "shelf",    "kitchen", "bathroom",  "tile",     "garage", "bike",   "tyre",
    "chain",    "walk",       "run",    "swim",     "gym",     "yoga",      "river",    "lake",   "forest", "mountain",
    "beach",    "summer",     "winter", "spring",   "autumn",  "morning",   "evening",  "night",  "today",  "tomorrow",
    "later",    "soon",       "maybe",  "never",    "always",  "remember",  "forget",   "check",  "order",  "cancel",
    "return",   "send",       "write",  "read",     "print",   "scan",      "copy",     "note",   "über",   "café",
    "naïve",    "smørrebrød", "straße", "crème",    "façade",  "jalapeño",  "größe",    "müller",
};
// Derived from the array itself, so adding or removing a word needs no other change; pickWord's
// range follows from it.
constexpr int WordCount = sizeof(Words) / sizeof(Words[0]);

} // namespace

namespace bench {

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Timings compare(int runs, const std::function<void()>& engine, const std::function<void()>& plain)
{
    std::vector<double> engineTimes, plainTimes;
    // Each run times the engine and then the plain version, so a slow spell of the machine falls
    // on both sides alike.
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
    // SQLITE_DONE and SQLITE_ROW are normal results of sqlite3_step, so the same check can wrap
    // open, prepare, exec and step calls.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Makes the database with plain sqlite3, in one transaction.
void generate(const QString& path)
{
    data::CreateDatabase(path);
    sqlite3* db = nullptr;
    // The open passes no create flag, so it fails unless CreateDatabase above has made the file.
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    // One transaction for all the inserts, which commit together at the end instead of one by one.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* category = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO tblCat (Name) VALUES (?)", -1, &category, nullptr), db, "prepare");
    for (int i = 1; i <= Categories; ++i) {
        const QByteArray name = QByteArray("Category ") + QByteArray::number(i);
        // SQLITE_TRANSIENT makes sqlite copy the bytes, because name is destroyed at the end of
        // each pass of the loop.
        sqlite3_bind_text(category, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(category), db, "insert category");
        // Reset lets the same prepared statement run again with the next binding.
        sqlite3_reset(category);
    }
    sqlite3_finalize(category);

    std::mt19937 random(20080301);
    std::uniform_int_distribution<int> pickCategory(1, Categories), pickWord(0, WordCount - 1), pickTitleLength(2, 6);
    // Counts 365-day years and leaves out leap days, so the latest second it can pick falls a few
    // days short of ten calendar years after the epoch.
    std::uniform_int_distribution<qint64> pickSecond(0, qint64(10) * 365 * 24 * 3600); // ten years from 2005
    const QDateTime epoch(QDate(2005, 1, 1), QTime(0, 0));
    sqlite3_stmt* note = nullptr;
    check(sqlite3_prepare_v2(
              db,
              "INSERT INTO tblVedivad (CatID, DateID, Title, Body, WindowTop, WindowLeft, WindowHeight, WindowWidth)"
              " VALUES (?, ?, ?, ?, 0, 0, 2000, 2000)",
              -1, &note, nullptr),
          db, "prepare");
    for (int i = 0; i < Notes; ++i) {
        QByteArray title, body;
        // A title of two to six words joined by single spaces.
        for (int w = pickTitleLength(random); w > 0; --w)
            title += QByteArray(title.isEmpty() ? "" : " ") + Words[pickWord(random)];
        // Words are added until the body reaches at least 500 bytes, so it ends a little past 500.
        // Accented words take more bytes than letters in UTF-8, so a body can hold fewer
        // characters than bytes.
        while (body.size() < 500)
            body += QByteArray(body.isEmpty() ? "" : " ") + Words[pickWord(random)];
        // The date is stored as text through the same conversion the data layer uses.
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

// Adds each text column's length, or any other column's value read as an integer, into sink, so
// every value of every row is read. Returns the number of rows.
long stepAll(sqlite3* db, sqlite3_stmt* statement, qint64& sink)
{
    long rows = 0;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            sink += sqlite3_column_type(statement, i) == SQLITE_TEXT ? sqlite3_column_bytes(statement, i)
                                                                     : sqlite3_column_int64(statement, i);
        ++rows;
    }
    // The statement is finalized before its last result is checked, so the caller must not use it
    // again, even when check throws.
    sqlite3_finalize(statement);
    // On a full read rc is SQLITE_DONE and passes; an error that stopped the loop throws here.
    check(rc, db, "step");
    return rows;
}

} // namespace bench
