// CBlobs: five blobs on Lissajous paths, every pixel coloured by their summed
// inverse-square field.
#pragma once

#include <cstdint>

#include "presentation/_display.h"
#include "presentation/_window.h"

struct BlobFrequency {
  std::uint8_t X;
  std::uint8_t Y;
};
constexpr int BlobCount = 5;
extern const BlobFrequency BlobFrequencies[BlobCount];

struct BlobCentre {
  std::int32_t X;
  std::int32_t Y;
};

class CBlobs {
 public:
  static constexpr int SinEntries = 1440;  // quarter degrees
  std::int32_t SinTable[SinEntries];

  void Prepare(CWindow* window, CDisplay* display);
  bool Run(CWindow* window, CDisplay* display, std::int32_t seconds);

  // The blob centres at `time` for a back buffer of width x height.
  void Centres(std::int32_t time, std::int32_t width, std::int32_t height,
               BlobCentre (&out)[BlobCount]) const;
  // One frame body at `time`.
  void DrawFrame(CDisplay& display, std::int32_t time) const;
};
