#pragma once

// Gives /dev/null to any of descriptors 0 to 2 that the program was started without, so that the
// X connection and the sound device never land there and reach the opener's shell as its input or
// output.
void openClosedStandardStreams();
