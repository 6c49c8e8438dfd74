#pragma once
// A stroke font of rounded capitals: every glyph is a skeleton of lines and
// elliptic arcs, and the letters are the points within a radius of it, so
// round caps and joins come for free. Only + - * / and sqrt are used, which
// are exactly rounded everywhere, so the pixels never depend on the maths
// library.

#include <string_view>
#include <vector>

namespace pictures {

struct Segment {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Sizes in pixels. The ink of a line of text spans capHeight rows: the
// skeleton plus `radius` above and below it.
struct TextStyle {
  double capHeight = 20;
  double radius = 2;       // the outermost ink around the skeleton
  double gap = 2;          // empty pixels between the ink of two glyphs
  double widthScale = 1;   // horizontal squeeze of the skeletons
};

// True for the characters the font can draw: A-Z, 0-9, space, '.', ',', '-'.
bool HasGlyph(char c);

// Width in pixels of the ink of `text`. Throws std::invalid_argument for a
// character without a glyph.
double TextWidth(std::string_view text, const TextStyle& style);

// The skeleton of `text` with its ink starting at column `left` and its ink
// bottom on row `bottom` (rows grow downward).
std::vector<Segment> LayoutText(std::string_view text, double left, double bottom,
                                const TextStyle& style);

// Distance from each pixel centre to the nearest segment added so far,
// exact up to `reach` pixels from some segment and "far" beyond.
class DistanceField {
 public:
  static constexpr double Far = 1e9;

  DistanceField(int width, int height);
  void Add(const std::vector<Segment>& segments, double reach);
  double At(int x, int y) const { return d_[static_cast<std::size_t>(y) * width_ + x]; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_, height_;
  std::vector<double> d_;
};

}  // namespace pictures
