#pragma once

#include "data/Connection.h"
#include "data/JetSql.h"
#include "data/Snapshot.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>

namespace data {

// The result of one SELECT. Its rows (their UniqueIDs) are read at the first use that needs
// them and fixed from then on; a record count asked before that counts them without reading
// them, and the rows read later are those counted (rows added since are not among them). So
// the record count is exact at once, and a result only counted, or moved to its last row,
// costs no more than the count. Each row's values are read at the row's first use and kept
// from then on. A row that another program deleted in between is found gone at that first
// use: it counts as deleted and the recordset moves on to the next row, so a walk passes over
// it. Field values are read and written by name (case-insensitive). Dates come back as
// QDateTime, numbers as qint64 / double, text as QString (bytes that are not UTF-8 as
// Latin-1), NULL as a null QVariant.
class Recordset {
public:
    // Eof() and Field() read the current row if it is not read yet, so they may move on.
    bool Eof(); // EOF is a macro in C
    long RecordCount();
    void MoveNext();
    void MoveLast(); // to the last row not known to be deleted; it is read at its use

    QVariant Field(const QString& name);
    void setField(const QString& name, const QVariant& value);

    void AddNew(); // starts a new row; setField fills it, Update() stores it (INSERT)
    void Update(); // stores the new row, or the changed fields of the current row (UPDATE)
    void Delete(); // deletes the current row

    // Used by DataControl::Refresh(): the new result of a statement that Connection::open
    // accepted, standing on its first row. Without a connection the recordset is closed, and
    // every use of it is an error.
    void reset(std::shared_ptr<Connection> connection, Snapshot snapshot, JetSelect statement);

private:
    void requireOpen() const;
    void requireRows(); // open, and its rows read
    bool foundGone(qsizetype row); // reads the row if need be; true when another program deleted it
    qsizetype nextRow(qsizetype row) const; // the next row not known to be deleted, or the end
    const Cell* currentRow(); // read at its first use; throws at EOF and on a deleted row
    int column(const QString& name) const;
    void storePendingChanges(); // moving off an edited row stores it, as ADO does
    void setCell(qsizetype row, int column, const QVariant& stored);

    std::shared_ptr<Connection> m_connection;
    JetSelect m_statement;
    bool m_rowsRead = false;
    std::optional<Connection::Count> m_counted; // taken before the rows were read
    bool m_movedLast = false; // MoveLast came before the rows were read
    Snapshot m_snapshot; // rows' values are read as they are used
    QVector<bool> m_deleted; // per row
    qsizetype m_position = 0;
    long m_liveRows = 0;
    bool m_adding = false; // the current row is new, not stored yet
    QVector<std::pair<int, QVariant>> m_pending; // fields set on the current row, as stored
};

} // namespace data
