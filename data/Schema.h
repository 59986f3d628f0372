#pragma once

#include <QString>

namespace data {

// The tables of a Vedivad database; a file without them is not one.
inline constexpr const char* Tables[] = {"tblCat", "tblVedivad"};

// Creates an empty Vedivad database (tblCat, tblVedivad, the index on CatID) at path.
// Throws DataError if anything is already there: an existing file is never touched.
void CreateDatabase(const QString& path);

} // namespace data
