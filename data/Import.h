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
void CreateDatabaseWith(const QString& path, const ImportedTable& categories, const ImportedTable& notes,
                        const QString& keepReplaced = QString());

// True when the file at path begins as an Access (Jet) database does.
bool IsAccessFile(const QString& path);

// Converts the Access file at path into a Vedivad database of that name, keeping the Access
// file as path.access, with the converter (vedivad-mkdb) in a process of its own, so that its
// reader of Access files is loaded only then. Returns what came over, as the converter says
// it ("3 categories and 12 notes came over."); throws DataError with the converter's reason.
QString ConvertAccessFile(const QString& converter, const QString& path);

} // namespace data
