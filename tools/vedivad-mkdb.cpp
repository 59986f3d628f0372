// vedivad-mkdb PATH: makes an empty Vedivad database at PATH, never over an existing file or
// beside a journal left by an earlier one.
// vedivad-mkdb --from OLD NEW: makes it with the categories and notes of the Access file OLD.
// NEW may name OLD itself: OLD is then kept, unchanged, as OLD.access.
#include "data/DataError.h"
#include "data/Schema.h"
#include "tools/AccessFile.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

namespace {

void convert(const QString& from, const QString& to)
{
    const AccessTables tables = ReadAccessFile(from);
    const bool inPlace = QFileInfo(from).absoluteFilePath() == QFileInfo(to).absoluteFilePath();
    data::CreateDatabaseWith(to, tables.categories, tables.notes, inPlace ? to + QStringLiteral(".access") : QString());
    std::printf("%lld categories and %lld notes came over.\n", static_cast<long long>(tables.categories.rows.size()),
                static_cast<long long>(tables.notes.rows.size()));
}

} // namespace

int main(int argc, char** argv)
{
    const bool from = argc == 4 && std::strcmp(argv[1], "--from") == 0;
    if (argc != 2 && !from) {
        std::fprintf(
            stderr,
            "usage: vedivad-mkdb PATH\n       vedivad-mkdb --from ACCESS.mdb PATH\n"
            "Makes an empty Vedivad database at PATH, readable and writable by its owner only; with --from, one that "
            "holds\n"
            "the categories and notes of an Access (Jet 3 or Jet 4) Vedivad.mdb. When PATH names the Access file "
            "itself,\n"
            "that file is kept, unchanged, as PATH.access.\n"
            "An existing file, or a journal beside PATH (PATH-wal, PATH-shm, PATH-journal), is never touched.\n");
        return 2;
    }
    try {
        if (from)
            convert(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
        else
            data::CreateDatabase(QFile::decodeName(argv[1]));
    } catch (const data::DataError& error) {
        std::fprintf(stderr, "vedivad-mkdb: %s\n", error.what());
        return 1;
    }
    return 0;
}
