// Plain frame bodies of the blobs and the torus: each step of a frame written
// out in full, every pixel through PutPixel, with no tables or vectors (those
// of the bump, bars and tunnel are in the scene tests' fixtures).
#pragma once

#include <cstdint>

#include "presentation/_display.h"
#include "scenes/TBlobs.h"
#include "torus/TTorus.h"

namespace plain {

// One pixel's colour from the five centres: five divisions.
std::uint32_t BlobColour(const CSurface& back, const BlobCentre (&centres)[BlobCount], int px, int py);
// Every pixel so, column by column.
void BlobsFrame(const CBlobs& blobs, CDisplay& display, std::int32_t time);

// One triangle, every row from the top vertex walked (those off the
// screen too) and every span pixel by pixel.
void FillTriangle(CSurface& back, int x1, int y1, int x2, int y2, int x3, int y3, std::uint32_t colour);

// Background pixel by pixel, the transform, the draw list refilled and
// sorted as whole records by SortFaces, every triangle walked row by row
// and every span pixel by pixel.
void TorusFrame(CTorus& torus, CDisplay& display, std::int32_t t);

}  // namespace plain
