// Paints the event's mark from its recipe into a square RGBA PNG, 512 x 512 unless asked otherwise.
// usage: make_logo [--verbose] [--size PIXELS] RECIPE OUTPUT.png
//
// Each recipe cell becomes a block of whole pixels: lit cells take the rainbow colour of their
// row, a thin dark blue rim runs around them, the rest stays transparent. The desktop icons are
// painted this way at every size instead of being scaled down from the big logo, so they stay
// crisp: where the size is a multiple of 16 every cell is the same square, otherwise (24) cells
// are one or two pixels wide, still without any blended pixel.
// Flat colours keep the PNG small; nothing is random, so every run writes the same image.
#include "ShowConstants.hpp"
#include "scenes/HsvColor.hpp"

#include <SFML/Graphics/Image.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr unsigned gridSize = 16;     // cells per side of the recipe
constexpr unsigned logoPixels = 512;  // the window icon's size, and the default
constexpr unsigned largestPixels = 1024;
// The rim is a quarter of a cell (8 pixels at 512), and at least one pixel so that the mark
// keeps its edge on a light panel at the small sizes.
constexpr unsigned rimCellFraction = 4;
// Degrees from the top row (red) to the bottom row (violet): 20 degrees a row, whole degrees.
constexpr int hueSpan = 300;
const sf::Color outlineColor = greetingsBlue;  // the show's dark blue

bool fail(const std::string& where, const std::string& problem)
{
    std::cerr << where << ": " << problem << "\n";
    return false;
}

// Reads the grid, rejecting rows of the wrong width, unknown characters and a wrong row count.
bool readRecipe(const std::string& path, std::vector<std::string>& grid)
{
    std::ifstream recipe(path);
    if (!recipe)
        return fail(path, "cannot read the recipe");
    std::string line;
    for (unsigned lineNumber = 1; std::getline(recipe, line); ++lineNumber) {
        const std::string where = path + ":" + std::to_string(lineNumber);
        if (line.empty() || line.rfind("# ", 0) == 0 || line == "#")
            continue;
        if (line.size() != gridSize)
            return fail(where, "row has " + std::to_string(line.size()) + " cells, expected " +
                                   std::to_string(gridSize));
        if (line.find_first_not_of("#.") != std::string::npos)
            return fail(where, "unknown cell character; use '#' or '.'");
        if (grid.size() == gridSize)
            return fail(where, "more than " + std::to_string(gridSize) + " rows");
        grid.push_back(line);
    }
    if (grid.size() != gridSize)
        return fail(path, "has " + std::to_string(grid.size()) + " rows, expected " +
                              std::to_string(gridSize));
    return true;
}

// The recipe painted at one size: which cell a pixel falls in, and that pixel's colour.
class Painter {
public:
    Painter(const std::vector<std::string>& grid, unsigned pixels)
        : grid(grid), pixels(static_cast<int>(pixels)),
          rimPixels(std::max(1, static_cast<int>(pixels / gridSize / rimCellFraction)))
    {
    }

    sf::Color pixelColor(int x, int y) const
    {
        if (isLitAt(x, y))
            return hsvColor(hueSpan * cellOf(y) / static_cast<int>(gridSize - 1), 1.0f, 1.0f);
        for (int dy = -rimPixels; dy <= rimPixels; dy += rimPixels)
            for (int dx = -rimPixels; dx <= rimPixels; dx += rimPixels)
                if (isLitAt(x + dx, y + dy))
                    return outlineColor;
        return sf::Color::Transparent;
    }

private:
    // Pixel to cell by whole-number division, so every cell is a block of whole pixels.
    int cellOf(int pixel) const { return pixel * static_cast<int>(gridSize) / pixels; }

    bool isLitAt(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < pixels && y < pixels && grid[cellOf(y)][cellOf(x)] == '#';
    }

    const std::vector<std::string>& grid;
    const int pixels;
    const int rimPixels;
};

// Reads "--size N"; false with a message for anything that is not a size from 16 to 1024.
bool readSize(const std::string& text, unsigned& pixels)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < gridSize || value > largestPixels)
        return fail("--size " + text, "expected a whole number of pixels from " +
                                          std::to_string(gridSize) + " to " +
                                          std::to_string(largestPixels));
    pixels = static_cast<unsigned>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string usage = "usage: make_logo [--verbose] [--size PIXELS] RECIPE OUTPUT.png\n";
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // --verbose, first: one line on what was written; without it only a failure prints.
    const bool verbose = !arguments.empty() && arguments[0] == "--verbose";
    if (verbose)
        arguments.erase(arguments.begin());
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::cout << usage << "Paints the recipe's 16 x 16 cells into a square RGBA PNG "
                  << "(default " << logoPixels << " pixels).\n";
        return 0;
    }
    unsigned pixels = logoPixels;
    if (arguments.size() == 4 && arguments[0] == "--size") {
        if (!readSize(arguments[1], pixels))
            return 2;
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    if (arguments.size() != 2) {
        std::cerr << usage;
        return 2;
    }
    const std::string outputPath = arguments[1];
    std::vector<std::string> grid;
    if (!readRecipe(arguments[0], grid))
        return 1;

    const Painter painter(grid, pixels);
    sf::Image image;
    image.create(pixels, pixels, sf::Color::Transparent);
    for (unsigned y = 0; y < pixels; ++y)
        for (unsigned x = 0; x < pixels; ++x)
            image.setPixel(x, y, painter.pixelColor(static_cast<int>(x), static_cast<int>(y)));

    // Saved under a temporary name first so a failed write leaves no partial logo behind.
    const std::string partialPath = outputPath + ".partial.png";
    if (!image.saveToFile(partialPath) ||
        std::rename(partialPath.c_str(), outputPath.c_str()) != 0) {
        std::remove(partialPath.c_str());
        std::cerr << outputPath << ": cannot write the logo\n";
        return 1;
    }
    if (verbose)
        std::cout << "make_logo: wrote " << outputPath << " (" << pixels << " x " << pixels
                  << " RGBA)\n";
    return 0;
}
