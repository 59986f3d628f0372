/*
 * Creates a new Vedivad database file, refusing through refuse() before touching anything if the
 * path or a journal, log or index file beside it is already there. The file is first created empty
 * with O_EXCL and made private; SQLite then opens it and runs the whole schema script from
 * schema(). After the file exists, any failure removes it before refusing. The field helpers put a
 * readable constraint name on each CHECK, so a write breaking one reports that name.
 */
#include "data/Schema.h"

#include "data/DataError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace data {

namespace {

// A field of 32-bit whole numbers; anything else is refused by the database itself.
QByteArray integerField(const char* name)
{
    // The typeof test is needed because a column's declared type does not stop SQLite from storing
    // text or a real in it; the range keeps values within what a signed 32-bit field holds.
    return QByteArray(name) + " INTEGER CONSTRAINT \"" + name + " is a 32-bit whole number\" CHECK (" + name
        + " IS NULL OR (typeof(" + name + ") = 'integer' AND " + name + " BETWEEN -2147483648 AND 2147483647))";
}

// SQLite does not enforce the length in TEXT(n), so the CHECK does; length() counts characters of
// text, so a limit of 255 allows 255 characters whatever their byte count.
QByteArray textField(const char* name, int maxLength)
{
    return QByteArray(name) + " TEXT(" + QByteArray::number(maxLength) + ") CONSTRAINT \"" + name
        + " is text of at most " + QByteArray::number(maxLength) + " characters\" CHECK (" + name
        + " IS NULL OR (typeof(" + name + ") = 'text' AND length(" + name + ") <= " + QByteArray::number(maxLength)
        + "))";
}

QByteArray schema()
{
    // The tables and index are made between BEGIN and COMMIT, so either all of them exist or none
    // do. The journal mode is set after COMMIT because SQLite cannot change it inside a
    // transaction. A DateID passes only if strftime gives back the same text, so a field without
    // its leading zero fails.
    return "BEGIN;\n"
           "CREATE TABLE tblCat (\n"
           "  UniqueID INTEGER PRIMARY KEY AUTOINCREMENT,\n"
           "  "
        + textField("Name", 255)
        + "\n"
          ");\n"
          "CREATE TABLE tblVedivad (\n"
          "  UniqueID INTEGER PRIMARY KEY AUTOINCREMENT,\n"
          "  "
        + integerField("CatID")
        + ",\n"
          "  DateID DATETIME CONSTRAINT \"DateID is a date YYYY-MM-DD HH:MM:SS\" CHECK (DateID IS NULL OR\n"
          "    (typeof(DateID) = 'text' AND DateID IS strftime('%Y-%m-%d %H:%M:%S', DateID))),\n"
          "  "
        + textField("Title", 255)
        + ",\n"
          "  Body TEXT CONSTRAINT \"Body is text\" CHECK (Body IS NULL OR typeof(Body) = 'text'),\n"
          "  "
        + integerField("WindowTop")
        + ",\n"
          "  "
        + integerField("WindowLeft")
        + ",\n"
          "  "
        + integerField("WindowHeight")
        + ",\n"
          "  "
        + integerField("WindowWidth")
        + "\n"
          ");\n"
          "CREATE INDEX idxVedivadCatID ON tblVedivad (CatID);\n"
          "COMMIT;\n"
          "PRAGMA journal_mode=WAL;\n";
}

} // namespace

void CreateDatabase(const QString& path)
{
    // SQLite would take a journal or log of that name for the new file's own and replay its
    // pages into it; it belongs to an earlier database and may hold its latest saves.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        // lstat counts a symbolic link of that name as present, even one whose target is missing.
        const QString beside = path + QLatin1String(suffix);
        struct stat status;
        if (::lstat(QFile::encodeName(beside).constData(), &status) == 0)
            refuse(QStringLiteral("\"%1\" is there beside \"%2\": it belongs to a database of that name and may hold "
                                  "its latest saves. "
                                  "Nothing was created or deleted: move both away first, or choose another path.")
                       .arg(beside, path));
    }
    const QByteArray file = QFile::encodeName(path);
    // Created here and only here: O_EXCL never opens what is already there.
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // EEXIST tells an existing path apart from other failures; only otherwise does the second
    // refusal run.
    if (fd < 0) {
        if (errno == EEXIST)
            refuse(QStringLiteral(
                       "\"%1\" already exists; it was left as it is. Move it away first, or choose another path.")
                       .arg(path));
        refuse(QStringLiteral("Could not create \"%1\": %2.").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    // Notes are private, whatever the umask; SQLite gives its log and index files this mode too.
    const int modeError = ::fchmod(fd, 0600) == 0 ? 0 : errno;
    ::close(fd);
    if (modeError != 0) {
        QFile::remove(path);
        refuse(QStringLiteral("Could not make \"%1\" readable by its owner only: %2.")
                   .arg(path, QString::fromLocal8Bit(std::strerror(modeError))));
    }

    sqlite3* db = nullptr;
    // No create flag: if the file made above is gone, opening fails instead of making another.
    int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    char* error = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, schema().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The exec message comes first, then the connection's, then the code's text when open left
        // no connection.
        const QString detail = QString::fromUtf8(error ? error : db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_free(error);
        sqlite3_close(db);
        QFile::remove(path);
        refuse(QStringLiteral("Could not create the database \"%1\": %2.").arg(path, detail));
    }
    sqlite3_close(db);
}

} // namespace data
