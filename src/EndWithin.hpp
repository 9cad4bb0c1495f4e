#pragma once

// Once the show's window is closed nothing of the show remains to save, but the audio library
// may still wait on a sound server that never answers (one stopped, or hung) while it lets its
// device go. This ends the process with `exitStatus` if it has not ended by itself within the
// given time, so that it never lingers without a window.
void endWithin(double seconds, int exitStatus);
