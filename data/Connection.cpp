#include "data/Connection.h"

#include "data/DataControl.h"
#include "data/DataError.h"
#include "data/JetLike.h"
#include "data/Log.h"
#include "data/Schema.h"
#include "data/SoundCheck.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace data {

Q_LOGGING_CATEGORY(lcData, "vedivad.data")

namespace {

// The connections open in this process and the file (its canonical path and identity) of each: the last
// to close a file leaves it whole on its own, and InterruptAll reaches every one from any
// thread. Never destroyed: a connection may close after every static of this file at exit.
struct OpenFile {
    QString file; // canonical path when opened
    Connection::FileId id;
    bool operator==(const OpenFile&) const = default;
};

struct OpenConnections {
    std::mutex lock;
    std::map<sqlite3*, OpenFile> files;
};

OpenConnections& openConnections()
{
    static auto* open = new OpenConnections;
    return *open;
}

constexpr std::size_t MaxCachedStatements = 64;

// Every save writes the file, and SQLite keeps its write-ahead log beside it: both must be
// writable for this process, or the first save would fail long after the program started.
void requireWritable(const QFileInfo& file)
{
    const QByteArray path = QFile::encodeName(file.filePath());
    if (::access(path.constData(), W_OK) != 0)
        refuse(QStringLiteral("The database file \"%1\" cannot be written (%2). Vedivad saves your notes into it: make "
                              "it writable for your user.")
                   .arg(file.filePath(), QString::fromLocal8Bit(std::strerror(errno))));
    const QByteArray folder = QFile::encodeName(file.absolutePath());
    if (::access(folder.constData(), W_OK) != 0)
        refuse(QStringLiteral("The folder \"%1\" that holds the database file \"%2\" cannot be written (%3). Vedivad "
                              "keeps the journal of its saves beside the file: make the folder writable for your user.")
                   .arg(file.absolutePath(), file.filePath(), QString::fromLocal8Bit(std::strerror(errno))));
}

Connection::FileId idOf(const QString& path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {status.st_dev, status.st_ino};
}

[[noreturn]] void replacedFile(const QString& path)
{
    throw FileReplaced(
        QStringLiteral(
            "The database file \"%1\" was replaced or moved while Vedivad was running. Vedivad writes nothing more "
            "into the file it had opened; start Vedivad again to use the file that is there now.")
            .arg(path)
            .toStdString());
}

// Notes are private: a database made by another tool (sqlite3 makes files 0644) and the files
// beside it become readable by their owner only, when they are this user's. A link beside the
// file is left alone.
void makePrivate(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QByteArray name = QFile::encodeName(path + QLatin1String(suffix));
        struct stat status;
        const int found = *suffix ? ::lstat(name.constData(), &status) : ::stat(name.constData(), &status);
        if (found == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) != 0)
            ::chmod(name.constData(), status.st_mode & 07700);
    }
}

} // namespace

Connection::Connection(const QString& path)
    : m_path(path)
{
    const QFileInfo info(path);
    if (!info.exists())
        refuse(QStringLiteral("The database file \"%1\" was not found. Vedivad never creates it: make an empty one "
                              "with vedivad-mkdb, or put your Vedivad.mdb there.")
                   .arg(path));
    if (!info.isFile())
        refuse(QStringLiteral("\"%1\" is not a file, so it cannot be the Vedivad database.").arg(path));
    requireWritable(info);
    m_file = info.canonicalFilePath();
    // Before SQLite opens it: the log and index it creates take the file's mode.
    makePrivate(path);

    // Read-write, never create: the file was there a moment ago and must still be. A connection
    // is used by one thread only, so SQLite need not lock it on every call.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    m_statements = std::make_unique<StatementCache>(m_db, MaxCachedStatements);
    try {
        if (rc != SQLITE_OK)
            fail(rc, QStringLiteral("Could not open the database"));
        m_id = idOf(path);
        {
            // Another file at the path of a file still open here: SQLite would take the old
            // file's log and index, found by their names, for the new file's own.
            std::lock_guard held(openConnections().lock);
            for (const auto& [db, open] : openConnections().files) {
                if (open.file == m_file && open.id != m_id)
                    replacedFile(path);
            }
        }
        requireSqliteFile();
        if (sqlite3_db_readonly(m_db, "main") == 1)
            refuse(
                QStringLiteral(
                    "The database file \"%1\" cannot be written. Check the permissions of the file and of its folder.")
                    .arg(path));
        // A double-quoted text is an identifier, never a string: a slip of translation fails loudly.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        m_busy.install(m_db);
        sqlite3_extended_result_codes(m_db, 1); // the kind of a refusal tells its cause
        // Only reads until the file is known to be a sound Vedivad database: a damaged or
        // foreign file is reported and left exactly as it was. The first read (of the list of
        // tables) is the opening's: a lock or damage it meets is reported as such.
        pragma("SELECT count(*) FROM sqlite_master");
        for (const char* name : Tables) {
            if (storedTableName(QString::fromLatin1(name)).isEmpty())
                refuse(noTable(QString::fromLatin1(name)));
        }
        // Started once the file has been read here, so that this connection, which may write,
        // is the one that opens the write-ahead log (and removes it at the end).
        m_check = SoundCheck::of(m_file + QStringLiteral("|%1:%2").arg(m_id.device).arg(m_id.inode), m_path);
        RegisterJetLike(m_db);
        // A file in another journal mode is changed by the switch: not before the verdict.
        if (pragma("PRAGMA journal_mode") != u"wal") {
            requireSound();
            executeSimple("PRAGMA journal_mode=WAL", QStringLiteral("Could not open the database"));
            pragma("SELECT count(*) FROM sqlite_master"); // opens the new log's index
        }
        // In WAL mode the log and its index are open from here on, and stay where they are
        // while this connection holds the file open.
        m_walId = idOf(path + QStringLiteral("-wal"));
        m_shmId = idOf(path + QStringLiteral("-shm"));
        if (replaced())
            replacedFile(path);
        executeSimple("PRAGMA synchronous=FULL", QStringLiteral("Could not open the database"));
        // The pages read are in the system's file cache anyway: a small cache of SQLite's own
        // for the inner pages of the tables and indexes is enough.
        executeSimple("PRAGMA cache_size=-256", QStringLiteral("Could not open the database"));
        std::lock_guard held(openConnections().lock);
        openConnections().files.emplace(m_db, OpenFile{m_file, m_id});
    } catch (...) {
        m_statements.reset();
        m_check.reset(); // a check under way for this connection alone ends before it closes
        sqlite3_close_v2(m_db);
        throw;
    }
}

Connection::~Connection()
{
    bool last;
    {
        OpenConnections& open = openConnections();
        std::lock_guard held(open.lock);
        open.files.erase(m_db);
        const OpenFile mine{m_file, m_id};
        last = std::none_of(open.files.begin(), open.files.end(),
                            [&](const auto& entry) { return entry.second == mine; });
    }
    m_statements.reset();
    const bool replaced = last && this->replaced();
    bool sound = m_check->sound();
    if (last && !replaced && !sound && !m_check->damaged() && QFileInfo(m_file + QStringLiteral("-wal")).size() > 0) {
        // Saves in the log (of an earlier run that ended before its check did) reach the file
        // only once it is known sound: the file alone must hold them when the program has ended.
        try {
            m_check->require();
            sound = true;
        } catch (const DataError& error) {
            qCWarning(lcData, "The log of saves beside \"%s\" stays beside it: %s", qPrintable(m_path), error.what());
        }
    }
    // The last connection to the file ends a check still under way (and waits for its thread)
    // before it closes: then it is the file's last connection in SQLite's eyes too.
    m_check.reset();
    if (last) {
        // Copied into the file and emptied, the write-ahead log is no longer needed to read the
        // file, and SQLite removes it when no other program has the file open. Should this fail,
        // the log keeps the saves and the next opening reads them.
        if (sound && sqlite3_exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) != SQLITE_OK)
            qCWarning(lcData, "Copying the log of saves into \"%s\" failed (%s): the next opening reads it",
                      qPrintable(m_path), sqlite3_errmsg(m_db));
        // A file not known to be sound is never written, not even by the copy SQLite makes as
        // its last connection closes. No write waited for the verdict, so the log holds only
        // what it held before this process opened the file: kept beside it, where it was.
        else if (QFileInfo(m_file + QStringLiteral("-wal")).size() > 0)
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    // SQLite itself neither copies nor removes the log of a file that was moved: the old
    // file's log, copied into it above, must not be taken for the new file's.
    sqlite3_close_v2(m_db);
    if (replaced)
        forgetJournalNames();
}

bool Connection::replaced()
{
    if (!m_replaced) {
        int moved = 0;
        sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved);
        m_replaced = moved != 0 || idOf(m_path) != m_id;
    }
    return m_replaced;
}

void Connection::forgetJournalNames()
{
    for (const auto& [suffix, id] : {std::pair{"-wal", m_walId}, std::pair{"-shm", m_shmId}}) {
        const QString name = m_path + QLatin1String(suffix);
        if (idOf(name) == id)
            ::unlink(QFile::encodeName(name).constData());
    }
}

void InterruptAll()
{
    std::lock_guard held(openConnections().lock);
    for (const auto& [db, file] : openConnections().files)
        sqlite3_interrupt(db);
}

void Connection::fail(int rc, const QString& doing)
{
    const QString detail = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    refuse(doing + QStringLiteral(": ") + describe(rc, detail, m_path, m_busy.takeWaited()));
}

void Connection::executeSimple(const char* sql, const QString& doing)
{
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, doing);
}

StatementCache::Lease Connection::prepare(const QByteArray& sql)
{
    int rc;
    StatementCache::Lease statement = m_statements->lend(sql, rc);
    if (rc != SQLITE_OK)
        fail(rc,
             QStringLiteral("Could not run the statement %1")
                 .arg(QString::fromUtf8(sql.size() > 300 ? sql.left(300) + "..." : sql)));
    return statement;
}

void Connection::bind(sqlite3_stmt* statement, const QVector<QVariant>& parameters)
{
    for (int i = 0; i < parameters.size(); ++i) {
        const QVariant& value = parameters[i];
        int rc = SQLITE_OK;
        switch (value.typeId()) {
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(statement, i + 1);
            break;
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(statement, i + 1, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(statement, i + 1, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(statement, i + 1, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(statement, i + 1, text.constData(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        }
        if (rc != SQLITE_OK)
            fail(rc, QStringLiteral("Could not pass a value to the database"));
    }
}

int Connection::firstValue(sqlite3* db, const char* sql, QString& value)
{
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        rc = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    return rc;
}

QString Connection::pragma(const char* sql)
{
    QString value;
    const int rc = firstValue(m_db, sql, value);
    if (rc != SQLITE_OK)
        fail(rc, QStringLiteral("Could not open the database"));
    return value;
}

void Connection::requireSqliteFile()
{
    // Read through SQLite's own handle of the file: a second handle, once closed, would take
    // with it the locks SQLite holds on the file (POSIX locks belong to the process, and closing
    // any descriptor of a file releases them all).
    sqlite3_file* file = nullptr;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    QByteArray head(100, '\0');
    const int rc = file->pMethods->xRead(file, head.data(), int(head.size()), 0);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) // a short file reads as zeros after its end
        fail(rc, QStringLiteral("Could not open the database"));
    if (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB")
        refuse(QStringLiteral("The file \"%1\" is an Access (Jet) database. Vedivad keeps its notes in an SQLite "
                              "database of this name: move that file away and make a new database with vedivad-mkdb.")
                   .arg(m_path));
    if (!head.startsWith(QByteArray("SQLite format 3\0", 16)))
        refuse(QStringLiteral("The file \"%1\" is not a Vedivad database (it is not an SQLite database file). Move it "
                              "away and make a new database with vedivad-mkdb.")
                   .arg(m_path));
}

// Reads need no verdict; but once the file is known to be damaged, the next use of it
// reports so, rather than the first write only.
void Connection::reportKnownDamage()
{
    if (m_check->damaged())
        requireSound();
}

void Connection::requireSound()
{
    m_check->require();
}

void Connection::beforeWrite()
{
    if (replaced()) {
        // Whoever opens the new file next must not take the old file's log and index for its
        // own. This process still reaches them through its open descriptors.
        forgetJournalNames();
        replacedFile(m_path);
    }
    requireSound();
}

int Connection::execute(const QByteArray& sql, const QVector<QVariant>& parameters)
{
    beforeWrite();
    const StatementCache::Lease lease = prepare(sql);
    sqlite3_stmt* statement = lease.get();
    bind(statement, parameters);
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE)
        fail(rc, QStringLiteral("Could not store the changes"));
    return sqlite3_changes(m_db);
}

qint64 Connection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

void Connection::transaction(const std::function<void()>& body)
{
    beforeWrite();
    if (m_inTransaction) {
        // Only this write is undone when it fails; the open transaction goes on.
        executeSimple("SAVEPOINT write", QStringLiteral("Could not start writing to the database"));
        try {
            body();
            executeSimple("RELEASE write", QStringLiteral("Could not store the changes"));
        } catch (...) {
            undo("ROLLBACK TO write; RELEASE write");
            throw;
        }
        return;
    }
    executeSimple("BEGIN IMMEDIATE", QStringLiteral("Could not start writing to the database"));
    try {
        body();
        executeSimple("COMMIT", QStringLiteral("Could not store the changes"));
    } catch (...) {
        undo("ROLLBACK");
        throw;
    }
}

// Undoes a write that failed; the failure of the undo itself is passed over (SQLite may have
// ended the transaction already), and logged.
void Connection::undo(const char* sql)
{
    if (sqlite3_get_autocommit(m_db))
        return;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        qCWarning(lcData, "Undoing a failed write to \"%s\" failed: %s", qPrintable(m_path), sqlite3_errmsg(m_db));
}

void Connection::begin()
{
    if (m_inTransaction)
        refuse(QStringLiteral("A transaction is already open on the database file \"%1\".").arg(m_path));
    beforeWrite();
    executeSimple("BEGIN IMMEDIATE", QStringLiteral("Could not start a transaction"));
    m_inTransaction = true;
}

void Connection::commit()
{
    if (!m_inTransaction)
        refuse(QStringLiteral("There is no transaction to commit on the database file \"%1\".").arg(m_path));
    executeSimple("COMMIT", QStringLiteral("Could not store the changes"));
    m_inTransaction = false;
}

void Connection::rollback()
{
    if (!m_inTransaction)
        refuse(QStringLiteral("There is no transaction to roll back on the database file \"%1\".").arg(m_path));
    m_inTransaction = false;
    // A failed write may already have ended the transaction inside SQLite.
    if (!sqlite3_get_autocommit(m_db))
        executeSimple("ROLLBACK", QStringLiteral("Could not undo the changes"));
}

} // namespace data
