#pragma once

#include <cctype>
#include <string>

// A non-empty text of decimal digits and nothing else: the command line's counts and times and
// the fields of a date are read only from such text.
inline bool allDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}
