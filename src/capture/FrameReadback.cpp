/*
 * Makes two OpenGL calls on the active context: one blocks until drawing completes, the other
 * copies out the back buffer.
 */
#include "FrameReadback.hpp"

#include <SFML/OpenGL.hpp>

void finishDrawing()
{
    glFinish();
}

void readFrame(unsigned width, unsigned height, std::uint8_t* pixels)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);  // rows of any width, packed
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels);
}
