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
    blackRow.assign(std::size_t(width) * bytesPerPixel, 0);
    for (std::size_t x = 0; x < width; ++x)
        blackRow[x * bytesPerPixel + 3] = opaque;
    buffers.resize(1);
    buffers[0].picture.width = width;
    buffers[0].picture.height = height;
    layOut(buffers[0]);
}

void FrameReader::keepUnchanged(unsigned count)
{
    const FramePicture size = buffers[0].picture;
    buffers.clear();
    buffers.resize(count);
    for (Buffer& buffer : buffers) {
        buffer.picture.width = size.width;
        buffer.picture.height = size.height;
        layOut(buffer);
    }
    next = 0;
}

void FrameReader::layOut(Buffer& buffer) const
{
    const unsigned width = buffer.picture.width;
    const unsigned height = buffer.picture.height;
    const std::size_t rowBytes = std::size_t(width) * bytesPerPixel;
    buffer.readBack.resize(std::size_t(window[0]) * window[1] * bytesPerPixel);
    std::vector<const std::uint8_t*>& rows = buffer.picture.rows;
    rows.resize(height);
    if (scale == Scale::smooth) {
        for (unsigned row = 0; row < height; ++row)
            rows[row] = &buffer.readBack[std::size_t(height - 1 - row) * rowBytes];
        return;
    }
    buffer.enlarged.resize(rowBytes * canvasHeight);
    for (unsigned row = 0; row < canvasHeight; ++row)  // the bars left and right stay black
        std::memcpy(&buffer.enlarged[row * rowBytes], blackRow.data(), rowBytes);
    std::fill(rows.begin(), rows.end(), blackRow.data());
    for (unsigned row = 0; row < canvasHeight * placement.factor; ++row)
        rows[placement.top + row] = &buffer.enlarged[(row / placement.factor) * rowBytes];
}

void FrameReader::finishDrawing()
{
    glFinish();
}

const FramePicture& FrameReader::read()
{
    Buffer& buffer = buffers[next];
    next = (next + 1) % buffers.size();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);  // rows of any width, packed
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, static_cast<GLsizei>(window[0]), static_cast<GLsizei>(window[1]), GL_BGRA, GL_UNSIGNED_BYTE,
                 buffer.readBack.data());
    if (scale == Scale::exact)
        enlarge(buffer);
    return buffer.picture;
}

void FrameReader::enlarge(Buffer& buffer) const
{
    const std::size_t rowBytes = std::size_t(buffer.picture.width) * bytesPerPixel;
    const unsigned factor = placement.factor;
    for (unsigned row = 0; row < canvasHeight; ++row) {
        const auto* source =
            reinterpret_cast<const std::uint32_t*>(&buffer.readBack[(canvasHeight - 1 - row) * canvasWidth * bytesPerPixel]);
        auto* target = reinterpret_cast<std::uint32_t*>(&buffer.enlarged[row * rowBytes]) + placement.left;
        for (unsigned x = 0; x < canvasWidth; ++x, target += factor)
            std::fill_n(target, factor, source[x]);
    }
}
