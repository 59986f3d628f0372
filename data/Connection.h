#pragma once

#include "data/BusyWait.h"
#include "data/JetSql.h"
#include "data/Snapshot.h"
#include "data/StatementCache.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

struct sqlite3;
struct sqlite3_stmt;

namespace data {

class SoundCheck;

// One connection to a Vedivad database file. Opening checks that the file is there, that this
// process may write it and its folder, and that it is an SQLite database with the tables of
// Vedivad; then it sets WAL, synchronous FULL and a busy timeout. That every page of the file is
// sound is checked in the background (SoundCheck), once per file and process: reads go on
// meanwhile, and the first write waits for the verdict, so a damaged file is never changed.
// The last connection of the process to a sound file copies the write-ahead log into the file
// as it closes, so that the file alone holds every save.
//
// Before every write the connection checks that its path still names the file it opened; when
// another file took its place (or it was moved away), it throws FileReplaced and writes nothing
// more, and the journal files of the old file never reach the new one.
class Connection {
public:
    // The longest wait for another program's lock, without a BusyDeadline.
    static constexpr int BusyTimeoutSeconds = 5;

    // The description of SQLite's failure rc (detail: SQLite's own message) on the file at path;
    // waited: how long a lock was waited for.
    static QString describe(int rc, const QString& detail, const QString& path, std::chrono::milliseconds waited = {});
    // The description of a damaged file.
    static QString damaged(const QString& path, const QString& detail);
    // The first value that sql returns on db, into value; SQLite's result code (SQLITE_OK when
    // there was a row).
    static int firstValue(sqlite3* db, const char* sql, QString& value);

    explicit Connection(const QString& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& path() const { return m_path; }

    // The table's fields, read once per connection; throws when the table is missing.
    std::shared_ptr<const Table> table(const QString& name);

    // A translated SELECT checked against its table and ready to run: the snapshot of its
    // result, which holds no rows yet.
    Snapshot open(const JetSelect& statement);
    // Runs the SELECT for the UniqueIDs of its rows, in UniqueID order, into the snapshot;
    // with upTo, only rows numbered up to it. The values of a row are read by readRow.
    void readKeys(Snapshot& snapshot, const JetSelect& statement, std::optional<qint64> upTo);
    // The number of rows the SELECT returns, and the table's highest UniqueID then (0 when
    // empty): the rows it counted are those numbered up to it that it still returns.
    struct Count {
        long rows = 0;
        qint64 lastKey = 0;
    };
    Count count(const JetSelect& statement);
    // Reads the values of a row of the snapshot by its UniqueID (one indexed lookup); false
    // when the table no longer holds that row.
    bool readRow(Snapshot& snapshot, qsizetype row);

    // Runs a statement that returns no rows; returns the number of rows it changed.
    int execute(const QByteArray& sql, const QVector<QVariant>& parameters);
    qint64 lastInsertId() const;

    // Runs body as one write: committed when body returns (within an open transaction, kept
    // for its commit), undone when it throws.
    void transaction(const std::function<void()>& body);

    // A transaction spanning several writes, opened and closed by the program.
    void begin();
    void commit();
    void rollback();

    // A DataError for the failure rc of the connection, described for a person.
    [[noreturn]] void fail(int rc, const QString& doing);

    // A file as the system knows it, whatever names it; none (0, 0) when the name is free.
    struct FileId {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const FileId&) const = default;
    };

private:
    StatementCache::Lease prepare(const QByteArray& sql);
    static QByteArray keysSql(const Table& table, const QByteArray& where);
    void bind(sqlite3_stmt* statement, const QVector<QVariant>& parameters);
    void executeSimple(const char* sql, const QString& doing);
    void undo(const char* sql);
    QString storedTableName(const QString& name); // as the file spells it; empty when absent
    QString noTable(const QString& name) const;
    QString pragma(const char* sql); // the first value it returns
    void requireSqliteFile();
    void reportKnownDamage();
    void requireSound(); // waits for the verdict of the file's check
    void beforeWrite(); // the path still names the opened file, and the file is sound
    bool replaced();
    void forgetJournalNames(); // the log and index names that are still this file's, removed

    QString m_path;
    QString m_file; // canonical: one name for the file however the path names it
    FileId m_id; // the file opened
    FileId m_walId; // its write-ahead log and index (SQLite opens them by name)
    FileId m_shmId;
    bool m_replaced = false; // found in the past, so for good
    sqlite3* m_db = nullptr;
    BusyWait m_busy{std::chrono::seconds(BusyTimeoutSeconds)};
    std::shared_ptr<SoundCheck> m_check;
    bool m_inTransaction = false; // begin() was called
    QHash<QString, std::shared_ptr<const Table>> m_tables; // by lower-case name
    std::unique_ptr<StatementCache> m_statements; // prepared once, reused
};

} // namespace data
