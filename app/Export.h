#pragma once

#include <QString>

// Every note out of the database, readable without Vedivad.
namespace modVedivad {

// Writes every note of the database beside the program into `folder` (made if need be): a
// text file per note (its title on the first line, then a blank line and its body) in a
// folder per category, and "Vedivad.json" with every category and note and all their fields.
// A note's file name ends in its UniqueID, so exporting into the same folder again writes
// each note's file over its own and never over another note's. Throws DataError.
void ExportNotes(const QString& folder);

// The longest name of a file or folder, in bytes of UTF-8, that file systems take.
constexpr qsizetype MaxNameBytes = 255;

// A name made from `name` for a file or folder on any file system, ending in `suffix`: no
// / \ : * ? " < > | or control characters (each becomes "_"), no leading dot or surrounding
// spaces, no trailing dot, not a device name (CON, NUL, COM1, ...), cut to MaxNameBytes bytes
// on a character's boundary; "_" when nothing is left.
QString SafeFileName(const QString& name, const QString& suffix = QString());

// `Vedivad --export DIR`: ExportNotes(DIR), without the running program. Returns the exit
// status: 0 when every note was written; else 1, with the reason on standard error.
int ExportCommand(const QString& folder);

} // namespace modVedivad
