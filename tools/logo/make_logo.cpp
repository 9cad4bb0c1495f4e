// Paints the event's mark from its recipe into a 512 x 512 RGBA PNG.
// usage: make_logo RECIPE OUTPUT.png
//
// Each recipe cell becomes a 32 x 32 block: lit cells take the rainbow colour of their row,
// a thin dark blue rim runs around them, the rest stays transparent.
// Flat colours keep the PNG small; nothing is random, so every run writes the same image.
#include <SFML/Graphics/Image.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr unsigned gridSize   = 16;   // cells per side of the recipe
constexpr unsigned cellPixels = 32;   // pixels per cell side: 16 x 32 = 512
constexpr int      outlinePixels = 8; // width of the dark blue rim around the lit cells
constexpr float    hueSpan    = 300;  // degrees from the top row (red) to the bottom row (violet)
const sf::Color    outlineColor(0, 8, 47);  // the show's dark blue

// Full-saturation rainbow colour for a hue in degrees, 0 to 360.
sf::Color rainbow(float hue)
{
    const float sector = hue / 60.0f;
    const float fraction = sector - std::floor(sector);
    const auto rise = static_cast<sf::Uint8>(255.0f * fraction);
    const auto fall = static_cast<sf::Uint8>(255.0f * (1.0f - fraction));
    switch (static_cast<int>(sector) % 6) {
    case 0: return sf::Color(255, rise, 0);
    case 1: return sf::Color(fall, 255, 0);
    case 2: return sf::Color(0, 255, rise);
    case 3: return sf::Color(0, fall, 255);
    case 4: return sf::Color(rise, 0, 255);
    default: return sf::Color(255, 0, fall);
    }
}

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

bool isLit(const std::vector<std::string>& grid, int row, int column)
{
    const int size = static_cast<int>(gridSize);
    return row >= 0 && row < size && column >= 0 && column < size && grid[row][column] == '#';
}

sf::Color pixelColor(const std::vector<std::string>& grid, int x, int y)
{
    const int cell = static_cast<int>(cellPixels);
    if (isLit(grid, y / cell, x / cell))
        return rainbow(hueSpan * static_cast<float>(y / cell) / (gridSize - 1));
    for (int dy = -outlinePixels; dy <= outlinePixels; dy += outlinePixels)
        for (int dx = -outlinePixels; dx <= outlinePixels; dx += outlinePixels) {
            const int nearX = x + dx, nearY = y + dy;
            if (nearX >= 0 && nearY >= 0 && isLit(grid, nearY / cell, nearX / cell))
                return outlineColor;
        }
    return sf::Color::Transparent;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_logo RECIPE OUTPUT.png\n";
        return 2;
    }
    const std::string outputPath = argv[2];
    std::vector<std::string> grid;
    if (!readRecipe(argv[1], grid))
        return 1;

    sf::Image image;
    image.create(gridSize * cellPixels, gridSize * cellPixels, sf::Color::Transparent);
    for (unsigned y = 0; y < image.getSize().y; ++y)
        for (unsigned x = 0; x < image.getSize().x; ++x)
            image.setPixel(x, y, pixelColor(grid, static_cast<int>(x), static_cast<int>(y)));

    // Saved under a temporary name first so a failed write leaves no partial logo behind.
    const std::string partialPath = outputPath + ".partial.png";
    if (!image.saveToFile(partialPath) || std::rename(partialPath.c_str(), outputPath.c_str()) != 0) {
        std::remove(partialPath.c_str());
        std::cerr << outputPath << ": cannot write the logo\n";
        return 1;
    }
    std::cout << "make_logo: wrote " << outputPath << " (512 x 512 RGBA)\n";
    return 0;
}
