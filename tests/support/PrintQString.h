#pragma once

#include <QString>
#include <ostream>

// Failure messages show texts as text (found by argument-dependent lookup, also inside lists).
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
