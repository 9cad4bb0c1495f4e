#pragma once

class Invitation;

namespace sf {
class Font;
}

// Loads the embedded font into font; a font that fails to parse changes nothing else.
void loadFont(sf::Font& font);
// Decodes the embedded intro track and binds it, then loads the show's font; a failed decode
// stops the show before its first frame and leaves the font empty.
void loadIntro(Invitation& show);
