#pragma once

#include "ShowConstants.hpp"

#include <string>

// The shell command that opens the event's web page with the desktop's URL opener (Linux).
std::string webPageCommand();

// Opens the web page in the desktop's browser and returns once the desktop has taken it: on
// Linux the command runs through the shell and this waits for it; on Windows the shell's
// "open" verb starts the browser with the address. False when the opener could not be run or
// reported failure.
bool openWebPage();
