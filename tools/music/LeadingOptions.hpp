#pragma once

namespace music {

// The options every music tool reads before its own arguments.
struct LeadingOptions {
    bool verbose = false;  // --verbose, first: one line on what was written; else only failures
    bool help = false;     // --help or -h, the only argument after it: the usage, then exit 0
};

// Reads the leading options and takes --verbose off the front of the arguments, so that argv[1]
// is the tool's first argument of its own and argc counts from there as before.
LeadingOptions takeLeadingOptions(int& argc, char**& argv);

}  // namespace music
