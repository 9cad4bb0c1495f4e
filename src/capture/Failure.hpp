#pragma once

#include <string>

// The one way a capture reports a failure: "quorel-capture: MESSAGE" on standard error, on a line
// of its own after a progress line; returns the exit status 1.
int fail(const std::string& message);
// A line the user should read that stops nothing: "quorel-capture: MESSAGE" on standard error.
void note(const std::string& message);
// The report of a stop signal: "quorel-capture: stopped; nothing written"; returns 128 + its
// number.
int stopped();
