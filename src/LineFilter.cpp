#include "LineFilter.hpp"

#include <utility>

LineFilter::LineFilter(std::streambuf* out, Test leftOut) : out(out), leftOut(std::move(leftOut)) {}

LineFilter::~LineFilter()
{
    if (!line.empty() && !leftOut(line))
        out->sputn(line.data(), static_cast<std::streamsize>(line.size()));
}

// No put area: every character comes here, and a line is judged once its newline has come.
int LineFilter::overflow(int c)
{
    if (c == traits_type::eof())
        return traits_type::not_eof(c);
    line += static_cast<char>(c);
    if (c == '\n') {
        if (!leftOut(line))
            out->sputn(line.data(), static_cast<std::streamsize>(line.size()));
        line.clear();
    }
    return c;
}

int LineFilter::sync()
{
    return out->pubsync();
}
