// Draws every character of a font file at every character size the show uses into PNG
// files, so the glyphs can be judged by eye. The show's own screens, with this font, are
// `make pictures` (quorel-capture --stills).
// Usage: quorel-font-preview FONT.ttf OUTPUT_FOLDER
//   needs an X display (xvfb-run)
#include "ShowConstants.hpp"

#include <SFML/Graphics.hpp>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void drawLine(sf::RenderTarget& target, const sf::Font& font, const sf::String& string,
              unsigned size, float x, float y)
{
    sf::Text text(string, font, size);
    text.setPosition(x, y);
    target.draw(text);
}

bool save(sf::RenderTexture& canvas, const std::string& path)
{
    canvas.display();
    if (!canvas.getTexture().copyToImage().saveToFile(path)) {
        std::fprintf(stderr, "quorel-font-preview: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("wrote %s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* const usage = "usage: quorel-font-preview FONT.ttf OUTPUT_FOLDER\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("%s", usage);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    sf::Font font;
    if (!font.loadFromFile(argv[1])) {
        std::fprintf(stderr, "quorel-font-preview: cannot read the font %s\n", argv[1]);
        return 1;
    }
    const std::string folder = argv[2];
    sf::RenderTexture canvas;
    if (!canvas.create(canvasWidth, canvasHeight)) {
        std::fprintf(stderr, "quorel-font-preview: cannot make an off-screen canvas\n");
        return 1;
    }
    bool saved = true;

    // Every covered character at every size of the show.
    sf::String all;
    for (sf::Uint32 c = 0x20; c < 0x7f; ++c)
        all += c;
    all += '\n';
    for (sf::Uint32 c = 0xa0; c < 0x100; ++c)
        all += c;
    all += sf::Uint32(0x2122);
    const std::size_t perLine = 28;  // 28 cells of size 40 fit the canvas
    sf::String wrapped;
    std::size_t column = 0;
    for (std::size_t i = 0; i < all.getSize(); ++i) {
        if (all[i] == '\n' || column == perLine) {
            wrapped += '\n';
            column = 0;
            if (all[i] == '\n')
                continue;
        }
        wrapped += all[i];
        ++column;
    }
    canvas.clear(sf::Color::Black);
    const unsigned sizes[] = {14, 18, 20};
    float y = 4;
    for (unsigned size : sizes) {
        drawLine(canvas, font, wrapped, size, 4, y);
        y += font.getLineSpacing(size) * 8 + 4;
    }
    saved &= save(canvas, folder + "/charset-small.png");
    canvas.clear(sf::Color::Black);
    drawLine(canvas, font, wrapped, 30, 4, 4);
    saved &= save(canvas, folder + "/charset-30.png");
    canvas.clear(sf::Color::Black);
    drawLine(canvas, font, wrapped, 40, 4, 4);
    saved &= save(canvas, folder + "/charset-40.png");
    return saved ? 0 : 1;
}
