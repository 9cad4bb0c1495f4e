#pragma once

class Invitation;
class Prompt;

// How the entry point readies each show object between its construction and its first frame, in
// one place, so that the tests, the benchmarks and the capture draw the show the viewer sees.

// The prompt: its title, its window (opened windowed, or kept when keepWindow), the main track
// decoded (or scene stopped), its font.
void setUpPrompt(Prompt& prompt, bool keepWindow);

// The show after the viewer's answer: yes opens the fullscreen window, no keeps the prompt's
// window; then the main track and the intro decoded and the font loaded. A track that does not
// decode stops scene before the first frame; the font is left unloaded only when the intro is
// that track (a main track that fails still leaves it loaded).
void setUpShow(Invitation& show, bool fullscreen);
