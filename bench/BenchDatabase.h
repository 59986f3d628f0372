#pragma once

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// What the benchmark programs share: the generated database and the timing of the data
// engine beside plain sqlite3.
namespace bench {

constexpr int Categories = 1000;
constexpr int Notes = 100000;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start);

struct Timings {
    double engine;
    double plain;
};

// Medians of `runs` timings of each, in milliseconds. The two take turns, so that a slow
// moment of the machine (a disk flush, another process) falls on both alike.
Timings compare(int runs, const std::function<void()>& engine, const std::function<void()>& plain);

// Throws with sqlite3's description unless rc is OK, DONE or ROW.
void check(int rc, sqlite3* db, const char* what);

// Steps through every row of a prepared statement as a reader would, touching every column
// (the sum goes to sink, so nothing is optimised away), then finalizes it. Returns the rows.
long stepAll(sqlite3* db, sqlite3_stmt* statement, qint64& sink);

// Makes a database of Categories categories and Notes notes (titles of 2 to 6 words, bodies
// of about 500 characters, dates over ten years from 2005) with plain sqlite3, in one
// transaction.
void generate(const QString& path);

} // namespace bench
