#pragma once

#include "data/Recordset.h"

#include <QString>
#include <memory>

namespace data {

class Connection;

// The data control: a connection string, a record source (SQL text in the Jet dialect)
// and the recordset that Refresh() leaves standing on the first row of the result.
// Each control holds its own connection, opened at the first Refresh().
class DataControl {
public:
    DataControl();
    ~DataControl();
    DataControl(const DataControl&) = delete;
    DataControl& operator=(const DataControl&) = delete;

    QString ConnectionString() const;
    void setConnectionString(const QString& connectionString);
    QString RecordSource() const;
    void setRecordSource(const QString& sql);

    // Runs the record source; the recordset then stands on the first row, or at EOF.
    void Refresh();
    Recordset& recordset();

    // A transaction on this control's connection (opened here if need be): the updates
    // made through it between BeginTrans and CommitTrans are stored together, and
    // RollbackTrans discards them. Without BeginTrans each Update is stored on return.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // Closes the recordset (a change not stored by Update is dropped, as at Refresh) and the
    // connection; a transaction still open is rolled back. When no other connection of this
    // process has the file open, the file is left whole on its own, without a write-ahead log.
    // A later Refresh opens a new connection.
    void Close();

private:
    Connection& connection(); // opened at first use

    QString m_connectionString;
    QString m_recordSource;
    std::shared_ptr<Connection> m_connection;
    Recordset m_recordset;
};

// Cuts short the statement that any connection of this process is running: it fails with a
// DataError. Safe from any thread; a connection that runs nothing is not affected.
void InterruptAll();

} // namespace data
