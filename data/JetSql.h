#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace data {

// A SELECT of the Jet dialect turned into SQLite's: literals become bound parameters,
// dates the stored date text, LIKE our jet_like function.
struct JetSelect {
    QString table;
    QByteArray where; // SQLite condition, empty when the statement has none
    QVector<QVariant> parameters; // for the ? of `where`, in order
    QStringList fields; // fields the condition names, to be checked against the table
};

// Accepts the shapes the program issues: SELECT * FROM table, optionally WHERE conditions of
// `field op number`, `field op #date#` and `field LIKE "pattern"`, joined by AND and OR and
// grouped by parentheses. Anything else throws DataError with a description.
JetSelect TranslateSelect(const QString& sql);

// An identifier quoted for SQLite.
QByteArray QuoteIdentifier(const QString& name);

} // namespace data
