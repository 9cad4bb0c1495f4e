#include "scenes/StillScreen.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderStates.hpp>
#include <SFML/OpenGL.hpp>
#include <SFML/Window/Context.hpp>

namespace {

// Gives each pixel the picture's texel at the same place, unchanged.
const char* const copyShader =
    "uniform sampler2D picture;\n"
    "void main() { gl_FragColor = texture2D(picture, gl_TexCoord[0].xy); }\n";

// The three OpenGL 1.1 functions that give a texture the window's byte order, which the window
// library does not offer: looked up through it, as the show links no OpenGL library of its own.
struct TextureStorage {
    using GetIntegerv = void(APIENTRY*)(GLenum, GLint*);
    using BindTexture = void(APIENTRY*)(GLenum, GLuint);
    using TexImage2D = void(APIENTRY*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum,
                                       GLenum, const void*);
    GetIntegerv getIntegerv = nullptr;
    BindTexture bindTexture = nullptr;
    TexImage2D texImage2D = nullptr;

    bool found() const { return getIntegerv && bindTexture && texImage2D; }
};

TextureStorage lookUpTextureStorage()
{
    TextureStorage gl;
    gl.getIntegerv =
        reinterpret_cast<TextureStorage::GetIntegerv>(sf::Context::getFunction("glGetIntegerv"));
    gl.bindTexture =
        reinterpret_cast<TextureStorage::BindTexture>(sf::Context::getFunction("glBindTexture"));
    gl.texImage2D =
        reinterpret_cast<TextureStorage::TexImage2D>(sf::Context::getFunction("glTexImage2D"));
    return gl;
}

// Makes a texture keep its texels blue, green, red, alpha in memory, as the window keeps its
// pixels: the window library asks for red first, and software OpenGL copies a texture to the
// window as plain memory only when the two orders agree. The texels are given afresh later.
void inWindowOrder(const TextureStorage& gl, const sf::Texture& texture)
{
    constexpr GLenum bgra = 0x80E1;  // GL_BGRA of OpenGL 1.2, which Windows' headers lack
    GLint bound = 0;
    gl.getIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    gl.bindTexture(GL_TEXTURE_2D, texture.getNativeHandle());
    gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(texture.getSize().x),
                  static_cast<GLsizei>(texture.getSize().y), 0, bgra, GL_UNSIGNED_BYTE, nullptr);
    gl.bindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

}  // namespace

bool StillScreen::Shown::operator==(const Shown& other) const
{
    if (texts.size() != other.texts.size())
        return false;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i].text != other.texts[i].text || texts[i].layouts != other.texts[i].layouts ||
            texts[i].place != other.texts[i].place)
            return false;
    return background == other.background && windowSize == other.windowSize &&
           viewCenter == other.viewCenter && viewSize == other.viewSize &&
           viewport == other.viewport;
}

StillScreen::Shown StillScreen::shownBy(const sf::RenderWindow& window, const sf::Color& background,
                                        const std::vector<const KeptText*>& texts)
{
    Shown shown;
    for (const KeptText* text : texts)
        shown.texts.push_back({text, text->layouts, text->text.getPosition()});
    shown.background = background;
    shown.windowSize = window.getSize();
    shown.viewCenter = window.getView().getCenter();
    shown.viewSize = window.getView().getSize();
    shown.viewport = window.getView().getViewport();
    return shown;
}

bool StillScreen::canCopy(const sf::RenderWindow& window, const std::vector<const KeptText*>& texts)
{
    if (copier == Copier::untried) {
        copier = Copier::unavailable;
        if (sf::Shader::isAvailable() && copy.loadFromMemory(copyShader, sf::Shader::Fragment) &&
            lookUpTextureStorage().found()) {
            copy.setUniform("picture", sf::Shader::CurrentTexture);
            copier = Copier::ready;
        }
    }
    if (copier != Copier::ready)
        return false;
    for (const KeptText* text : texts)
        if (!onWholePixels(window, text->text))
            return false;
    return true;
}

void StillScreen::keep(sf::RenderWindow& window, const std::vector<const KeptText*>& texts)
{
    const sf::Vector2u size = window.getSize();
    if (frame.getSize() != size) {
        frame.create(size.x, size.y);
        picture.create(size.x, size.y);
        window.setActive(true);
        inWindowOrder(lookUpTextureStorage(), picture);
    }
    frame.update(window);
    picture.update(frame.copyToImage());

    // Each line's rectangle on the canvas, and the same pixels of the picture: one unit is one
    // pixel, from the view's corner at the viewport's.
    const sf::View& view = window.getView();
    const sf::Vector2f corner = view.getCenter() - view.getSize() / 2.0f;
    const sf::IntRect viewport = window.getViewport(view);
    const sf::Vector2f offset =
        sf::Vector2f(static_cast<float>(viewport.left), static_cast<float>(viewport.top)) - corner;
    inkRectangles.clear();
    for (const KeptText* text : texts)
        for (const sf::FloatRect& line : text->inkLines()) {
            const sf::Vector2f topLeft =
                text->text.getPosition() + sf::Vector2f(line.left, line.top);
            const sf::Vector2f bottomRight = topLeft + sf::Vector2f(line.width, line.height);
            const sf::Vector2f topRight(bottomRight.x, topLeft.y),
                bottomLeft(topLeft.x, bottomRight.y);
            for (const sf::Vector2f& point :
                 {topLeft, topRight, bottomLeft, bottomLeft, topRight, bottomRight})
                inkRectangles.push_back(sf::Vertex(point, sf::Color::White, point + offset));
        }
}

void StillScreen::draw(sf::RenderWindow& window, const sf::Color& background,
                       const std::vector<const KeptText*>& texts)
{
    if (!canCopy(window, texts)) {
        kept = false;
        for (const KeptText* text : texts)
            text->draw(window);
        return;
    }
    Shown now = shownBy(window, background, texts);
    if (kept && now == shown) {
        sf::RenderStates states(sf::BlendNone);
        states.texture = &picture;
        states.shader = &copy;
        window.draw(inkRectangles.data(), inkRectangles.size(), sf::Triangles, states);
        return;
    }
    for (const KeptText* text : texts)
        text->draw(window);
    keep(window, texts);
    shown = std::move(now);
    kept = true;
    ++pictures;
}
