#pragma once

#include <QString>
#include <stdexcept>
#include <string>

namespace data {

// Every failure of the data engine: the message is the description a person reads.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database file's path no longer names the file that was opened (another file was put in
// its place, or it was moved away): nothing more is written into either.
class FileReplaced : public DataError {
public:
    using DataError::DataError;
};

// Fails with a DataError of that description.
[[noreturn]] inline void refuse(const QString& description)
{
    throw DataError(description.toStdString());
}

} // namespace data
