#pragma once
// The five pictures of the demonstration, made from code alone. Each maker
// returns the same pixels on every run and every machine.

#include <string>
#include <vector>

#include "bmp.h"

namespace pictures {

// The words set into the pictures.
inline constexpr const char* ReliefWord = "RELIEF";  // across the height map
inline constexpr const char* StencilWord = "TWIST";  // cut out of the bars

// 320 x 200, 256 greys: mottled stone in grey 27 and up, with the relief
// word standing up from it in white (255) with softened edges.
Picture MakeHeightmap();

// The colour of a height-map grey in the colour picture: a smooth ramp from
// dark brown through orange to cream.
Rgb RampColour(int grey);

// 320 x 200, 24 bits: `heightmap` toned through RampColour.
Picture MakeColormap(const Picture& heightmap);

// 320 x 100, palette black and white: the stencil word in white on black.
Picture MakeStencil();

// 256 x 256, 256 greys: a soft white disc fading to black.
Picture MakeLightspot();

// 320 x 750, six colours: the scrolling page, white lettering outlined in
// black with grey edges on a white background.
Picture MakeCredits();

struct NamedPicture {
  int id;            // resource id
  std::string name;  // file name without extension
  Picture picture;
};

// All five, in resource order 200 to 204.
std::vector<NamedPicture> MakeAll();

}  // namespace pictures
