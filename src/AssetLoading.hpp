#pragma once

class Invitation;

namespace sf {
class Font;
}

// Loads the embedded font into font; a font that fails to parse changes nothing else.
void loadFont(sf::Font& font);
// Decodes the embedded intro track and binds it; false, with the show stopped before its first
// frame, when it does not decode.
bool loadIntro(Invitation& show);
