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

// Fails with a DataError of that description.
[[noreturn]] inline void refuse(const QString& description)
{
    throw DataError(description.toStdString());
}

} // namespace data
