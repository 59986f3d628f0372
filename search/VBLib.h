#pragma once

#include <QString>
#include <cstdint>

// General text procedures: a text cut into words at a one-character delimiter.
namespace VBLib {

// The number of words in Text with leading and trailing spaces removed: the number of
// delimiters plus one, so a run of k delimiters inside the text counts k - 1 empty words.
// 0 for an empty text or spaces only.
int16_t CountTokens(const QString& Delimiter, const QString& Text);

// Word number Number (1-based) of the same cut, empty words included; the empty text when
// there is no such word.
QString GetToken(const QString& Delimiter, const QString& Text, int16_t Number);

} // namespace VBLib
