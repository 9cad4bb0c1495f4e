#pragma once

#include <string>

// Raises the process's limits on open files and on address space to what the show needs, as far
// as their hard limits allow. With too few descriptors the X and GLX libraries fail without
// saying why; with too little address space the software OpenGL renderer crashes or the window
// library aborts on an allocation. Returns the line for a limit that stays too low, without the
// program's name; empty when both suffice.
std::string raiseResourceLimits();
