#pragma once

#include <cstdint>

// One asset file compiled into the executable, byte for byte as it lies in assets/.
struct EmbeddedBlob {
    const unsigned char*
        bytes;           // static storage: valid for the whole run (the font reads it lazily)
    std::uint32_t size;  // number of bytes
};

extern const EmbeddedBlob fontAsset;   // assets/font.ttf
extern const EmbeddedBlob introAsset;  // assets/intro.flac
extern const EmbeddedBlob musicAsset;  // assets/music.flac
extern const EmbeddedBlob logoAsset;   // assets/logo.png
