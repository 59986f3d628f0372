#pragma once

#include <QByteArray>
#include <QString>

namespace data {

// Writes path whole or not at all: the bytes go to a new file (mode 0600) in the same folder,
// reach the disk, and then take path's place in one rename. Throws DataError naming the file
// and what failed; path is then left exactly as it was. A symbolic link at path is refused.
void WriteWholeFile(const QString& path, const QByteArray& bytes);

// Makes path a file (mode 0600, created if absent) of exactly `bytes` bytes whose blocks are
// allocated on the disk, so that removing it frees that much room when the disk is full. A
// file that already has that size is left as it is. Throws DataError naming the file; a
// symbolic link at path is refused.
void ReserveDiskSpace(const QString& path, qint64 bytes);

// Renames from to `to` unless a file of that name exists, in one step: false, with errno set
// (EEXIST when the name is taken), when it was not renamed.
bool RenameWithoutReplacing(const QString& from, const QString& to);

} // namespace data
