// Draws every text of the show with a font file, at the sizes and places the show uses, into
// PNG files, so the font can be judged by eye without running the show. The texts are the
// show's own, taken from a freshly built Invitation (which opens no window).
// Usage: quorel-font-preview FONT.ttf OUTPUT_FOLDER
//   needs an X display (xvfb-run); ALSOFT_DRIVERS=null keeps the unused sounds of the show quiet
#include "Invitation.hpp"
#include "scenes/SceneMath.hpp"

#include <SFML/Graphics.hpp>

#include <cstdio>
#include <string>

namespace {

constexpr unsigned canvasWidth  = 800;  // the show's canvas, one unit per pixel in a window
constexpr unsigned canvasHeight = 600;
constexpr float    letterPitch  = 20.0f;  // the scenes that type letters place them this far apart
const sf::Color    darkBlue(0, 8, 47);    // background of the last two screens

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
    const Invitation show(nullptr);

    // The question before the show.
    canvas.clear(sf::Color::Black);
    drawLine(canvas, font, "Fullscreen?", 40, 250, 100);
    drawLine(canvas, font, "y - yes", 40, 300, 300);
    drawLine(canvas, font, "n - no", 40, 300, 350);
    saved &= save(canvas, folder + "/prompt.png");

    // The typed scenes, all on one canvas: question, answers, refusals, name and date, hello.
    canvas.clear(sf::Color::Black);
    drawTyped(canvas, font, show.questionWord, 30, 100, 200);
    drawLine(canvas, font, show.yesAnswer, 30, 630, 260);
    drawLine(canvas, font, show.yesQuestion, 30, 630, 200);
    // The show types one refusal per bar on rows 20 units apart; side by side they all show.
    for (int bar = 0; bar < 4; ++bar)
        drawTyped(canvas, font, show.refusalWords[bar], 30, 100.0f + 120.0f * bar, 300.0f + 20.0f * bar);
    drawTyped(canvas, font, sf::String(show.eventName), 30, 100, 400, true);
    drawTyped(canvas, font, show.eventDate, 30, 250, 400, true);
    // The hello line, cut in two so both halves fit the canvas.
    const std::string hello = show.helloText;
    drawTyped(canvas, font, hello.substr(0, 39), 20, 10, 473);
    drawTyped(canvas, font, hello.substr(hello.size() - 39), 20, 10, 520);
    saved &= save(canvas, folder + "/scenes.png");

    canvas.clear(darkBlue);
    drawLine(canvas, font, "GREETINGS", 40, 250, 100);
    drawLine(canvas, font, show.greetingsText, 20, 50, 200);
    saved &= save(canvas, folder + "/greetings.png");

    // The information screen one day before the start: the longest countdown line it shows.
    constexpr std::int64_t secondsPerDay = 86400;
    canvas.clear(darkBlue);
    drawLine(canvas, font, "YOU ARE INVITED", 40, 210, 100);
    drawLine(canvas, font, sf::String(withCountdown(show.infoText, countdownPhrase(secondsPerDay))),
             18, 50, 200);
    drawLine(canvas, font, show.creditLine, 14, 230, 580);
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
