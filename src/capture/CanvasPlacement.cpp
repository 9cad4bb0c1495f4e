/*
 * Fits the canvas by integer division, so a side shorter than the canvas gives factor 0.
 */
#include "CanvasPlacement.hpp"

#include "ShowConstants.hpp"

#include <algorithm>

CanvasPlacement exactPlacement(unsigned width, unsigned height)
{
    CanvasPlacement placement;
    placement.factor = std::min(width / canvasWidth, height / canvasHeight);
    // An odd remainder puts its extra black pixel on the right.
    placement.left = (width - placement.factor * canvasWidth) / 2;
    placement.top = (height - placement.factor * canvasHeight) / 2;
    return placement;
}
