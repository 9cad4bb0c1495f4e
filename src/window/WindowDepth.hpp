#pragma once

// Bits per pixel of the windowed show: 32 wherever the desktop can give it (a depth of 24 or 32
// bits, or one not known), else the desktop's own depth: X refuses a 32-bit window on a 15- or
// 16-bit desktop.
unsigned windowBitsPerPixel(unsigned desktopDepth);
