/*
 * Builds a new database file from imported rows without ever leaving a half-written one at the
 * target path. CreateDatabaseWith first refuses an occupied path or stray log files. It then has
 * CreateDatabase make the schema under a hidden temporary name, and fill opens it directly with
 * SQLite and inserts both tables in one transaction. Finally the file is put in place by link or
 * rename. IsAccessFile recognizes a foreign file by its opening bytes, and ConvertAccessFile runs
 * an external converter on it in a child process.
 */
#include "data/Import.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/JetDate.h"
#include "data/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace data {

namespace {

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Builds one statement per table, so fields {A, B} give "INSERT INTO tblCat (A, B) VALUES (?, ?)",
// and runs it once per row. Names go into the text as given, and values go only through bindings
// numbered from 1.
void insert(sqlite3* db, const char* table, const ImportedTable& rows)
{
    QByteArray sql = QByteArray("INSERT INTO ") + table + " (" + rows.fields.join(u", ").toUtf8() + ") VALUES (";
    for (qsizetype i = 0; i < rows.fields.size(); ++i)
        sql += i == 0 ? "?" : ", ?";
    sql += ")";
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
    for (qsizetype r = 0; rc == SQLITE_OK && r < rows.rows.size(); ++r) {
        const QVector<QVariant>& row = rows.rows[r];
        for (int i = 0; i < row.size(); ++i) {
            const QVariant& value = row[i];
            // Null binds NULL, a QDateTime binds the stored date text and a QString its UTF-8
            // text. Any other value binds as an integer through toLongLong, so true stores 1.
            // SQLITE_TRANSIENT makes SQLite copy bytes that die at the end of the branch.
            if (value.isNull()) {
                sqlite3_bind_null(statement, i + 1);
            } else if (value.typeId() == QMetaType::QDateTime) {
                const QByteArray text = StoredDateText(value.toDateTime()).toUtf8();
                sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            } else if (value.typeId() == QMetaType::QString) {
                const QByteArray text = value.toString().toUtf8();
                sqlite3_bind_text64(statement, i + 1, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                    SQLITE_UTF8);
            } else {
                sqlite3_bind_int64(statement, i + 1, value.toLongLong());
            }
        }
        rc = sqlite3_step(statement);
        // Reset readies the statement for the next row and yields SQLITE_OK; a failed step leaves
        // rc at its error and ends the loop.
        rc = rc == SQLITE_DONE ? sqlite3_reset(statement) : rc;
    }
    const QString detail = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    if (rc != SQLITE_OK)
        refuse(QStringLiteral("a row of %1 could not be stored (%2).").arg(QLatin1String(table), detail));
}

void fill(const QString& path, const ImportedTable& categories, const ImportedTable& notes)
{
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE the file must already exist, as CreateDatabase made it. A handle
    // can come back even on failure, and the catch closes it.
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    try {
        if (rc != SQLITE_OK)
            refuse(Connection::describe(rc, QString::fromUtf8(sqlite3_errstr(rc)), path));
        // Full sync, so the commit is on the disk before the file is moved into place.
        sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        // Both tables go in one transaction: if either insert throws, closing without COMMIT
        // discards every row, and the caller removes the file.
        rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        insert(db, "tblCat", categories);
        insert(db, "tblVedivad", notes);
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            refuse(Connection::describe(rc, QString::fromUtf8(sqlite3_errmsg(db)), path));
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    // The last connection copies the write-ahead log into the file: the file alone is whole.
    sqlite3_close(db);
}

} // namespace

void CreateDatabaseWith(const QString& path, const ImportedTable& categories, const ImportedTable& notes,
                        const QString& keepReplaced)
{
    const QFileInfo target(path);
    // Hidden beside path, in the same folder so that link and rename stay on one disk, and named
    // by process id: /data/notes.db gives /data/.notes.db.new-4242.
    const QString temporary
        = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".new-%1").arg(::getpid());
    const QByteArray to = QFile::encodeName(path);
    const QByteArray from = QFile::encodeName(temporary);
    if (keepReplaced.isEmpty() && QFileInfo::exists(path))
        refuse(
            QStringLiteral("\"%1\" already exists; it was left as it is. Move it away first, or choose another path.")
                .arg(path));
    // SQLite would take a log of that name for the new file's own and replay its pages into it.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            refuse(QStringLiteral("\"%1%2\" is there beside \"%1\": it may hold the latest saves of a database of that "
                                  "name. Nothing was changed: move it away first.")
                       .arg(path, QLatin1String(suffix)));
    }
    if (!keepReplaced.isEmpty() && QFileInfo::exists(keepReplaced))
        refuse(QStringLiteral("\"%1\" is there already: the file \"%2\" would be kept under that name. Nothing was "
                              "changed: move it away first.")
                   .arg(keepReplaced, path));
    CreateDatabase(temporary);
    try {
        fill(temporary, categories, notes);
        // The old file gets its second name first, and then one rename puts the new file at path,
        // so path always names a whole database. If the rename fails, the second name is removed
        // and path is as before.
        if (!keepReplaced.isEmpty()) {
            // The original keeps its name until the new file replaces it in one step, and
            // stays beside it under the other name: a link never overwrites.
            if (::link(to.constData(), QFile::encodeName(keepReplaced).constData()) != 0)
                refuse(QStringLiteral("Could not keep \"%1\" as \"%2\" (%3). Nothing was changed.")
                           .arg(path, keepReplaced, reason(errno)));
            if (::rename(from.constData(), to.constData()) != 0) {
                const int error = errno;
                ::unlink(QFile::encodeName(keepReplaced).constData());
                refuse(QStringLiteral("Could not put the new database in place of \"%1\" (%2). Nothing was changed.")
                           .arg(path, reason(error)));
            }
        } else {
            // link fails with EEXIST when path has appeared since the check above, so nothing is
            // overwritten. The temporary name is dropped only once path holds the file.
            if (::link(from.constData(), to.constData()) != 0)
                refuse(QStringLiteral("Could not write \"%1\" (%2).").arg(path, reason(errno)));
            ::unlink(from.constData());
        }
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    const int folder = ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// Compares the first 20 bytes with a fixed signature; a file that cannot be opened, or is shorter,
// gives false.
bool IsAccessFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(20) == QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20);
}

QString ConvertAccessFile(const QString& converter, const QString& path)
{
    if (!QFileInfo(converter).isExecutable())
        refuse(QStringLiteral("\"%1\" is an Access database, and the converter \"%2\" that brings its notes over is "
                              "not there. Nothing was changed.")
                   .arg(path, converter));
    QProcess process;
    process.start(converter, {QStringLiteral("--from"), path, path});
    process.waitForFinished(-1);
    // A crash or a non-zero exit is a failure. The converter's standard error, trimmed and
    // stripped of its program-name prefix, becomes the message; when it is empty, a generic
    // message carries QProcess's errorString.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(process.readAllStandardError())
                                 .trimmed()
                                 .remove(QRegularExpression(QStringLiteral("^vedivad-mkdb: ")));
        refuse(
            said.isEmpty()
                ? QStringLiteral(
                      "The Access file \"%1\" could not be converted: the converter failed (%2). Nothing was written.")
                      .arg(path, process.errorString())
                : said);
    }
    // On success, the converter's trimmed standard output is the summary returned to the caller.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace data
