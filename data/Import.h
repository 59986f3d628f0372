#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

namespace data {

// Rows brought over from another database: one value per field, in the order of `fields`; a
// null QVariant is NULL, a QDateTime a date.
struct ImportedTable {
    QStringList fields;
    QVector<QVector<QVariant>> rows;
};

// Makes a new Vedivad database at path (as CreateDatabase does) holding these rows of tblCat
// and tblVedivad with their own UniqueIDs: written into a temporary file beside path and
// renamed to path at the end, so that path is there complete or not at all. With
// keepReplaced, path may name a file already (the database converted); it is kept, unchanged,
// as keepReplaced, which must not be there. Throws DataError; nothing is left then.
void CreateDatabaseWith(const QString& path, const ImportedTable& categories, const ImportedTable& notes, const QString& keepReplaced = QString());

} // namespace data
