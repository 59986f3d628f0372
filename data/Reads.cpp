/*
 * Reads from the SQLite database of a Connection: a table's layout, the UniqueIDs and row count of
 * a translated SELECT, and the values of one row into a Snapshot. table() caches each table's
 * columns and one-row query by its lower-cased name. open() checks a statement's fields against
 * that layout and prepares its key query; readKeys() and count() then run the JetSelect's
 * condition with its parameters, and readRow() fills one row's cells by its UniqueID. Problems are
 * reported through refuse() with a message for the user, or through fail() with the SQLite result
 * code.
 */
#include "data/Connection.h"

#include "data/DataError.h"

#include <sqlite3.h>

// Reading: a table's fields, the keys and the count of a result, and a row's values.
namespace data {

namespace {

// Classifies a declared type by substring, in this order: INTEGER or BIGINT is Integer before any
// other test, DATETIME is Date, and VARCHAR(50) is Text with maxLength 50. A text type with no
// length, or a length that is not a number, leaves maxLength at 0.
Column::Kind kindOf(const QString& declaredType, int& maxLength)
{
    const QString type = declaredType.toUpper();
    // Reset first, so every return path leaves a defined value.
    maxLength = 0;
    if (type.contains(u"INT"))
        return Column::Kind::Integer;
    if (type.contains(u"DATE") || type.contains(u"TIME"))
        return Column::Kind::Date;
    if (type.contains(u"CHAR") || type.contains(u"TEXT") || type.contains(u"CLOB")) {
        const qsizetype open = type.indexOf(u'(');
        if (open >= 0)
            maxLength = type.mid(open + 1, type.indexOf(u')', open) - open - 1).trimmed().toInt();
        return Column::Kind::Text;
    }
    return Column::Kind::Other;
}

} // namespace

std::shared_ptr<const Table> Connection::table(const QString& name)
{
    // The cache key is lower-cased to match the case-insensitive lookup in storedTableName, so
    // Items and ITEMS share one entry.
    const QString key = name.toLower();
    if (const auto known = m_tables.value(key))
        return known;

    auto table = std::make_shared<Table>();
    table->file = m_path;
    // The name is kept as the database stores it, so messages and SQL use its real case.
    table->name = storedTableName(name);
    if (table->name.isEmpty())
        refuse(noTable(name));
    {
        const StatementCache::Lease lease = prepare("PRAGMA table_info(" + table->quotedName() + ")");
        sqlite3_stmt* statement = lease.get();
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            Column column;
            // Columns 1 and 2 of table_info are the field's name and declared type, listed in
            // table order, so column indexes match those of SELECT *.
            column.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
            column.kind = kindOf(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 2))),
                                 column.maxLength);
            table->columns.append(column);
        }
        if (rc != SQLITE_DONE)
            fail(rc, QStringLiteral("Could not read the fields of table %1").arg(table->name));
    }
    // Every table must have a UniqueID field; row reads, updates and deletes all select by it.
    table->keyColumn = table->columnIndex(u"UniqueID");
    if (table->keyColumn < 0)
        refuse(QStringLiteral(
                   "The table %1 of the database file \"%2\" has no field UniqueID: it is not a Vedivad database.")
                   .arg(table->name, m_path));
    // The one-row query that readRow runs, with the UniqueID bound to its ?.
    table->rowSql = "SELECT * FROM " + table->quotedName() + " WHERE " + table->quotedKey() + " = ?";
    // The table is cached only after all checks pass, so a refused table is looked up again on the
    // next call.
    m_tables.insert(key, table);
    return table;
}

// Returns the stored spelling of the first matching name, or an empty string when no table
// matches; COLLATE NOCASE folds only ASCII letters.
QString Connection::storedTableName(const QString& name)
{
    const StatementCache::Lease lease
        = prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    sqlite3_stmt* statement = lease.get();
    bind(statement, {name});
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE)
        return QString();
    if (rc != SQLITE_ROW)
        fail(rc, QStringLiteral("Could not read the tables of the database"));
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
}

QString Connection::noTable(const QString& name) const
{
    return QStringLiteral("The database file \"%1\" has no table %2: it is not a Vedivad database, or it is damaged. "
                          "Make a new database with vedivad-mkdb.")
        .arg(m_path, name);
}

Snapshot Connection::open(const JetSelect& statement)
{
    reportKnownDamage();
    Snapshot snapshot;
    snapshot.table = table(statement.table);
    // Fields are checked before any SQL runs, so an unknown field gets its own message rather than
    // a SQLite error.
    for (const QString& field : statement.fields) {
        if (snapshot.table->columnIndex(field) < 0)
            refuse(QStringLiteral("The field [%1] is not in table %2 of the database file \"%3\".")
                       .arg(field, snapshot.table->name, m_path));
    }
    prepare(keysSql(*snapshot.table, statement.where)); // a condition SQLite cannot run fails here
    // The returned snapshot holds only its table; its keys are read later by readKeys.
    return snapshot;
}

// The UniqueIDs of the rows that meet the condition, as Jet returns them: in the order they
// were added.
QByteArray Connection::keysSql(const Table& table, const QByteArray& where)
{
    const QByteArray key = table.quotedKey();
    QByteArray sql = "SELECT " + key + " FROM " + table.quotedName();
    // An empty condition selects every row of the table.
    if (!where.isEmpty())
        sql += " WHERE " + where;
    return sql + " ORDER BY " + key;
}

void Connection::readKeys(Snapshot& snapshot, const JetSelect& statement, std::optional<qint64> upTo)
{
    reportKnownDamage();
    const Table& table = *snapshot.table;
    QByteArray where = statement.where;
    QVector<QVariant> parameters = statement.parameters;
    // With upTo, rows added after the count was taken are left out. The condition is wrapped in
    // parentheses so its own OR cannot escape the added AND: a OR b becomes (a OR b) AND key <= ?.
    if (upTo) {
        const QByteArray upToKey = table.quotedKey() + " <= ?";
        where = where.isEmpty() ? upToKey : "(" + where + ") AND " + upToKey;
        // The limit is bound last, matching the ? that was appended last to the text.
        parameters.append(*upTo);
    }
    const StatementCache::Lease lease = prepare(keysSql(table, where));
    sqlite3_stmt* prepared = lease.get();
    bind(prepared, parameters);
    int rc;
    while ((rc = sqlite3_step(prepared)) == SQLITE_ROW)
        snapshot.appendRow(sqlite3_column_int64(prepared, 0));
    if (rc != SQLITE_DONE)
        fail(rc, QStringLiteral("Could not read table %1").arg(table.name));
}

Connection::Count Connection::count(const JetSelect& statement)
{
    reportKnownDamage();
    const auto table = this->table(statement.table);
    const QByteArray name = table->quotedName();
    // One statement, so that the count and the highest UniqueID are of the same moment.
    QByteArray sql = "SELECT count(*), (SELECT max(" + table->quotedKey() + ") FROM " + name + ") FROM " + name;
    // The condition filters only the outer count; the max subquery covers the whole table.
    if (!statement.where.isEmpty())
        sql += " WHERE " + statement.where;
    const StatementCache::Lease lease = prepare(sql);
    sqlite3_stmt* prepared = lease.get();
    bind(prepared, statement.parameters);
    const int rc = sqlite3_step(prepared);
    if (rc != SQLITE_ROW)
        fail(rc, QStringLiteral("Could not count the rows of table %1").arg(table->name));
    // lastKey is the highest UniqueID in the whole table, not only among matching rows, so a later
    // readKeys that uses it as upTo keeps every matching row that existed at the count. On an
    // empty table max is NULL, which column_int64 reads as 0.
    return {long(sqlite3_column_int64(prepared, 0)), sqlite3_column_int64(prepared, 1)};
}

bool Connection::readRow(Snapshot& snapshot, qsizetype row)
{
    const Table& table = *snapshot.table;
    const StatementCache::Lease lease = prepare(table.rowSql);
    sqlite3_stmt* statement = lease.get();
    const int columns = int(table.columns.size());
    // A column count different from the cached layout means the table changed after table() read
    // it; reading on would put values under the wrong fields.
    if (sqlite3_column_count(statement) != columns)
        refuse(QStringLiteral("The fields of table %1 in the database file \"%2\" changed while Vedivad was running. "
                              "Start Vedivad again.")
                   .arg(table.name, m_path));
    // row indexes snapshot.keys, so it must lie within the keys read.
    int rc = sqlite3_bind_int64(statement, 1, snapshot.keys[row]);
    if (rc != SQLITE_OK)
        fail(rc, QStringLiteral("Could not pass a value to the database"));
    rc = sqlite3_step(statement);
    // No row has this key any more; Recordset::foundGone then marks the row deleted.
    if (rc == SQLITE_DONE)
        return false;
    if (rc != SQLITE_ROW)
        fail(rc, QStringLiteral("Could not read table %1").arg(table.name));
    // The row's cells are filled only once the row has been found.
    Cell* cells = snapshot.fill(row);
    for (int i = 0; i < columns; ++i) {
        Cell cell;
        // A NULL value, or any type not listed, leaves the default-constructed Cell.
        switch (sqlite3_column_type(statement, i)) {
        case SQLITE_INTEGER:
            cell.type = Cell::Type::Integer;
            cell.integer = sqlite3_column_int64(statement, i);
            break;
        case SQLITE_FLOAT:
            cell.type = Cell::Type::Real;
            cell.real = sqlite3_column_double(statement, i);
            break;
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            // Text and blobs are stored into the snapshot's byte buffer with their byte counts,
            // because SQLite's pointers stay valid only until the statement next steps or is
            // reset.
            cell = snapshot.store(Cell::Type::Text, text, sqlite3_column_bytes(statement, i));
            break;
        }
        case SQLITE_BLOB: {
            const auto* blob = static_cast<const char*>(sqlite3_column_blob(statement, i));
            cell = snapshot.store(Cell::Type::Blob, blob, sqlite3_column_bytes(statement, i));
            break;
        }
        default:
            break;
        }
        cells[i] = cell;
    }
    return true;
}

} // namespace data
