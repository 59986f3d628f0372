#pragma once

#include "tests/data/DataTest.h"
#include "tests/support/ConnectionString.h"

#include "data/DataError.h"

#include <QFile>
#include <QString>
#include <QVariant>
#include <functional>
#include <sqlite3.h>

namespace robustness {

inline QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using testsupport::connectionStringFor;

// The first value of a query, on a connection of its own that is closed again at once, so
// that the test holds no lock on the file between its looks.
inline QVariant scalarOf(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    QVariant value;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_type(statement, 0) == SQLITE_INTEGER
            ? QVariant(sqlite3_column_int64(statement, 0))
            : QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

using datatest::errorOf;

} // namespace robustness
