/*
 * Turns text into line segments and those into per-pixel distances, from which a caller decides
 * what is ink. The path strings are parsed once, at the first glyph lookup, into polylines in
 * glyph units, with arcs cut into 5.625 degree steps. TextWidth and LayoutText both advance by
 * InkWidth plus the gap, so a measured width matches the laid-out line. DistanceField knows
 * nothing of text: segments go in through Add, and the result is read per pixel.
 */
#include "font.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace pictures {

namespace {

// cos(k * 5.625 degrees) for k = 0..16, written out so that no trigonometric
// function of the maths library is ever called.
constexpr double QuarterCos[17] = {
    1.0,
    0.99518472667219693,
    0.98078528040323043,
    0.95694033573220882,
    0.92387953251128674,
    0.88192126434835505,
    0.83146961230254524,
    0.77301045336273699,
    0.70710678118654757,
    0.63439328416364549,
    0.55557023301960229,
    0.47139673682599759,
    0.38268343236508984,
    0.29028467725446233,
    0.19509032201612833,
    0.098017140329560548,
    0.0,
};
constexpr double StepDegrees = 5.625;

// Unit vector at k steps of 5.625 degrees, counter-clockwise from +x.
void UnitAt(int k, double& c, double& s) {
  // C++ remainders keep the sign of the dividend, so 64 is added to bring negative steps into
  // 0..63. Step -24 (-135 degrees) becomes 40, which is quadrant 2 with remainder 8.
  k = ((k % 64) + 64) % 64;
  const int q = k / 16, r = k % 16;
  switch (q) {
    // The table read backwards gives the sine, as sin(r) = cos(16 - r) in steps; the other
    // quadrants swap and negate the same two values.
    case 0: c = QuarterCos[r]; s = QuarterCos[16 - r]; break;
    case 1: c = -QuarterCos[16 - r]; s = QuarterCos[r]; break;
    case 2: c = -QuarterCos[r]; s = -QuarterCos[16 - r]; break;
    default: c = QuarterCos[16 - r]; s = -QuarterCos[r]; break;
  }
}

struct Point {
  double x, y;
};
using Polyline = std::vector<Point>;

struct Glyph {
  std::vector<Polyline> strokes;  // glyph units, y up, cap height 10
  double minX = 0, maxX = 0;
};

// Skeletons in a tiny path language, glyph units with y up and the cap
// height 10: "M x y" starts a stroke, "L x y" draws a line, and
// "A cx cy rx ry a0 a1" an elliptic arc from angle a0 to a1 in degrees
// (counter-clockwise when a1 > a0), joined to the stroke by a line.
struct GlyphSource {
  char c;
  const char* path;
};
constexpr GlyphSource Sources[] = {
    {'A', "M 0 0 L 3 10 L 6 0 M 1.05 3.5 L 4.95 3.5"},
    {'B', "M 0 0 L 0 10 L 3.2 10 A 3.2 7.5 2.5 2.5 90 -90 L 0 5 M 0 5 L 3.5 5 "
          "A 3.5 2.5 2.5 2.5 90 -90 L 0 0"},
    {'C', "A 3.2 5 3.2 5 45 315"},
    {'D', "M 0 0 L 0 10 L 2 10 A 2 5 4 5 90 -90 L 0 0"},
    {'E', "M 5.5 10 L 0 10 L 0 0 L 5.5 0 M 0 5 L 4.5 5"},
    {'F', "M 5.5 10 L 0 10 L 0 0 M 0 5 L 4.5 5"},
    {'G', "A 3.2 5 3.2 5 45 360 L 3.8 5"},
    {'H', "M 0 0 L 0 10 M 6 0 L 6 10 M 0 5 L 6 5"},
    {'I', "M 0 0 L 0 10"},
    {'J', "M 5 10 L 5 3 A 2.5 3 2.5 3 0 -180"},
    {'K', "M 0 0 L 0 10 M 5.5 10 L 0 4 M 2.2 6.4 L 6 0"},
    {'L', "M 0 10 L 0 0 L 5 0"},
    {'M', "M 0 0 L 0 10 L 4 3 L 8 10 L 8 0"},
    {'N', "M 0 0 L 0 10 L 6 0 L 6 10"},
    {'O', "A 3.5 5 3.5 5 0 360"},
    {'P', "M 0 0 L 0 10 L 3.2 10 A 3.2 7.25 2.8 2.75 90 -90 L 0 4.5"},
    {'Q', "A 3.5 5 3.5 5 0 360 M 4.2 2.8 L 7 0"},
    {'R', "M 0 0 L 0 10 L 3.2 10 A 3.2 7.5 2.6 2.5 90 -90 L 0 5 M 3.2 5 L 6 0"},
    {'S', "A 3 7.5 2.8 2.5 45 270 A 3 2.5 3 2.5 90 -135"},
    {'T', "M 0 10 L 6 10 M 3 10 L 3 0"},
    {'U', "M 0 10 L 0 3 A 3 3 3 3 180 360 L 6 10"},
    {'V', "M 0 10 L 3 0 L 6 10"},
    {'W', "M 0 10 L 2 0 L 4 7 L 6 0 L 8 10"},
    {'X', "M 0 0 L 6 10 M 0 10 L 6 0"},
    {'Y', "M 0 10 L 3 5 L 6 10 M 3 5 L 3 0"},
    {'Z', "M 0 10 L 6 10 L 0 0 L 6 0"},
    {'0', "A 3 5 3 5 0 360"},
    {'1', "M 0.5 8 L 2.5 10 L 2.5 0"},
    {'2', "A 3 7 3 3 180 -45 L 0 0 L 6 0"},
    {'3', "A 3 7.5 2.8 2.5 135 -90 A 3 2.5 3 2.5 90 -135"},
    {'4', "M 4.5 0 L 4.5 10 L 0 3 L 6.5 3"},
    {'5', "M 5.5 10 L 0.8 10 L 0.54 5.46 A 2.8 3.2 3.2 3.2 135 -135"},
    {'6', "A 3 3 3 3 0 360 M 0 3 L 0 5.5 A 4.5 5.5 4.5 4.5 180 90"},
    {'7', "M 0 10 L 6 10 L 2 0"},
    {'8', "A 3 7.6 2.6 2.4 0 360 A 3 2.6 3 2.6 0 360"},
    {'9', "A 3 7 3 3 0 360 M 6 7 L 6 4.5 A 1.5 4.5 4.5 4.5 0 -90"},
    {'.', "M 0 0 L 0 0"},
    {',', "M 0.3 0 L -0.3 -1.8"},
    {'-', "M 0 4.5 L 3.5 4.5"},
};
constexpr double SpaceUnits = 3.5;

class PathReader {
 public:
  explicit PathReader(const char* text) : p_(text), end_(text + std::char_traits<char>::length(text)) {}

  // Skips blanks before testing for the end, so that after a false result Command reads a real
  // character. Command itself checks nothing, so call Done first.
  bool Done() {
    while (p_ < end_ && *p_ == ' ') ++p_;
    return p_ == end_;
  }
  char Command() { return *p_++; }
  // from_chars does not skip leading blanks, hence the loop. It also ignores the locale, so the
  // decimal point always parses.
  double Number() {
    while (p_ < end_ && *p_ == ' ') ++p_;
    double v = 0;
    const auto [next, ec] = std::from_chars(p_, end_, v);
    if (ec != std::errc()) throw std::logic_error("bad number in a glyph path");
    p_ = next;
    return v;
  }

 private:
  const char* p_;
  const char* end_;
};

int AngleSteps(double degrees) {
  const double steps = degrees / StepDegrees;
  const int k = static_cast<int>(steps);
  // The exact comparison is sound because 5.625 is 45/8, which a double holds exactly: 315 gives
  // precisely 56, while 50 gives 8.88... and is refused.
  if (k != steps) throw std::logic_error("glyph arc angle is not a multiple of 5.625 degrees");
  return k;
}

Glyph Parse(const char* path) {
  Glyph g;
  PathReader in(path);
  while (!in.Done()) {
    const char cmd = in.Command();
    if (cmd == 'M') {
      // Declarators in one declaration are initialised left to right, so x is read before y. As
      // arguments of a single function call, the reads would have no guaranteed order.
      const double x = in.Number(), y = in.Number();
      g.strokes.push_back({{x, y}});
    } else if (cmd == 'L') {
      if (g.strokes.empty()) throw std::logic_error("glyph line without a start");
      const double x = in.Number(), y = in.Number();
      g.strokes.back().push_back({x, y});
    } else if (cmd == 'A') {
      const double cx = in.Number(), cy = in.Number(), rx = in.Number(), ry = in.Number();
      const int k0 = AngleSteps(in.Number()), k1 = AngleSteps(in.Number());
      // An arc may open a glyph, as in 'C'; otherwise its first point extends the current stroke,
      // which draws the joining line.
      if (g.strokes.empty()) g.strokes.emplace_back();
      const int dir = k1 > k0 ? 1 : -1;
      // The end test sits after the push so that both end points are included; 0 to 360 runs from
      // step 0 to 64 and closes the ellipse.
      for (int k = k0;; k += dir) {
        double c = 0, s = 0;
        UnitAt(k, c, s);
        g.strokes.back().push_back({cx + rx * c, cy + ry * s});
        if (k == k1) break;
      }
    } else {
      throw std::logic_error("unknown command in a glyph path");
    }
  }
  // The extent starts from the first point rather than from zero, since a glyph need not touch x =
  // 0.
  bool first = true;
  for (const Polyline& stroke : g.strokes)
    for (const Point& p : stroke) {
      g.minX = first ? p.x : std::min(g.minX, p.x);
      g.maxX = first ? p.x : std::max(g.maxX, p.x);
      first = false;
    }
  return g;
}

// The table is built on the first call and not changed afterwards, so returned pointers stay
// valid. A null result means that the character has no glyph; space is one of those and is handled
// by the callers.
const Glyph* Find(char c) {
  static const std::vector<std::pair<char, Glyph>> glyphs = [] {
    std::vector<std::pair<char, Glyph>> all;
    for (const GlyphSource& s : Sources) all.emplace_back(s.c, Parse(s.path));
    return all;
  }();
  for (const auto& [ch, glyph] : glyphs)
    if (ch == c) return &glyph;
  return nullptr;
}

// Pixels per glyph unit. The radius adds ink above and below the skeleton, so it is taken off
// first: a cap height of 20 with radius 2 leaves 16 pixels for 10 units, or 1.6.
double Scale(const TextStyle& style) { return (style.capHeight - 2 * style.radius) / 10; }

// Horizontal space taken by one character, ink only (no gap).
double InkWidth(char c, const TextStyle& style) {
  const double sx = Scale(style) * style.widthScale;
  // A space has no ink and so gets no radius: at scale 1.6 it is 3.5 * 1.6 = 5.6 pixels wide.
  if (c == ' ') return SpaceUnits * sx;
  const Glyph* g = Find(c);
  if (!g) throw std::invalid_argument(std::string("no glyph for '") + c + "'");
  return (g->maxX - g->minX) * sx + 2 * style.radius;
}

}  // namespace

bool HasGlyph(char c) { return c == ' ' || Find(c) != nullptr; }

double TextWidth(std::string_view text, const TextStyle& style) {
  double w = 0;
  // The gap goes before every character but the first, spaces included; LayoutText must advance
  // the same way or centred text would shift.
  for (std::size_t i = 0; i < text.size(); ++i) w += InkWidth(text[i], style) + (i ? style.gap : 0);
  return w;
}

std::vector<Segment> LayoutText(std::string_view text, double left, double bottom,
                                const TextStyle& style) {
  const double s = Scale(style);
  const double sx = s * style.widthScale;
  std::vector<Segment> out;
  double pen = left;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i) pen += style.gap;
    const char c = text[i];
    const double width = InkWidth(c, style);
    if (c != ' ') {
      // The dereference relies on InkWidth above having already thrown for a character without a
      // glyph.
      const Glyph& g = *Find(c);
      // Shifts the skeleton so that its leftmost ink, one radius left of minX, lands on the pen.
      // Subtracting y below turns the upward glyph axis into downward rows.
      const double ox = pen + style.radius - g.minX * sx;
      const double oy = bottom - style.radius;
      for (const Polyline& stroke : g.strokes) {
        for (std::size_t k = 0; k < stroke.size(); ++k) {
          const Point& a = stroke[k == 0 ? 0 : k - 1];
          const Point& b = stroke[k];
          if (k == 0 && stroke.size() > 1) continue;  // a lone point is a dot
          out.push_back({ox + a.x * sx, oy - a.y * s, ox + b.x * sx, oy - b.y * s});
        }
      }
    }
    pen += width;
  }
  return out;
}

DistanceField::DistanceField(int width, int height)
    : width_(width), height_(height), d_(static_cast<std::size_t>(width) * height, Far) {}

void DistanceField::Add(const std::vector<Segment>& segments, double reach) {
  for (const Segment& sg : segments) {
    // Limits the work to the segment's box grown by reach and clipped to the field. A segment from
    // (10, 20) to (14, 20) with reach 3 visits columns 7 to 17 and rows 17 to 23; one far outside
    // gives an empty loop.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min(sg.x0, sg.x1) - reach)));
    const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(std::max(sg.x0, sg.x1) + reach)));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min(sg.y0, sg.y1) - reach)));
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(std::max(sg.y0, sg.y1) + reach)));
    const double ex = sg.x1 - sg.x0, ey = sg.y1 - sg.y0;
    const double len2 = ex * ex + ey * ey;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5 - sg.x0, py = y + 0.5 - sg.y0;
        // Projects the pixel centre onto the segment. A zero-length segment, such as the full
        // stop, uses t = 0 to avoid dividing by zero. Clamping t measures to the nearer end beyond
        // the ends, which makes the caps round.
        double t = len2 > 0 ? (px * ex + py * ey) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double dx = px - t * ex, dy = py - t * ey;
        const double d = std::sqrt(dx * dx + dy * dy);
        double& cell = d_[static_cast<std::size_t>(y) * width_ + x];
        // Keeping the minimum makes the order of segments and of Add calls irrelevant, and lets
        // overlapping strokes merge.
        if (d < cell) cell = d;
      }
    }
  }
}

}  // namespace pictures
