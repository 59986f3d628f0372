#pragma once

#include "data/DataControl.h"
#include "data/DataError.h"
#include "tests/support/ConnectionString.h"
#include "tests/support/TestDatabase.h"

#include <QVector>
#include <functional>
#include <gtest/gtest.h>

namespace datatest {

// The description of the DataError that `action` throws; empty when it throws none.
inline QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const data::DataError& error) {
        return QString::fromStdString(error.what());
    }
    return QString();
}

// The UniqueIDs of a result, walked as the program walks one.
inline QVector<qint64> uniqueIds(data::DataControl& control, const QString& sql)
{
    control.setRecordSource(sql);
    control.Refresh();
    QVector<qint64> ids;
    for (data::Recordset& rs = control.recordset(); !rs.Eof(); rs.MoveNext())
        ids.append(rs.Field("UniqueID").toLongLong());
    return ids;
}

// A fresh database file and one data control connected to it.
class DataTest : public ::testing::Test {
protected:
    DataTest() { control.setConnectionString(db.connectionString()); }

    testsupport::TestDatabase db;
    data::DataControl control;
};

} // namespace datatest
