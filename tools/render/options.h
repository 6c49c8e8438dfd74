// The command line of demo-render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace render {

inline constexpr int MaxFrame = 1000000;

// A frame list like "1,2,100-110", kept as sorted, merged ranges: never
// expanded, so checking it costs the same whatever its numbers. A range may
// take every S-th frame ("100-200/2"); a list has one such step.
class FrameList {
 public:
  // Empty on any malformed entry.
  static std::optional<FrameList> Parse(const std::string& list);
  // Every frame from `first` to `last`.
  static FrameList Range(int first, int last);

  bool Contains(int frame) const;
  long long Count() const { return CountThrough(Last()); }
  // The frames of the list up to `last`.
  long long CountThrough(int last) const;
  int Last() const { return ranges_.back().second; }
  // One unbroken run of frames.
  bool Contiguous() const { return ranges_.size() == 1 && step_ == 1; }
  // Each range's first and last frame.
  const std::vector<std::pair<int, int>>& Ranges() const { return ranges_; }
  int Step() const { return step_; }

 private:
  std::vector<std::pair<int, int>> ranges_;  // inclusive, disjoint, ascending; each ends on a frame it holds
  int step_ = 1;
};

enum class Mode { Scene, All, Help, Version };

// What --all writes, chosen by the output's extension (a folder has none).
enum class Output { Folder, Mp4, Mkv, Webm, Gif, Webp };

// --quality: normal is quick to share, high is for a video site to encode
// again, lossless holds exactly what the program drew.
enum class Quality { Normal, High, Lossless };

// Every present scaled whole into a frame of its own size (--upscale).
struct Upscale {
  int width = 0;   // the frame
  int height = 0;
  int multiple = 0;  // each back-buffer pixel a multiple x multiple block
  int left = 0;      // the picture's place in the frame; black around it
  int top = 0;
};

// The largest whole multiple of the 320 x 200 back buffer that fits a frame
// of width x height, centred (a band's odd pixel goes right or below).
Upscale UpscaleInto(int width, int height);

struct Options {
  Mode mode = Mode::Scene;
  std::string scene;
  std::optional<FrameList> frames;  // --all without it: every frame of the run
  int depth = 32;
  std::uint32_t tick0 = 0;
  std::string out;
  Output output = Output::Folder;
  int screenWidth = 1280;
  int screenHeight = 800;
  bool fullscreen = false;
  bool audio = true;
  bool quiet = false;
  Quality quality = Quality::Normal;
  int chroma = 420;  // 420 or 444, for lossy videos
  std::optional<Upscale> upscale;
  // --check instead of --out: run again and compare every frame of `out`.
  bool check = false;
};

// Parses argv (without the program name). On failure returns nothing and
// sets `error` to one line. Checks only the arguments themselves: what is on
// disk is checked by the caller.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

// Output kind for a path: a known picture or video extension, a folder for
// none; nothing for an unknown one.
std::optional<Output> OutputFor(const std::string& path);

// Videos and animated pictures go through ffmpeg.
inline bool NeedsEncoder(Output output) { return output != Output::Folder; }
// Videos carry the music; animated pictures do not.
inline bool IsVideo(Output output) { return output == Output::Mp4 || output == Output::Mkv || output == Output::Webm; }
// Frames that go to the encoder as 4:2:0, whose 2 x 2 blocks share one colour.
inline bool IsYuv420(const Options& options) {
  return (IsVideo(options.output) && options.quality != Quality::Lossless && options.chroma == 420) ||
         options.output == Output::Webp;
}

extern const char* const Usage;

}  // namespace render
