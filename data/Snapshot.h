#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <memory>

namespace data {

// A field of a table as the engine sees it: its declared kind decides how values are
// checked on the way in and converted on the way out.
struct Column {
    enum class Kind { Integer, Date, Text, Other };
    QString name;
    Kind kind = Kind::Other;
    int maxLength = 0; // characters, 0 when unlimited
};

struct Table {
    QString file; // the database file, for descriptions of errors
    QString name;
    QVector<Column> columns;
    int keyColumn = -1; // UniqueID
    QByteArray rowSql; // the statement that reads one row by its UniqueID

    int columnIndex(QStringView name) const; // case-insensitive, -1 when absent
    // The table's name and its UniqueID field, quoted for SQLite.
    QByteArray quotedName() const;
    QByteArray quotedKey() const;
};

// One value as SQLite returned it; text and blobs live in the snapshot's byte store, so a
// result of many rows costs no allocation per value.
struct Cell {
    enum class Type : unsigned char { Null, Integer, Real, Text, Blob };
    Type type = Type::Null;
    qint64 integer = 0;
    double real = 0;
    qsizetype offset = 0;
    qsizetype size = 0;
};

// The rows of one result: their UniqueIDs, fixed when the result is read, and the values
// of each row, read at the row's first use and kept from then on (each row's
// table->columns.size() cells lie together in `cells`).
struct Snapshot {
    std::shared_ptr<const Table> table;
    QVector<qint64> keys; // the UniqueID of each row
    QVector<qsizetype> firstCells; // where each row's cells begin in `cells`; -1 until read
    QVector<Cell> cells;
    QByteArray bytes;

    qsizetype rowCount() const;
    void appendRow(qint64 key); // a row whose values are not read yet
    bool isRead(qsizetype index) const;
    // The cells of a read row.
    Cell* row(qsizetype index);
    const Cell* row(qsizetype index) const;
    // The cells of a row about to be written whole: a row not read yet gets cells, all NULL,
    // and counts as read from now on.
    Cell* fill(qsizetype index);
    // Stores a text or blob value in the byte store and returns its cell.
    Cell store(Cell::Type type, const char* data, qsizetype size);
};

} // namespace data
