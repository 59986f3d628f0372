#pragma once

#include "data/Import.h"

#include <QString>

// Vedivad's two tables as an Access (Jet 3 or Jet 4) file holds them.
struct AccessTables {
    data::ImportedTable categories; // tblCat
    data::ImportedTable notes; // tblVedivad
};

// Reads tblCat and tblVedivad of the Access file at path, every row not deleted, every field.
// Throws DataError, saying why, for a file that is encrypted, protected by a password,
// damaged, of another version, or without the two tables or their fields.
AccessTables ReadAccessFile(const QString& path);
