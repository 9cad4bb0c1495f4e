#include "AssetLoading.hpp"

#include "EmbeddedBlob.hpp"
#include "Invitation.hpp"
#include "SoundDevice.hpp"
#include "Stage.hpp"

#include <SFML/Graphics/Font.hpp>

#include <cstddef>

// Decoding a track makes the audio library try to open a device again if it has none.
void Stage::loadMusic()
{
    const QuietWithoutDevice quiet;
    if (musicBuffer.loadFromMemory(musicAsset.bytes, static_cast<std::size_t>(musicAsset.size)))
        music.setBuffer(musicBuffer);
    else
        scene = stateStopped;
}

void loadFont(sf::Font& font)
{
    // The font reads glyphs from these bytes whenever it first renders one: static storage.
    font.loadFromMemory(fontAsset.bytes, static_cast<std::size_t>(fontAsset.size));
}

bool loadIntro(Invitation& show)
{
    const QuietWithoutDevice quiet;
    if (!show.introBuffer.loadFromMemory(introAsset.bytes,
                                         static_cast<std::size_t>(introAsset.size))) {
        show.scene = stateStopped;
        return false;
    }
    show.intro.setBuffer(show.introBuffer);
    return true;
}
