#include "data/Connection.h"

#include <sqlite3.h>

// How the data engine tells a person what SQLite's failures mean.
namespace data {

namespace {

// A change the database refused by a rule of its own, described by that rule. detail is
// SQLite's message: "<kind> constraint failed: <what>", or a trigger's own text.
QString refusal(int rc, const QString& detail, const QString& path)
{
    const QString what = detail.contains(u": ") ? detail.section(QStringLiteral(": "), 1) : detail;
    switch (rc) {
    case SQLITE_CONSTRAINT_CHECK: // the schema names each rule: "Title is text of at most 255 characters"
        return QStringLiteral("a value does not meet the rule \"%2\" of the database file \"%1\".").arg(path, what);
    case SQLITE_CONSTRAINT_TRIGGER:
        return QStringLiteral("a rule of the database file \"%1\" refused the change: %2.").arg(path, detail);
    case SQLITE_CONSTRAINT_NOTNULL:
        return QStringLiteral("the field %2 must have a value in the database file \"%1\".").arg(path, what);
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return QStringLiteral("the database file \"%1\" already holds a row with this value of %2.").arg(path, what);
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return QStringLiteral(
                   "the change would leave a row that refers to a row the database file \"%1\" does not hold.")
            .arg(path);
    default:
        return QStringLiteral("the database file \"%1\" refused the change (%2).").arg(path, detail);
    }
}

} // namespace

QString Connection::damaged(const QString& path, const QString& detail)
{
    return QStringLiteral(
               "the database file \"%1\" is damaged (%2). Vedivad leaves it as it is: restore it from a backup.")
        .arg(path, detail);
}

QString Connection::describe(int rc, const QString& detail, const QString& path, std::chrono::milliseconds waited)
{
    QString reason;
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: {
        // In whole tenths of a second: "waited 5 seconds", "waited 0.6 seconds".
        const double seconds = double(waited.count() / 100) / 10;
        const QString time = seconds <= 0 ? QString()
            : seconds == 1                ? QStringLiteral(" (waited 1 second)")
                                          : QStringLiteral(" (waited %1 seconds)").arg(seconds);
        reason = QStringLiteral("the database file \"%1\" is locked by another program%2. Close the program that holds "
                                "it and try again.")
                     .arg(path, time);
        break;
    }
    case SQLITE_NOTADB: // the file begins as an SQLite database does: the rest of its header is damaged
    case SQLITE_CORRUPT:
        reason = damaged(path, detail);
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        reason = QStringLiteral("the database file \"%1\" cannot be written (%2). Check the permissions of the file "
                                "and of its folder.")
                     .arg(path, detail);
        break;
    case SQLITE_FULL:
        reason = QStringLiteral("the disk that holds the database file \"%1\" is full.").arg(path);
        break;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        reason = QStringLiteral("the database file \"%1\" cannot be read or written (%2).").arg(path, detail);
        break;
    case SQLITE_CONSTRAINT:
        reason = refusal(rc, detail, path);
        break;
    default:
        reason = QStringLiteral("%1 (database file \"%2\").").arg(detail, path);
    }
    return reason;
}

} // namespace data
