// The command line of demo-render.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace render {

struct Options {
  std::string scene;
  std::set<int> frames;  // frame numbers from 1
  int depth = 32;
  std::uint32_t tick0 = 0;
  std::string out;
};

// Frame lists like "1,2,100-110". Empty on any malformed entry.
std::set<int> ParseFrames(const std::string& list);

// Parses argv; on failure returns nothing and sets `error` to one line.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

inline constexpr int MaxFrame = 1000000;

}  // namespace render
