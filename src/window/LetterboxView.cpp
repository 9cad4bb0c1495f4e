#include "Stage.hpp"

// Single precision throughout; equal ratios fill the window with no bars.
sf::View Stage::getLetterboxView(sf::View view, int windowWidth, int windowHeight)
{
    // A window of no width or height has no shape to fit: keep the viewport finite.
    if (windowWidth == 0 || windowHeight == 0)
        return view;

    const float windowRatio = static_cast<float>(windowWidth) / static_cast<float>(windowHeight);
    const float viewRatio = view.getSize().x / view.getSize().y;
    float left = 0.0f;
    float top = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
    if (viewRatio > windowRatio) {  // narrower than the canvas: bars above and below
        height = windowRatio / viewRatio;
        top = (1.0f - height) * 0.5f;
    } else {  // wider or equal: bars left and right
        width = viewRatio / windowRatio;
        left = (1.0f - width) * 0.5f;
    }
    view.setViewport(sf::FloatRect(left, top, width, height));
    return view;
}
