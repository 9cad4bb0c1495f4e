#include "FrameReader.hpp"

#include "ShowConstants.hpp"

#include <SFML/OpenGL.hpp>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t bytesPerPixel = 4;
constexpr std::uint8_t opaque = 255;

}  // namespace

FrameReader::FrameReader(Scale scale, unsigned width, unsigned height)
    : scale(scale), placement(exactPlacement(width, height))
{
    window[0] = scale == Scale::exact ? canvasWidth : width;
    window[1] = scale == Scale::exact ? canvasHeight : height;
    readBack.resize(std::size_t(window[0]) * window[1] * bytesPerPixel);
    picture.width = width;
    picture.height = height;
    picture.rows.resize(height);
    const std::size_t rowBytes = std::size_t(width) * bytesPerPixel;
    if (scale == Scale::smooth) {
        // OpenGL's first row is the bottom one: at height 600, picture row 0 points at row 599 of
        // readBack.
        for (unsigned row = 0; row < height; ++row)
            picture.rows[row] = &readBack[std::size_t(height - 1 - row) * rowBytes];
        return;
    }
    blackRow.assign(rowBytes, 0);
    for (std::size_t x = 0; x < width; ++x)
        blackRow[x * bytesPerPixel + 3] = opaque;
    enlarged.resize(rowBytes * canvasHeight);
    for (unsigned row = 0; row < canvasHeight; ++row)  // the bars left and right stay black
        std::memcpy(&enlarged[row * rowBytes], blackRow.data(), rowBytes);
    std::fill(picture.rows.begin(), picture.rows.end(), blackRow.data());
    // With factor 2, picture rows top and top + 1 both point at enlarged row 0, so repeating
    // downwards copies nothing.
    for (unsigned row = 0; row < canvasHeight * placement.factor; ++row)
        picture.rows[placement.top + row] = &enlarged[(row / placement.factor) * rowBytes];
}

void FrameReader::finishDrawing()
{
    glFinish();
}

const FramePicture& FrameReader::read()
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);  // rows of any width, packed
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, static_cast<GLsizei>(window[0]), static_cast<GLsizei>(window[1]), GL_BGRA,
                 GL_UNSIGNED_BYTE, readBack.data());
    if (scale == Scale::exact)
        enlarge();
    return picture;
}

void FrameReader::enlarge()
{
    const std::size_t rowBytes = std::size_t(picture.width) * bytesPerPixel;
    const unsigned factor = placement.factor;
    for (unsigned row = 0; row < canvasHeight; ++row) {
        const auto* source = reinterpret_cast<const std::uint32_t*>(
            &readBack[(canvasHeight - 1 - row) * canvasWidth * bytesPerPixel]);
        auto* target = reinterpret_cast<std::uint32_t*>(&enlarged[row * rowBytes]) + placement.left;
        for (unsigned x = 0; x < canvasWidth; ++x, target += factor)
            std::fill_n(target, factor, source[x]);
    }
}
