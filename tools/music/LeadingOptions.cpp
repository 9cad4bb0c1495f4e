#include "LeadingOptions.hpp"

#include <string>

namespace music {

LeadingOptions takeLeadingOptions(int& argc, char**& argv)
{
    LeadingOptions options;
    options.verbose = argc > 1 && std::string(argv[1]) == "--verbose";
    if (options.verbose) {
        --argc;
        ++argv;
    }
    options.help = argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h");
    return options;
}

}  // namespace music
