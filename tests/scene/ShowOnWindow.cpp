#include "ShowOnWindow.hpp"

#include "ShowSetUp.hpp"

#include <SFML/Graphics/Texture.hpp>

#include <algorithm>
#include <cmath>

ShowOnWindow::ShowOnWindow(unsigned width, unsigned height, bool paced)
    : window(sf::VideoMode(width, height), "scene test", sf::Style::Default), show(&window)
{
    window.setVisible(false);
    setUpShow(show, false);
    if (!paced)
        window.setFramerateLimit(0);
    show.view =
        Stage::getLetterboxView(show.view, static_cast<int>(width), static_cast<int>(height));
    show.window->setView(show.view);
}

void ShowOnWindow::seekSample(SoundClock& clock, sf::Sound& sound, std::uint64_t sample)
{
    constexpr double microsecondsPerSecond = 1e6;
    constexpr std::int64_t intoTheSample = 2;  // microseconds: survives the float round trips
    // A clock whose track has not started reports zero, so the track is played through it before
    // being paused.
    clock.play(sound);
    sound.pause();
    // A sample frame lasts about 22.7 microseconds, so rounding up and adding 2 stays inside it:
    // sample 1 starts at 22.7 and is set to 25, while sample 2 starts at 45.4.
    const auto start = static_cast<std::int64_t>(
        std::ceil(static_cast<double>(sample) * microsecondsPerSecond / sampleRate));
    sound.setPlayingOffset(sf::microseconds(start + intoTheSample));
}

sf::Image ShowOnWindow::drawFrame()
{
    show.present();  // the previous frame's end: clear and view for this one
    show.runScene();
    return grabFrame();
}

sf::Image ShowOnWindow::grabFrame()
{
    sf::Texture texture;
    texture.create(window.getSize().x, window.getSize().y);
    texture.update(window);
    return texture.copyToImage();
}

namespace {

template <typename Visit>
void forEachPixel(const sf::Image& frame, sf::IntRect area, Visit visit)
{
    // The area is clipped to the image because getPixel does not check its coordinates. On a frame
    // 800 wide, left 790 and width 20 visit columns 790 to 799; an area wholly outside visits
    // nothing.
    const int right = std::min<int>(area.left + area.width, static_cast<int>(frame.getSize().x));
    const int bottom = std::min<int>(area.top + area.height, static_cast<int>(frame.getSize().y));
    for (int y = std::max(area.top, 0); y < bottom; ++y)
        for (int x = std::max(area.left, 0); x < right; ++x)
            visit(frame.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y)));
}

}  // namespace

int inkIn(const sf::Image& frame, sf::IntRect area, sf::Color background)
{
    int ink = 0;
    forEachPixel(frame, area, [&](sf::Color pixel) { ink += pixel != background; });
    return ink;
}

bool hasColour(const sf::Image& frame, sf::IntRect area, sf::Color colour)
{
    bool found = false;
    forEachPixel(frame, area, [&](sf::Color pixel) { found = found || pixel == colour; });
    return found;
}

int brightestIn(const sf::Image& frame, sf::IntRect area)
{
    int brightest = 0;
    forEachPixel(frame, area, [&](sf::Color pixel) {
        brightest = std::max({brightest, int(pixel.r), int(pixel.g), int(pixel.b)});
    });
    return brightest;
}

std::string saveFailedFrame(const sf::Image& frame, const std::string& name)
{
    const std::string path = std::string(QUOREL_FAILED_FRAMES_DIR) + "/" + name + ".png";
    frame.saveToFile(path);
    return path;
}
