/*
 * Turns the command line into one checked Options value, or into a one-line reason why it cannot
 * be run. ParseOptions walks the arguments once, handing values to small parsers for numbers,
 * sizes and frame lists, then checks how the options fit together. For a whole run, the output
 * kind comes from the path's extension, and Refusal compares that kind with the quality, chroma
 * and upscale settings. That comparison needs the quality defaults filled in first, so the order
 * of the last steps matters. FrameList keeps its frames as ranges, and its lookups rely on the
 * sorted, disjoint form that Parse builds.
 */
#include "options.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "driver/_chain.h"

namespace render {

// Written out by hand: the scene names, size limits, defaults and the table of refusals repeat
// what ParseOptions, ParseSize and Refusal enforce, so a change there needs the same change here.
const char* const Usage =
    "usage: demo-render --scene NAME --frames LIST --out DIR [--depth 16|32] [--tick0 MS] [--quiet]\n"
    "       demo-render --all --out FILE|DIR [--frames LIST] [--screen WxH] [--fullscreen] [--upscale WxH]\n"
    "                   [--quality normal|high|lossless] [--chroma 420|444] [--depth 16|32] [--tick0 MS]\n"
    "                   [--no-audio] [--quiet]\n"
    "       demo-render --all --check PATH [the options PATH was recorded with]\n"
    "       demo-render --help | --version\n"
    "\n"
    "--scene NAME     required for one scene: its back buffer (320 x 200) after each chosen frame,\n"
    "                 DIR/<scene>-<frame>.png; NAME is bump, bars, blobs, torus or tunnel\n"
    "--all            required for the whole run: every present as the screen shows it, 60 refreshes a second\n"
    "--out DIR|FILE   required, unless --check is given. With --scene a folder; with --all the name says\n"
    "                 what it becomes:\n"
    "                   DIR (no extension)  numbered pictures DIR/frame-00001.png ...\n"
    "                   FILE.mp4            H.264 video with the music (also .mkv, .webm)\n"
    "                   FILE.gif|.webp      an animated picture of the chosen frames, no sound\n"
    "--frames LIST    required with --scene; optional with --all, default every frame of the run.\n"
    "                 Frames count from 1, like 1,2,100-110; 100-200/2 takes every second one. A video\n"
    "                 takes one range; a .webp plays at 60 / step frames a second, a .gif at whole\n"
    "                 hundredths of a second a frame, the step's time rounded, 2 at least (50 a second)\n"
    "--depth 16|32    optional, default 32: the display's bits per pixel\n"
    "--tick0 MS       optional, default 0: the tick count in milliseconds when the scene (--scene) or\n"
    "                 the run (--all) starts\n"
    "--screen WxH     --all only; optional, default 1280x800 (a 640 x 400 window); 320x200 to 7680x4320\n"
    "--fullscreen     --all only; optional, default off: the full-screen display instead of the window\n"
    "--upscale WxH    --all only; optional, default off: each present's 320 x 200 picture at the largest\n"
    "                 whole multiple that fits WxH (320x200 to 7680x4320), centred on black, every pixel a\n"
    "                 square block; instead of --screen and --fullscreen. In 4:2:0 (see below) the\n"
    "                 multiple and the bands left and above must be even: 3840x2160 gives 10x at 320, 80\n"
    "--quality Q      --all only; optional, default normal (a folder: lossless): normal, quick to share;\n"
    "                 high, for a video site to encode again; lossless, exactly the program's pixels.\n"
    "                 See the table below\n"
    "--chroma C       lossy videos only; optional, default 420: 420 (4:2:0) plays everywhere; 444\n"
    "                 keeps every pixel's colour (High 4:4:4 H.264 or VP9 profile 1: few phones play it)\n"
    "--check PATH     --all only, instead of --out; optional, default off: runs again with the options\n"
    "                 given and compares every frame of a lossless recording (a .mkv, a folder) with\n"
    "                 what the run presents, byte for byte; exit code 0 when all are equal, 1 if not\n"
    "--no-audio       videos only; optional, default off: a video carries the music unless given\n"
    "--quiet          optional, default off: no progress bar and no summary line\n"
    "--help           prints this; --version prints the version\n"
    "\n"
    "What each output is made of, by --quality (x: refused with one line, exit code 2, before any work):\n"
    "             folder      .mp4          .mkv          .webm        .gif        .webp\n"
    "  normal     x           H.264 CRF 20  H.264 CRF 20  VP9 CRF 30   a palette   lossy, 60\n"
    "  high       x           H.264 CRF 12  H.264 CRF 12  VP9 CRF 15   x           lossy, 90\n"
    "  lossless   PNG         x             FFV1 RGB      x            x           x\n"
    "  --chroma   x           420, 444      420, 444      420, 444     x           x (always 4:2:0)\n"
    "  sound      none        AAC           FLAC          Opus         none        none\n"
    "--chroma goes with normal and high only; --upscale with every output, in 4:2:0 (.mp4, .mkv and\n"
    ".webm at --chroma 420, and .webp) only with an even multiple and even bands.\n"
    "\n"
    "Exit codes: 0 done; 1 a failure while writing, nothing cut short left (or, with --check, a frame\n"
    "that differs); 2 a bad argument or an output that cannot be written, refused before any work;\n"
    "75 another run is writing the same output; 128 + N stopped early by signal N (Ctrl+C 130,\n"
    "SIGTERM 143, SIGHUP 129, SIGQUIT 131), closed where it stopped.\n";

namespace {

// Reads the whole of `text` as a decimal number. At most 18 characters are taken, which always fit
// a long long. A leading minus is accepted, so callers check the lower bound themselves; a plus
// sign or a space is refused. `out` may already be changed when this returns false, as with "12x".
bool ParseNumber(const std::string& text, long long& out) {
  if (text.empty() || text.size() > 18) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // from_chars stops without an error at the first character that is not a digit, so the end
  // pointer must be compared too: "100x" would otherwise pass as 100.
  return ec == std::errc{} && ptr == end;
}

// The length test comes first because the subtraction is unsigned: with a tail longer than `s` it
// would wrap to a huge position and compare would throw.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Accepts WxH with a lowercase x. Splitting at the first x leaves any second one in the height,
// where ParseNumber refuses it. Width and height are written only on success, so a bad value
// leaves the caller's defaults alone.
bool ParseSize(const std::string& value, int& width, int& height) {
  const std::size_t x = value.find('x');
  long long w = 0;
  long long h = 0;
  if (x == std::string::npos || !ParseNumber(value.substr(0, x), w) || !ParseNumber(value.substr(x + 1), h) ||
      w < 320 || w > 7680 || h < 200 || h > 4320)
    return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// Why `options` cannot be made, or empty: the table in Usage.
std::string Refusal(const Options& o, bool qualityGiven, bool chromaGiven) {
  // Expects ParseOptions to have settled the quality already: a folder without --quality and any
  // --check run arrive here as lossless. The two flags tell a value the user typed from a default,
  // which the fields alone cannot show.
  const Output out = o.output;
  const bool lossless = o.quality == Quality::Lossless;
  // Only a quality the user typed can clash with a folder.
  if (out == Output::Folder && qualityGiven && !lossless)
    return "a folder holds lossless PNG pictures: --quality goes with it only as lossless";
  if (out == Output::Gif && o.quality != Quality::Normal)
    return "a .gif has 256 colours: it takes --quality normal only";
  if (lossless && out != Output::Mkv && out != Output::Folder)
    return "--quality lossless makes a .mkv (FFV1, RGB as drawn, FLAC) or a folder of PNG pictures";
  if (o.check && out != Output::Mkv && out != Output::Folder)
    return "--check reads a lossless recording: a .mkv or a folder";
  // A .webp is lossy but not a video, so --chroma is refused for it as well, even with the 420 it
  // uses anyway.
  if (chromaGiven && (!IsVideo(out) || lossless))
    return "--chroma goes with a lossy video (.mp4, .mkv, .webm at --quality normal or high)";
  if (o.upscale && IsYuv420(o)) {
    const Upscale& u = *o.upscale;
    // A 2 x 2 colour block must lie inside one enlarged pixel, so block edges have to fall on even
    // positions. 1920x1080 gives 5x at 160, 40 and is refused for the odd 5; 3840x2160 gives 10x
    // at 320, 80 and passes.
    if (u.multiple % 2 != 0 || u.left % 2 != 0 || u.top % 2 != 0)
      return "--upscale " + std::to_string(u.width) + "x" + std::to_string(u.height) + " gives " +
             std::to_string(u.multiple) + "x at " + std::to_string(u.left) + ", " + std::to_string(u.top) +
             ": in 4:2:0 an odd multiple or band bleeds colour across the blocks; choose a size that makes both "
             "even, or --chroma 444";
  }
  // An empty string means the combination is accepted.
  return {};
}

}  // namespace

Upscale UpscaleInto(int width, int height) {
  Upscale u;
  u.width = width;
  u.height = height;
  // The tighter direction decides: 1366x768 allows 4 across but 3 down, so the multiple is 3. The
  // floor of 1 matters only for frames smaller than the back buffer, which ParseSize already
  // refuses.
  u.multiple = std::max(1, std::min(width / 320, height / 200));
  // For 1366x768 at 3x the picture is 960 x 600, placed at 203, 84. Integer division drops the
  // half, so a width of 1367 still gives 203 on the left and 204 on the right.
  u.left = (width - 320 * u.multiple) / 2;
  u.top = (height - 200 * u.multiple) / 2;
  return u;
}

// Works in two passes: the first reads each comma-separated item into a range and finds the list's
// step, the second sorts the ranges, trims them to the step and merges them. Since an empty item
// is refused, a returned list holds at least one range, which Last() depends on.
std::optional<FrameList> FrameList::Parse(const std::string& list) {
  std::vector<std::pair<int, int>> ranges;
  long long step = 1;
  bool stepped = false;
  std::size_t start = 0;
  // Running while start equals the size gives an empty list, or one ending in a comma, a final
  // empty item that ParseNumber refuses. After the last real item, start is one past the size and
  // the loop ends.
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    std::string item = list.substr(start, comma - start);
    const std::size_t slash = item.find('/');
    if (slash != std::string::npos) {
      long long itemStep = 0;
      if (!ParseNumber(item.substr(slash + 1), itemStep) || itemStep < 1 || itemStep > MaxFrame) return std::nullopt;
      // The step belongs to the whole list, not to its item: "1-9,20-30/2" takes every second
      // frame of both ranges, and two different steps are refused.
      if (stepped && itemStep != step) return std::nullopt;
      step = itemStep;
      stepped = true;
      // Cuts the "/S" off so that the range parser below sees only "A" or "A-B".
      item.resize(slash);
    }
    const std::size_t dash = item.find('-');
    long long first = 0;
    long long last = 0;
    if (dash == std::string::npos) {
      if (!ParseNumber(item, first)) return std::nullopt;
      last = first;
    } else if (!ParseNumber(item.substr(0, dash), first) || !ParseNumber(item.substr(dash + 1), last)) {
      return std::nullopt;
    }
    // The upper bound also makes the casts to int below lossless.
    if (first < 1 || last < first || last > MaxFrame) return std::nullopt;
    ranges.emplace_back(static_cast<int>(first), static_cast<int>(last));
    start = comma + 1;
  }
  // Once sorted by first frame, a range can only touch the one kept just before it, so the loop
  // compares with back() alone.
  std::sort(ranges.begin(), ranges.end());
  FrameList frames;
  frames.step_ = static_cast<int>(step);
  for (auto r : ranges) {
    // Pulls the end back to a frame the step really reaches: 100-109/4 becomes 100 + 9 / 4 * 4 =
    // 108. Last() then names a frame of the list. With step 1 nothing changes.
    r.second = r.first + (r.second - r.first) / frames.step_ * frames.step_;
    // The + 1 joins neighbours as well as overlaps: "1-5,6-9" becomes 1-9, which then counts as
    // contiguous, and "3,3" becomes a single 3. With a step the same test refuses: "1-9/2,10-20/2"
    // fails because 10 follows directly on 9.
    if (!frames.ranges_.empty() && r.first <= frames.ranges_.back().second + 1) {
      // Merged ranges would lose their steps' phase: with a step they must stay apart.
      if (frames.step_ != 1) return std::nullopt;
      // The larger end is kept because a range can lie inside the one before: "1-100,5-6" must
      // still end at 100.
      frames.ranges_.back().second = std::max(frames.ranges_.back().second, r.second);
    } else {
      frames.ranges_.push_back(r);
    }
  }
  return frames;
}

// Nothing is checked here: the caller must pass first no greater than last, or the range
// invariants do not hold.
FrameList FrameList::Range(int first, int last) {
  FrameList frames;
  frames.ranges_.emplace_back(first, last);
  return frames;
}

// Binary search works on the range ends because disjoint ranges sorted by first frame are sorted
// by last frame too. The range found may still start after `frame`, which means `frame` lies in a
// gap. The step is counted from that range's own first frame: in 100-200/2, frame 151 is 51 in and
// not taken.
bool FrameList::Contains(int frame) const {
  // The first range ending at or after `frame`.
  const auto it = std::lower_bound(ranges_.begin(), ranges_.end(), frame,
                                   [](const std::pair<int, int>& r, int f) { return r.second < f; });
  return it != ranges_.end() && it->first <= frame && (frame - it->first) % step_ == 0;
}

// Computed from the range ends without visiting frames: 100-108/4 through 105 gives (105 - 100) /
// 4 + 1 = 2, for frames 100 and 104. Ranges starting after `last` are skipped, since the formula
// holds only when the first frame is within reach.
long long FrameList::CountThrough(int last) const {
  long long n = 0;
  for (const auto& [first, end] : ranges_)
    if (first <= last) n += (std::min(end, last) - first) / step_ + 1;
  return n;
}

std::optional<Output> OutputFor(const std::string& path) {
  // Only the part after the last slash is examined, so a dot in a parent folder's name is not
  // taken for an extension. A path ending in a slash leaves an empty name and counts as a folder.
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // A name whose only dot comes first, such as ".frames" or ".", has no extension. ".." needs its
  // own test because its last dot is at position 1.
  if (dot == std::string::npos || dot == 0 || name == "..") return Output::Folder;
  const struct {
    const char* extension;
    Output output;
  } known[] = {{".mp4", Output::Mp4},   {".mkv", Output::Mkv},   {".webm", Output::Webm},
               {".gif", Output::Gif},   {".webp", Output::Webp}};
  // The comparison is case-sensitive: "run.MP4" matches nothing here and is reported as an unknown
  // extension.
  for (const auto& k : known)
    if (EndsWith(name, k.extension)) return k.output;
  return std::nullopt;
}

// First each argument is checked alone, then the combination is. The first problem found ends the
// parse, so `error` holds a single reason.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  // Help and version win over everything else on the line.
  for (const std::string& a : args) {
    // Looks at every argument, including those that would be another option's value, and returns
    // otherwise default options without checking the rest.
    if (a == "--help" || a == "-h" || a == "--version") {
      Options options;
      options.mode = a == "--version" ? Mode::Version : Mode::Help;
      return options;
    }
  }
  const auto fail = [&](std::string message) {
    error = std::move(message);
    return std::nullopt;
  };

  Options options;
  // Besides catching repeats, this set later answers whether an option was given at all, which a
  // field holding its default cannot tell.
  std::set<std::string> seen;
  bool haveScene = false;
  bool haveAll = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (!seen.insert(flag).second) return fail(flag + " is given twice");
    if (flag == "--all") {
      haveAll = true;
      continue;
    }
    if (flag == "--fullscreen") {
      options.fullscreen = true;
      continue;
    }
    if (flag == "--no-audio") {
      options.audio = false;
      continue;
    }
    if (flag == "--quiet") {
      options.quiet = true;
      continue;
    }
    const bool takesValue = flag == "--scene" || flag == "--frames" || flag == "--depth" || flag == "--tick0" ||
                            flag == "--out" || flag == "--screen" || flag == "--upscale" || flag == "--quality" ||
                            flag == "--chroma" || flag == "--check";
    if (!takesValue) return fail("unknown option '" + flag + "' (see --help)");
    if (i + 1 >= args.size()) return fail("missing value after " + flag);
    // Stepping `i` here consumes the value, so it is neither read as an option nor entered in
    // `seen`.
    const std::string& value = args[++i];
    if (flag == "--scene") {
      if (std::find(CSceneChain::Names.begin(), CSceneChain::Names.end(), value) == CSceneChain::Names.end())
        return fail("unknown scene '" + value + "' (bump, bars, blobs, torus or tunnel)");
      options.scene = value;
      haveScene = true;
    } else if (flag == "--frames") {
      options.frames = FrameList::Parse(value);
      if (!options.frames) return fail("bad frame list '" + value + "' (numbers from 1, like 1,2,100-110)");
    } else if (flag == "--depth") {
      if (value != "16" && value != "32") return fail("depth must be 16 or 32, not '" + value + "'");
      options.depth = value == "16" ? 16 : 32;
    } else if (flag == "--tick0") {
      long long tick = 0;
      // The bound is the largest value that fits the 32-bit tick count, so the cast below loses
      // nothing.
      if (!ParseNumber(value, tick) || tick < 0 || tick > 0xFFFFFFFFLL)
        return fail("bad tick count '" + value + "' (0 to 4294967295)");
      options.tick0 = static_cast<std::uint32_t>(tick);
    } else if (flag == "--out" || flag == "--check") {
      // An empty `out` later stands for an option that was not given, so an empty value has to be
      // refused here.
      if (value.empty()) return fail("empty " + flag);
      // A repeated --out was already stopped by `seen`; a path found here therefore came from the
      // other option. Both share the `out` field, and `check` tells whether it is to be compared
      // or written.
      if (!options.out.empty()) return fail("give --out or --check, not both");
      options.out = value;
      options.check = flag == "--check";
    } else if (flag == "--screen") {
      if (!ParseSize(value, options.screenWidth, options.screenHeight))
        return fail("bad screen size '" + value + "' (WxH, 320x200 to 7680x4320)");
    } else if (flag == "--upscale") {
      int w = 0;
      int h = 0;
      if (!ParseSize(value, w, h)) return fail("bad --upscale size '" + value + "' (WxH, 320x200 to 7680x4320)");
      options.upscale = UpscaleInto(w, h);
    } else if (flag == "--quality") {
      if (value == "normal") options.quality = Quality::Normal;
      else if (value == "high") options.quality = Quality::High;
      else if (value == "lossless") options.quality = Quality::Lossless;
      else return fail("quality must be normal, high or lossless, not '" + value + "'");
    } else if (flag == "--chroma") {
      if (value != "420" && value != "444") return fail("chroma must be 420 or 444, not '" + value + "'");
      options.chroma = value == "444" ? 444 : 420;
    }
  }

  // Equal flags mean both or neither were given; haveScene then picks the message that fits.
  if (haveScene == haveAll) return fail(haveScene ? "give --scene or --all, not both" : "give --scene or --all (see --help)");
  if (options.out.empty()) return fail("missing --out (see --help)");
  if (haveScene) {
    if (!options.frames) return fail("missing --frames (see --help)");
    // Asks `seen` rather than the fields, so an option is refused even when its value equals the
    // default. Past this loop, mode and output keep their defaults, Scene and Folder, whatever
    // extension the path has.
    for (const char* flag : {"--screen", "--fullscreen", "--no-audio", "--upscale", "--quality", "--chroma", "--check"})
      if (seen.count(flag) != 0) return fail(std::string(flag) + " goes with --all, not --scene");
    return options;
  }

  options.mode = Mode::All;
  const std::optional<Output> output = OutputFor(options.out);
  if (!output) return fail("unknown extension of '" + options.out + "' (.mp4, .mkv, .webm, .gif, .webp, or a folder)");
  options.output = *output;
  if (IsVideo(options.output) && options.frames && !options.frames->Contiguous())
    return fail("a video takes one range of frames, like 1-600");
  if (!IsVideo(options.output) && seen.count("--no-audio") != 0)
    return fail("--no-audio goes with a video (.mp4, .mkv, .webm)");
  // The screen size has a default, so only `seen` shows that it was asked for; fullscreen starts
  // false and speaks for itself.
  if (options.upscale && (seen.count("--screen") != 0 || options.fullscreen))
    return fail("--upscale replaces the window's picture: not with --screen or --fullscreen");
  // A folder is lossless whatever is asked; given, the quality must say so.
  const bool qualityGiven = seen.count("--quality") != 0;
  if (options.output == Output::Folder && !qualityGiven) options.quality = Quality::Lossless;
  // Has to come before the next step, which would overwrite a conflicting --quality and hide it.
  if (options.check && qualityGiven && options.quality != Quality::Lossless)
    return fail("--check reads a lossless recording: --quality goes with it only as lossless");
  if (options.check) options.quality = Quality::Lossless;
  // Runs last, on settled values: an earlier call would see the Normal default for a folder or a
  // --check run and judge the wrong quality.
  const std::string refusal = Refusal(options, qualityGiven, seen.count("--chroma") != 0);
  if (!refusal.empty()) return fail(refusal);
  return options;
}

}  // namespace render
