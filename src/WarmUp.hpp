#pragma once

class Invitation;

// Draws every kind of thing the show draws once, into the back buffer, before the first visible
// frame: software OpenGL compiles a drawing path's shader on its first use, and the font renders
// each glyph of each size on first use, both long enough to stall that frame. The buffer is
// cleared to black afterwards, as window creation left it.
void warmUp(Invitation& show);
