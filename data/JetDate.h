#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace data {

// The platform's fixed conversion of a date to text, month/day/year: "3/1/2008", and
// "3/1/2008 5:30:00 PM" when the time of day is not midnight. Statements carry dates in this
// form between #...#.
QString DateText(const QDateTime& value);

// Reads a date as Jet reads one between #...#: m/d/yyyy or yyyy-mm-dd, optionally followed
// by a time h:mm or h:mm:ss in 24-hour form or with AM/PM. Empty when the text is no date or
// names an impossible one (2/30/2008).
std::optional<QDateTime> ParseDateText(QStringView text);

// The form dates are stored in: "YYYY-MM-DD HH:MM:SS", whole seconds, local time.
QString StoredDateText(const QDateTime& value);
std::optional<QDateTime> ParseStoredDate(const char* text, qsizetype size);

} // namespace data
