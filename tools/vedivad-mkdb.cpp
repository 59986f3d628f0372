// vedivad-mkdb PATH: makes an empty Vedivad database at PATH, never over an existing file or
// beside a journal left by an earlier one.
#include "data/DataError.h"
#include "data/Schema.h"

#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vedivad-mkdb PATH\nMakes an empty Vedivad database at PATH, readable and writable by its owner only.\n"
                     "An existing file, or a journal beside PATH (PATH-wal, PATH-shm, PATH-journal), is never touched.\n");
        return 2;
    }
    try {
        data::CreateDatabase(QFile::decodeName(argv[1]));
    } catch (const data::DataError& error) {
        std::fprintf(stderr, "vedivad-mkdb: %s\n", error.what());
        return 1;
    }
    return 0;
}
