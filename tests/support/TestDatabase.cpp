/*
 * Makes the program's database file with data::CreateDatabase in a temporary directory, and opens
 * a second sqlite3 connection to it for seeding rows and reading them back. Inserts use prepared
 * statements with bound values and throw std::runtime_error when the step fails. Reads turn each
 * column into a QVariant chosen by the value's stored type. The connection is closed in the
 * destructor, and the temporary directory lives as long as the object.
 */
#include "tests/support/TestDatabase.h"
#include "tests/support/ConnectionString.h"

#include "data/Schema.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdexcept>

namespace testsupport {

namespace {
// The storage class of each value picks the variant: INTEGER gives qint64, FLOAT gives double,
// NULL gives an empty QVariant, and anything else is read as UTF-8 text.
QVariant columnValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i)));
    }
}
} // namespace

TestDatabase::TestDatabase()
{
    // isValid is false when the temporary directory could not be created.
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary directory");
    data::CreateDatabase(path());
    if (sqlite3_open_v2(path().toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the test database");
    // While the program's connection holds a lock, calls here wait up to 5000 ms instead of
    // failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 5000);
}

TestDatabase::~TestDatabase()
{
    sqlite3_close_v2(m_db);
}

QString TestDatabase::dir() const
{
    return m_dir.path();
}
QString TestDatabase::path() const
{
    return m_dir.filePath("Vedivad.mdb");
}

QString TestDatabase::connectionString() const
{
    return connectionStringFor(dir());
}

qint64 TestDatabase::addCategory(const QString& name)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m_db, "INSERT INTO tblCat(Name) VALUES(?)", -1, &st, nullptr);
    const QByteArray utf8 = name.toUtf8();
    // SQLITE_TRANSIENT makes sqlite copy the bytes, so the local QByteArray can go before the
    // step.
    sqlite3_bind_text(st, 1, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(m_db));
    // The new row's id, which tests pass as a note's CatID.
    return sqlite3_last_insert_rowid(m_db);
}

qint64 TestDatabase::addNote(const NoteRow& n)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        m_db,
        "INSERT INTO tblVedivad(CatID, DateID, Title, Body, WindowTop, WindowLeft, WindowHeight, WindowWidth)"
        " VALUES(?,?,?,?,?,?,?,?)",
        -1, &st, nullptr);
    // The date is stored as text, such as "2008-03-01 12:00:00" for NoteRow's default.
    const QByteArray date = n.dateId.toString("yyyy-MM-dd HH:mm:ss").toUtf8();
    const QByteArray title = n.title.toUtf8();
    const QByteArray body = n.body.toUtf8();
    sqlite3_bind_int64(st, 1, n.catId);
    sqlite3_bind_text(st, 2, date.constData(), date.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, title.constData(), title.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, body.constData(), body.size(), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 5, n.top);
    sqlite3_bind_int64(st, 6, n.left);
    sqlite3_bind_int64(st, 7, n.height);
    sqlite3_bind_int64(st, 8, n.width);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(m_db));
    // The UniqueID of the new note, used by tests to read its row back.
    return sqlite3_last_insert_rowid(m_db);
}

void TestDatabase::exec(const QString& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        // sqlite allocates the error text, so it is copied into the exception before sqlite3_free.
        const std::string message = error ? error : "sqlite3_exec failed";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

QVector<QVector<QVariant>> TestDatabase::rows(const QString& sql) const
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(m_db));
    QVector<QVector<QVariant>> result;
    // Rows are collected until the step gives anything other than SQLITE_ROW.
    while (sqlite3_step(st) == SQLITE_ROW) {
        QVector<QVariant> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            row.append(columnValue(st, i));
        result.append(row);
    }
    sqlite3_finalize(st);
    return result;
}

QVariant TestDatabase::scalar(const QString& sql) const
{
    const auto all = rows(sql);
    // Gives the first column of the first row, or a null QVariant when there are no rows.
    return all.isEmpty() || all.first().isEmpty() ? QVariant() : all.first().first();
}

} // namespace testsupport
