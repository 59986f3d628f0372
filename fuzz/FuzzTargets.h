#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

// The entry functions of the fuzz targets: libFuzzer calls them with its inputs (fuzz/run.sh),
// and the ordinary tests call them with every file of fuzz/corpus/<target>/. Input that the
// code refuses is fine; a crash, undefined behaviour or a broken property is not, and a broken
// property throws PropertyBroken.
namespace fuzz {

struct PropertyBroken : std::logic_error {
    using std::logic_error::logic_error;
};

// A statement of the Jet dialect: what translates also runs on a database of ours.
int JetSql(const uint8_t* data, size_t size);
// A LIKE pattern, a zero byte, a text: matching never fails, and a text matches itself.
int JetLike(const uint8_t* data, size_t size);
// A date between #...#, and the stored form of a date: what is read is written back the same.
int JetDate(const uint8_t* data, size_t size);
// The Search dialog's inputs: the statement always translates and runs, and finds a note
// made of the very words searched for.
int SearchStatement(const uint8_t* data, size_t size);

} // namespace fuzz
