#pragma once

#include "data/Snapshot.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

namespace data {

class Connection;

// The result of one SELECT: its rows are fixed at refresh, so the record count is exact at
// once; each row's values are read at the row's first use and kept from then on (a row that
// another program deleted in between is an error when used). Field values are read and
// written by name (case-insensitive). Dates come back as QDateTime, numbers as qint64 /
// double, text as QString, NULL as a null QVariant.
class Recordset {
public:
    bool Eof() const;   // EOF is a macro in C
    long RecordCount() const;
    void MoveNext();
    void MoveLast();

    QVariant Field(const QString& name) const;
    void setField(const QString& name, const QVariant& value);

    void AddNew();   // starts a new row; setField fills it, Update() stores it (INSERT)
    void Update();   // stores the new row, or the changed fields of the current row (UPDATE)
    void Delete();   // deletes the current row

    // Used by DataControl::Refresh(): the new result, standing on its first row. Without a
    // connection the recordset is closed, and every use of it is an error.
    void reset(std::shared_ptr<Connection> connection, Snapshot snapshot);

private:
    void requireOpen() const;
    const Cell* currentRow() const;   // read at its first use; throws at EOF and on a deleted row
    int column(const QString& name) const;
    void storePendingChanges();   // moving off an edited row stores it, as ADO does
    void setCell(qsizetype row, int column, const QVariant& stored);

    std::shared_ptr<Connection> m_connection;
    mutable Snapshot m_snapshot;   // rows' values are read as they are used
    QVector<bool> m_deleted;   // per row
    qsizetype m_position = 0;
    long m_liveRows = 0;
    bool m_adding = false;   // the current row is new, not stored yet
    QVector<std::pair<int, QVariant>> m_pending;   // fields set on the current row, as stored
};

} // namespace data
