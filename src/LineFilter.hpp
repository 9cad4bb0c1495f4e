#pragma once

#include <functional>
#include <streambuf>
#include <string>

// A message stream that passes each whole line on to another, but those its test leaves out: the
// libraries' messages without the lines that only repeat what the program already says.
class LineFilter : public std::streambuf {
public:
    using Test = std::function<bool(const std::string& line)>;  // the line with its newline

    LineFilter(std::streambuf* out, Test leftOut);
    ~LineFilter() override;  // passes on a last line that has no newline, unless it is left out

protected:
    int overflow(int c) override;
    int sync() override;

private:
    std::streambuf* out;
    Test leftOut;
    std::string line;
};
