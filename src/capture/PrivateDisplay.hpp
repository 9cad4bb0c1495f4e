#pragma once

#include "ChildProcess.hpp"

#include <string>

// A private Xvfb for a capture without a display (or with --headless), in a session of its own
// like every helper, so that Ctrl-C on the terminal cannot end it under the capture. It picks a
// free display number itself (-displayfd, which also tells when it accepts connections), takes no
// TCP connections, and lets in only clients with a fresh cookie of its own, kept in a scratch
// authority file. DISPLAY and XAUTHORITY then name it for the capture's own connections.
bool startPrivateDisplay(ChildProcess& server, std::string& error);

// From here on a lost X connection or an X error ends the capture at once with one line, its
// scratch files removed and its helpers ended; a lost connection after a stop signal (an X server
// in the terminal's process group, as xvfb-run's, ended by the same Ctrl-C) counts as the stop.
void endOnXFailures();
