#pragma once

#include "data/Snapshot.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

namespace data {

class Connection;

// The result of one SELECT: its rows are fixed at refresh, so the record count is exact at
// once; each row's values are read at the row's first use and kept from then on. A row that
// another program deleted in between is found gone at that first use: it counts as deleted
// and the recordset moves on to the next row, so a walk passes over it. Field values are read
// and written by name (case-insensitive). Dates come back as QDateTime, numbers as qint64 /
// double, text as QString (bytes that are not UTF-8 as Latin-1), NULL as a null QVariant.
class Recordset {
public:
    // Eof() and Field() read the current row if it is not read yet, so they may move on.
    bool Eof();   // EOF is a macro in C
    long RecordCount() const;
    void MoveNext();
    void MoveLast();   // to the last row not known to be deleted; it is read at its use

    QVariant Field(const QString& name);
    void setField(const QString& name, const QVariant& value);

    void AddNew();   // starts a new row; setField fills it, Update() stores it (INSERT)
    void Update();   // stores the new row, or the changed fields of the current row (UPDATE)
    void Delete();   // deletes the current row

    // Used by DataControl::Refresh(): the new result, standing on its first row. Without a
    // connection the recordset is closed, and every use of it is an error.
    void reset(std::shared_ptr<Connection> connection, Snapshot snapshot);

private:
    void requireOpen() const;
    bool foundGone(qsizetype row);   // reads the row if need be; true when another program deleted it
    qsizetype nextRow(qsizetype row) const;   // the next row not known to be deleted, or the end
    const Cell* currentRow();   // read at its first use; throws at EOF and on a deleted row
    int column(const QString& name) const;
    void storePendingChanges();   // moving off an edited row stores it, as ADO does
    void setCell(qsizetype row, int column, const QVariant& stored);

    std::shared_ptr<Connection> m_connection;
    Snapshot m_snapshot;   // rows' values are read as they are used
    QVector<bool> m_deleted;   // per row
    qsizetype m_position = 0;
    long m_liveRows = 0;
    bool m_adding = false;   // the current row is new, not stored yet
    QVector<std::pair<int, QVariant>> m_pending;   // fields set on the current row, as stored
};

} // namespace data
