#pragma once

#include <QString>

namespace data {

// The tables of a Vedivad database; a file without them is not one.
inline constexpr const char* Tables[] = {"tblCat", "tblVedivad"};

// Creates an empty Vedivad database (tblCat, tblVedivad, the index on CatID) at path,
// readable and writable by its owner only. Throws DataError if anything is already there,
// path or a journal of it (path-wal, path-shm, path-journal): nothing is touched then.
void CreateDatabase(const QString& path);

} // namespace data
