// Draws every text of the show with a font file, at the sizes and places the show uses, into
// PNG files, so the font can be judged by eye without running the show.
// Usage: quorel-font-preview FONT.ttf OUTPUT_FOLDER   (needs an X display, e.g. under xvfb-run)
#include <SFML/Graphics.hpp>

#include <cstdio>
#include <string>

namespace {

constexpr unsigned canvasWidth  = 800;  // the show's canvas, one unit per pixel in a window
constexpr unsigned canvasHeight = 600;
constexpr float    letterPitch  = 20.0f;  // the scenes that type letters place them this far apart
const sf::Color    darkBlue(0, 8, 47);    // background of the last two screens

// An invented block of the greetings' shape: ten lines, entries two spaces apart.
const char* const greetingsSample =
    "Pixel Pete/Floppy Raiders  Moxa  Tangent/Bitmill  Zed\n"
    "Orla Vent/Snowcrash^Dune Rats  Kix/Lowres  Q-Bert Rose\n"
    "Marzipan/Copper Club  Nomi/Half Pixel  Grue/Raster Ghost\n"
    "Jolt/Vector Kittens  Hagen Dunst/Rot13  Sesame/The Inks\n"
    "Bruno  Fizzgig/Tape Loaders  Umla/Demo Dogs  Tarn\n"
    "Weebo/Ninth Wave  Oskar/Null Set  Vela/Cyanide\n"
    "Crumb/Sprite Union^Hex Hounds  Ravel/Ascii Bay\n"
    "Sunday Driver/Cycle Eaters  Minnow/Blitter Pals\n"
    "Ondine/Paper Robots  Kolya/Scanline Society\n"
    "Parsnip/Byte Bards  Ilse/Quarter Frames";

const wchar_t* const infoSample =
    L"Qu\u00f3rel - The No-Compo Pandemic Special\n"
    L"Opening event: 2021-08-14 at 15:00 CEST (UTC+2)\n"
    L"  (that's in 86400 seconds!)\n"
    L"\n"
    L"- \"no rules\" GRAPHICS COMPO\n"
    L"  (use any tool you want!)\n"
    L"- \"no rules\" REALTIME/ANIMATION COMPOS\n"
    L"  (make up your own compo\u2122!)\n"
    L"- BREAKBEATS IN THE MIX WITH QUENTAX\n"
    L"  (a real dj might consider playing your 125-140 bpm tracks!)\n"
    L"\n"
    L"   More information at https://example.org/quorel\n"
    L"   Press F to visit the website!";

const char* const helloSample =
    "Hello there! There was no invitation made for the online-only brint 2021";

void drawLine(sf::RenderTarget& target, const sf::Font& font, const sf::String& string,
              unsigned size, float x, float y, sf::Color colour = sf::Color::White)
{
    sf::Text text(string, font, size);
    text.setFillColor(colour);
    text.setPosition(x, y);
    target.draw(text);
}

// One character per cell of the fixed pitch, as the typing scenes draw.
void drawTyped(sf::RenderTarget& target, const sf::Font& font, const sf::String& string,
               unsigned size, float x, float y, bool rainbow = false)
{
    for (std::size_t i = 0; i < string.getSize(); ++i) {
        const sf::Uint8 red = static_cast<sf::Uint8>(rainbow ? 255 - 20 * (i % 12) : 255);
        const sf::Uint8 green = static_cast<sf::Uint8>(rainbow ? 60 + 16 * (i % 12) : 255);
        drawLine(target, font, sf::String(string[i]), size, x + letterPitch * i, y,
                 sf::Color(red, green, 255));
    }
}

bool save(sf::RenderTexture& canvas, const std::string& path)
{
    canvas.display();
    if (!canvas.getTexture().copyToImage().saveToFile(path))
        return false;
    std::printf("wrote %s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FONT.ttf OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    sf::Font font;
    if (!font.loadFromFile(argv[1]))
        return 1;
    const std::string folder = argv[2];
    sf::RenderTexture canvas;
    if (!canvas.create(canvasWidth, canvasHeight))
        return 1;
    bool saved = true;

    // The question before the show.
    canvas.clear(sf::Color::Black);
    drawLine(canvas, font, "Fullscreen?", 40, 250, 100);
    drawLine(canvas, font, "y - yes", 40, 300, 300);
    drawLine(canvas, font, "n - no", 40, 300, 350);
    saved &= save(canvas, folder + "/prompt.png");

    // The typed scenes, all on one canvas: question, answers, refusals, name and date, hello.
    canvas.clear(sf::Color::Black);
    drawTyped(canvas, font, "Brint?", 30, 100, 200);
    drawLine(canvas, font, "Ja.", 30, 630, 260);
    drawLine(canvas, font, "Ja?", 30, 630, 200);
    const char* const refusals[] = {"Nein", "Nope", "Nahh", "Neee"};
    // The show types one refusal per bar on rows 20 units apart; side by side they all show.
    for (int bar = 0; bar < 4; ++bar)
        drawTyped(canvas, font, refusals[bar], 30, 100.0f + 120.0f * bar, 300.0f + 20.0f * bar);
    drawTyped(canvas, font, sf::String(L"Qu\u00f3rel"), 30, 100, 400, true);
    drawTyped(canvas, font, "2021-08-14 @ 15:00 CEST", 30, 250, 400, true);
    drawTyped(canvas, font, helloSample, 20, 10, 473);
    drawTyped(canvas, font, "Sounds like a C64, right? OH GOD WHAT IS HAPPENING", 20, 10, 520);
    saved &= save(canvas, folder + "/scenes.png");

    canvas.clear(darkBlue);
    drawLine(canvas, font, "GREETINGS", 40, 250, 100);
    drawLine(canvas, font, greetingsSample, 20, 50, 200);
    saved &= save(canvas, folder + "/greetings.png");

    canvas.clear(darkBlue);
    drawLine(canvas, font, "YOU ARE INVITED", 40, 210, 100);
    drawLine(canvas, font, sf::String(infoSample), 18, 50, 200);
    drawLine(canvas, font, "code, pixels and tunes by the brint crew", 14, 230, 580);
    saved &= save(canvas, folder + "/info.png");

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
