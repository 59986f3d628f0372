#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

namespace data {

class Connection;

// A static snapshot of one SELECT, taken at refresh: the record count is exact at once.
// Field values are read and written by name (case-insensitive). Dates come back as
// QDateTime, numbers as qint64 / double, text as QString, NULL as a null QVariant.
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

    // Used by DataControl::Refresh().
    void reset(std::shared_ptr<Connection> connection, const QString& table,
               QVector<QString> columns, QVector<QVector<QVariant>> rows);

private:
    // implementation state: chosen by the data engine
};

} // namespace data
