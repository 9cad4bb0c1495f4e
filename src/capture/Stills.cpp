/*
 * Saves a frame as a picture by way of a partial file that is renamed once written, and removes
 * that file if either step fails.
 */
#include "Stills.hpp"

#include <SFML/Graphics/Image.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>

// Swaps the last four characters, whatever they are, for the new ending: "a/001.png" becomes
// "a/001.partial.png".
std::string partialStillName(const std::string& file)
{
    // The image library picks the format by the last extension: keep .png at the end.
    const std::string stem = file.size() > 4 ? file.substr(0, file.size() - 4) : file;
    return stem + ".partial.png";
}

bool saveStill(const std::uint8_t* bottomUpRgba, unsigned width, unsigned height, const std::string& file,
               std::string& error)
{
    sf::Image image;
    image.create(width, height, bottomUpRgba);
    image.flipVertically();
    const std::string partial = partialStillName(file);
    if (!image.saveToFile(partial)) {
        std::remove(partial.c_str());
        error = "cannot write " + file;
        return false;
    }
    if (std::rename(partial.c_str(), file.c_str()) != 0) {
        // The message is built before the remove, which could change errno.
        error = "cannot rename " + partial + " to " + file + ": " + std::strerror(errno);
        std::remove(partial.c_str());
        return false;
    }
    return true;
}
