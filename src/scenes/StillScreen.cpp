#include "scenes/StillScreen.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderStates.hpp>
#include <SFML/OpenGL.hpp>
#include <SFML/Window/Context.hpp>

#include <algorithm>

namespace {

// Gives each pixel the picture's texel at the same place, unchanged.
const char* const copyShader =
    "uniform sampler2D picture;\n"
    "void main() { gl_FragColor = texture2D(picture, gl_TexCoord[0].xy); }\n";

constexpr GLenum bgra = 0x80E1;  // GL_BGRA of OpenGL 1.2, which Windows' headers lack
constexpr std::size_t bytesPerPixel = 4;

// The OpenGL 1.1 calls that move pixels between the window and the picture in the window's own
// byte order (blue, green, red, alpha), which the window library does not offer: looked up
// through it, as the show links no OpenGL library of its own.
struct PixelCalls {
    using GetIntegerv = void(APIENTRY*)(GLenum, GLint*);
    using BindTexture = void(APIENTRY*)(GLenum, GLuint);
    using TexImage2D = void(APIENTRY*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum,
                                       GLenum, const void*);
    using TexSubImage2D = void(APIENTRY*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum,
                                          GLenum, const void*);
    using ReadPixels = void(APIENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    GetIntegerv getIntegerv = nullptr;
    BindTexture bindTexture = nullptr;
    TexImage2D texImage2D = nullptr;
    TexSubImage2D texSubImage2D = nullptr;
    ReadPixels readPixels = nullptr;

    bool found() const
    {
        return getIntegerv && bindTexture && texImage2D && texSubImage2D && readPixels;
    }
};

template <typename Function>
Function lookUp(const char* name)
{
    return reinterpret_cast<Function>(sf::Context::getFunction(name));
}

PixelCalls lookUpPixelCalls()
{
    PixelCalls gl;
    gl.getIntegerv = lookUp<PixelCalls::GetIntegerv>("glGetIntegerv");
    gl.bindTexture = lookUp<PixelCalls::BindTexture>("glBindTexture");
    gl.texImage2D = lookUp<PixelCalls::TexImage2D>("glTexImage2D");
    gl.texSubImage2D = lookUp<PixelCalls::TexSubImage2D>("glTexSubImage2D");
    gl.readPixels = lookUp<PixelCalls::ReadPixels>("glReadPixels");
    return gl;
}

// Runs `use` with the texture bound, and binds again what was bound before.
template <typename Use>
void withTexture(const PixelCalls& gl, const sf::Texture& texture, Use use)
{
    GLint bound = 0;
    gl.getIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    gl.bindTexture(GL_TEXTURE_2D, texture.getNativeHandle());
    use();
    gl.bindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

// Makes the texture keep its texels in the window's byte order: the window library asks for red
// first, and software OpenGL copies a texture to the window as plain memory only when the two
// orders agree. The texels are given later.
void inWindowOrder(const PixelCalls& gl, const sf::Texture& texture)
{
    const sf::Vector2u size = texture.getSize();
    withTexture(gl, texture, [&] {
        gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(size.x),
                      static_cast<GLsizei>(size.y), 0, bgra, GL_UNSIGNED_BYTE, nullptr);
    });
}

// Copies the window's back buffer, the frame drawn so far, into the texture of the same size,
// top row first: OpenGL reads the rows bottom up.
void takeBackBuffer(const PixelCalls& gl, const sf::Texture& texture, std::vector<sf::Uint8>& rows)
{
    const sf::Vector2u size = texture.getSize();
    const std::size_t rowBytes = size.x * bytesPerPixel;
    rows.resize(2 * rowBytes * size.y);
    sf::Uint8* const bottomUp = rows.data();
    sf::Uint8* const topDown = bottomUp + rowBytes * size.y;
    gl.readPixels(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y), bgra,
                  GL_UNSIGNED_BYTE, bottomUp);
    for (std::size_t row = 0; row < size.y; ++row)
        std::copy_n(bottomUp + (size.y - 1 - row) * rowBytes, rowBytes, topDown + row * rowBytes);
    withTexture(gl, texture, [&] {
        gl.texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(size.x),
                         static_cast<GLsizei>(size.y), bgra, GL_UNSIGNED_BYTE, topDown);
    });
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
            lookUpPixelCalls().found()) {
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
    const PixelCalls gl = lookUpPixelCalls();
    window.setActive(true);
    if (picture.getSize() != size) {
        picture.create(size.x, size.y);
        inWindowOrder(gl, picture);
    }
    takeBackBuffer(gl, picture, rows);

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
