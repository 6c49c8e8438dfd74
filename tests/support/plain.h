// The plain twins of the scenes' frame bodies: each step of a frame written
// out in full, one pixel at a time in the order the scene computes them,
// through GetPixel, ColorToRGB, RGBToColor and PutPixel only, with no tables
// or vectors. The fast frames are compared with them pixel for pixel.
// One file per scene: plain_bump.cpp, plain_bars.cpp, plain_blobs.cpp,
// plain_torus.cpp, plain_tunnel.cpp.
#pragma once

#include <cstdint>

#include "presentation/_display.h"
#include "scenes/TBlobs.h"
#include "scenes/TTunnel.h"
#include "torus/TTorus.h"

namespace plain {

// The light at `angle` degrees over the height map, every interior pixel.
void BumpFrame(CDisplay& display, std::int32_t angle);

// The four faces of every column, each span through BarSpan.
void BarFrame(CDisplay& display, double frameCounter);
// The accumulator walk over the whole stencil column; rows outside the back
// buffer are skipped.
void BarSpan(CDisplay& display, std::int32_t column, std::int32_t top, std::int32_t bottom,
             std::uint32_t colour);

// One pixel's colour from the five centres: five divisions.
std::uint32_t BlobColour(const CSurface& back, const BlobCentre (&centres)[BlobCount], int px, int py);
// Every pixel so, column by column.
void BlobsFrame(const CBlobs& blobs, CDisplay& display, std::int32_t time);

// Columns x1..x2 of row y, in either order and clipped to 0..319, pixel by pixel.
void HLine(CSurface& back, std::int32_t x1, std::int32_t x2, std::int32_t y, std::uint32_t colour);
// One triangle, every row from the top vertex walked (those off the
// screen too) and every span through HLine.
void FillTriangle(CSurface& back, int x1, int y1, int x2, int y2, int x3, int y3, std::uint32_t colour);
// The Hoare quicksort on the whole records of torus.DrawList[lo..hi].
void SortFaces(CTorus& torus, std::uint16_t lo, std::uint16_t hi);
// Background pixel by pixel, the transform, the draw list refilled and
// sorted by SortFaces, every triangle through FillTriangle.
void TorusFrame(CTorus& torus, CDisplay& display, std::int32_t t);

// The tunnel at `offset`, column by column.
void TunnelFrame(const CTunnel& tunnel, CDisplay& display, std::int32_t offset);
// The text picture drawn over the back buffer at row `top` pixel by pixel, white skipped.
void Text(CDisplay& display, std::int32_t top);

}  // namespace plain
