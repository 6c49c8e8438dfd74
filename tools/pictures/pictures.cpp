#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "font.h"
#include "noise.h"

namespace pictures {

namespace {

// Nearest integer, halves rounded up; the inputs here are never negative
// halves, so the direction of ties does not matter for the pictures.
int RoundToInt(double v) { return static_cast<int>(std::floor(v + 0.5)); }

std::uint8_t ToByte(double v) { return static_cast<std::uint8_t>(std::clamp(RoundToInt(v), 0, 255)); }

// 0 below 0, 1 above 1, and 3t^2 - 2t^3 between.
double SmoothStep(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

double Square(double v) { return v * v; }

void RequireInside(std::string_view text, double left, const TextStyle& style, int width) {
  if (left < 0 || left + TextWidth(text, style) > width)
    throw std::logic_error("text does not fit its picture: " + std::string(text));
}

// Text centred across a picture `width` wide, which it must fit; ink bottom on `bottom`.
std::vector<Segment> CentredInside(std::string_view text, int width, double bottom, const TextStyle& style) {
  RequireInside(text, (width - TextWidth(text, style)) / 2, style, width);
  return LayoutText(text, width / 2.0 - TextWidth(text, style) / 2, bottom, style);
}

// --- Height map ------------------------------------------------------------

constexpr int MapWidth = 320, MapHeight = 200;
constexpr int LowestGrey = 27;   // the darkest stone
constexpr int StoneTop = 196;    // the brightest stone, well below the letters

// Stone in arbitrary units: a few octaves of noise for the mottling, two
// ridged layers for veins, fine grain, and scattered pits with low rims.
std::vector<double> Stone() {
  struct Pit {
    double x, y, r, depth;
  };
  std::vector<Pit> pits;
  Lcg rng(200);
  for (int i = 0; i < 90; ++i) {
    Pit p;
    p.x = rng.Uniform(0, MapWidth);
    p.y = rng.Uniform(0, MapHeight);
    p.r = rng.Uniform(1.5, 6.5);
    p.depth = rng.Uniform(0.10, 0.28);
    pits.push_back(p);
  }

  std::vector<double> h(static_cast<std::size_t>(MapWidth) * MapHeight);
  for (int y = 0; y < MapHeight; ++y) {
    for (int x = 0; x < MapWidth; ++x) {
      double base = 0, amplitude = 1, total = 0, cell = 64;
      for (std::uint32_t octave = 0; octave < 6; ++octave) {
        base += amplitude * ValueNoise(x / cell, y / cell, 10 + octave);
        total += amplitude;
        amplitude *= 0.62;
        cell /= 2;
      }
      base /= total;
      const double vein = Square(Square(1 - std::fabs(2 * ValueNoise(x / 44.0, y / 44.0, 30) - 1)));
      const double crack = Square(Square(1 - std::fabs(2 * ValueNoise(x / 23.0, y / 23.0, 31) - 1)));
      const double grain = ValueNoise(x / 1.6, y / 1.6, 40) - 0.5;
      double v = base + 0.16 * vein * vein - 0.12 * crack * crack + 0.09 * grain;
      for (const Pit& p : pits) {
        const double d = std::sqrt(Square(x + 0.5 - p.x) + Square(y + 0.5 - p.y));
        if (d < p.r) {
          v -= p.depth * Square(1 - Square(d / p.r));
        } else if (d < 1.7 * p.r) {
          const double t = (d - p.r) / (0.7 * p.r);  // 0..1 across the rim
          v += 0.3 * p.depth * (1 - Square(2 * t - 1));
        }
      }
      h[static_cast<std::size_t>(y) * MapWidth + x] = v;
    }
  }
  return h;
}

}  // namespace

Picture MakeHeightmap() {
  std::vector<double> stone = Stone();
  const auto [lo, hi] = std::minmax_element(stone.begin(), stone.end());
  const double low = *lo, range = *hi - *lo;

  // The word: a flat top, a rounded shoulder falling over a few pixels, and a
  // shallow groove around the foot so that the edge catches the light.
  TextStyle style;
  style.capHeight = 72;
  style.radius = 8;
  style.gap = 10;
  DistanceField word(MapWidth, MapHeight);
  word.Add(CentredInside(ReliefWord, MapWidth, MapHeight / 2 + style.capHeight / 2, style), style.radius + 8);
  const double shoulderTop = style.radius - 3, shoulderFoot = style.radius + 2, grooveEnd = style.radius + 6;

  Picture p = Picture::Indexed(MapWidth, MapHeight, GreyPalette());
  for (int y = 0; y < MapHeight; ++y) {
    for (int x = 0; x < MapWidth; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * MapWidth + x;
      double g = LowestGrey + (stone[i] - low) / range * (StoneTop - LowestGrey);
      const double d = word.At(x, y);
      if (d < grooveEnd && d > shoulderFoot) {
        const double t = (d - shoulderFoot) / (grooveEnd - shoulderFoot);
        g = LowestGrey + (g - LowestGrey) * (1 - 0.25 * (1 - Square(2 * t - 1)));
      }
      const double lift = SmoothStep((shoulderFoot - d) / (shoulderFoot - shoulderTop));
      const double top = 255 - 6 * ValueNoise(x / 3.0, y / 3.0, 50);
      g = g + (top - g) * lift;
      p.indices[i] = static_cast<std::uint8_t>(std::clamp(RoundToInt(g), LowestGrey, 255));
    }
  }
  return p;
}

// --- Colour picture --------------------------------------------------------

namespace {

// A monotone cubic through the anchor points (Fritsch-Carlson tangents), so
// the ramp never overshoots between them.
struct Ramp {
  static constexpr int N = 4;
  double x[N];
  double y[N];

  double operator()(double at) const {
    if (at <= x[0]) return y[0];
    if (at >= x[N - 1]) return y[N - 1];
    double slope[N - 1], tangent[N];
    for (int k = 0; k < N - 1; ++k) slope[k] = (y[k + 1] - y[k]) / (x[k + 1] - x[k]);
    tangent[0] = slope[0];
    tangent[N - 1] = slope[N - 2];
    for (int k = 1; k < N - 1; ++k)
      tangent[k] = slope[k - 1] * slope[k] <= 0 ? 0 : 2 / (1 / slope[k - 1] + 1 / slope[k]);
    int k = 0;
    while (at > x[k + 1]) ++k;
    const double h = x[k + 1] - x[k], t = (at - x[k]) / h;
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * y[k] + (t3 - 2 * t2 + t) * h * tangent[k] +
           (-2 * t3 + 3 * t2) * y[k + 1] + (t3 - t2) * h * tangent[k + 1];
  }
};

constexpr Ramp Red{{27, 129, 241, 255}, {44, 180, 246, 250}};
constexpr Ramp Green{{27, 129, 241, 255}, {24, 119, 240, 246}};
constexpr Ramp Blue{{27, 129, 241, 255}, {4, 47, 236, 244}};

}  // namespace

Rgb RampColour(int grey) {
  return {ToByte(Red(grey)), ToByte(Green(grey)), ToByte(Blue(grey))};
}

Picture MakeColormap(const Picture& heightmap) {
  Picture p = Picture::TrueColour(heightmap.width, heightmap.height);
  for (std::size_t i = 0; i < p.colours.size(); ++i)
    p.colours[i] = RampColour(heightmap.palette[heightmap.indices[i]].r);
  return p;
}

// --- Stencil ---------------------------------------------------------------

Picture MakeStencil() {
  constexpr int W = 320, H = 100;
  TextStyle style;
  style.capHeight = 88;
  style.radius = 10;
  style.gap = 6;
  DistanceField word(W, H);
  word.Add(CentredInside(StencilWord, W, (H + style.capHeight) / 2, style), style.radius + 1);
  Picture p = Picture::Indexed(W, H, {{0, 0, 0}, {255, 255, 255}});
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) p.indices[static_cast<std::size_t>(y) * W + x] = word.At(x, y) <= style.radius;
  return p;
}

// --- Light spot ------------------------------------------------------------

Picture MakeLightspot() {
  constexpr int Size = 256;
  constexpr double Plateau = 41, Dark = 136, Peak = 253;
  Picture p = Picture::Indexed(Size, Size, GreyPalette());
  for (int y = 0; y < Size; ++y) {
    for (int x = 0; x < Size; ++x) {
      const double r = std::sqrt(Square(x - 127.5) + Square(y - 127.5));
      const double fall = SmoothStep((r - Plateau) / (Dark - Plateau));
      p.indices[static_cast<std::size_t>(y) * Size + x] = ToByte(Peak * (1 - fall));
    }
  }
  return p;
}

// --- Text page -------------------------------------------------------------

namespace {

enum Ink : std::uint8_t { White, Black, DarkGrey, Grey, LightGrey, BlueGrey };

const std::vector<Rgb> PagePalette = {
    {255, 255, 255}, {0, 0, 0}, {72, 72, 72}, {128, 128, 128}, {196, 196, 196}, {104, 120, 152},
};

struct Line {
  std::string_view number;  // empty for the title and the heading
  std::string_view text;
};

constexpr std::string_view Title[] = {"SOFTWARE", "RENDERED"};
constexpr std::string_view Heading = "DEMONSTRATION";
constexpr Line Groups[3][4] = {
    {{"1.", "NO 3D HARDWARE"}, {"2.", "PIXEL BY PIXEL"}, {"3.", "320 BY 200 PIXELS"}, {"4.", "IN FIVE SCENES"}},
    {{"5.", "BUMP-MAPPED RELIEF"}, {"6.", "TWISTING BARS"}, {"7.", "BLOBS AND A TORUS"},
     {"8.", "AND THIS TUNNEL"}},
    {{"9.", "PICTURES FROM CODE"}, {"10.", "MUSIC FROM CODE"}, {"11.", "BY THIS PROJECT"}, {"12.", "THANK YOU"}},
};

// One size of lettering: how far the white core and the black outline reach
// from the skeleton.
struct Lettering {
  TextStyle style;
  double core;  // white within this distance
};

// Paints the lettering whose skeleton distances are in `field` onto the page.
// Each pixel is classed by how much of it the outline covers, estimated from
// the distance at its centre; the inner edge gets the blue-grey, the outer
// edge fades to white through the greys.
void Paint(Picture& page, const DistanceField& field, double core, double outer) {
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const double d = field.At(x, y);
      if (d >= outer + 0.5) continue;
      const double inked = std::clamp(outer - d + 0.5, 0.0, 1.0);  // outline or core
      const double white = std::clamp(core - d + 0.5, 0.0, 1.0);   // core
      const double dark = inked - white;
      Ink ink = White;
      if (white > 0) {
        ink = dark > 0.75 ? Black : dark > 0.25 ? BlueGrey : White;
      } else {
        ink = dark > 0.8 ? Black : dark > 0.55 ? DarkGrey : dark > 0.3 ? Grey : dark > 0.1 ? LightGrey : White;
      }
      // Lines never overlap, and one field holds every letter of a line, so
      // the classes of neighbouring letters cannot conflict.
      if (ink != White) page.indices[static_cast<std::size_t>(y) * page.width + x] = ink;
    }
  }
}

}  // namespace

Picture MakeCredits() {
  constexpr int W = 320, H = 750;
  Picture page = Picture::Indexed(W, H, PagePalette);

  Lettering title{{44, 6.0, 4, 1}, 3.2};
  Lettering heading{{30, 4.6, 3, 0.86}, 2.2};
  Lettering list{{22, 3.1, 3, 0.95}, 1.4};

  auto draw = [&](const std::vector<Segment>& segments, const Lettering& l) {
    DistanceField field(W, H);
    field.Add(segments, l.style.radius + 1);
    Paint(page, field, l.core, l.style.radius);
  };

  double bottom = 40 + title.style.capHeight;
  for (std::string_view line : Title) {
    draw(CentredInside(line, W, bottom, title.style), title);
    bottom += 54;
  }
  bottom += 16;
  draw(CentredInside(Heading, W, bottom, heading.style), heading);

  // The list: numbers right-aligned in a column, the block centred and
  // squeezed just enough to leave a margin on both sides.
  const double column = 9, margin = 10;
  auto blockWidth = [&](double widthScale) {
    TextStyle style = list.style;
    style.widthScale = widthScale;
    double numbers = 0, texts = 0;
    for (const auto& group : Groups)
      for (const Line& line : group) {
        numbers = std::max(numbers, TextWidth(line.number, style));
        texts = std::max(texts, TextWidth(line.text, style));
      }
    return std::pair{numbers, numbers + column + texts};
  };
  // The block width is the widest of lines linear in the squeeze, so convex:
  // the chord from 0 to 1 never underestimates it, and the margin holds.
  const double fixed = blockWidth(0).second, perScale = blockWidth(1).second - fixed;
  list.style.widthScale = std::min(list.style.widthScale, (W - 2 * margin - fixed) / perScale);
  const auto [numbers, block] = blockWidth(list.style.widthScale);
  const double left = std::floor((W - block) / 2);
  bottom += 40;
  for (const auto& group : Groups) {
    bottom += 30;
    for (const Line& line : group) {
      const double textLeft = left + numbers + column;
      RequireInside(line.text, textLeft, list.style, W);
      std::vector<Segment> segments =
          LayoutText(line.number, left + numbers - TextWidth(line.number, list.style), bottom, list.style);
      const std::vector<Segment> words = LayoutText(line.text, textLeft, bottom, list.style);
      segments.insert(segments.end(), words.begin(), words.end());
      draw(segments, list);
      bottom += 34;
    }
  }
  if (bottom > H) throw std::logic_error("the text page is too short for its lines");
  return page;
}

std::vector<NamedPicture> MakeAll() {
  std::vector<NamedPicture> all;
  Picture heightmap = MakeHeightmap();
  Picture colormap = MakeColormap(heightmap);
  all.push_back({200, "heightmap", std::move(heightmap)});
  all.push_back({201, "credits", MakeCredits()});
  all.push_back({202, "stencil", MakeStencil()});
  all.push_back({203, "lightspot", MakeLightspot()});
  all.push_back({204, "colormap", std::move(colormap)});
  return all;
}

}  // namespace pictures
