#include "options.h"

#include <algorithm>
#include <charconv>

#include "driver/_chain.h"

namespace render {

namespace {

bool ParseNumber(const std::string& text, long long& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc{} && ptr == end;
}

}  // namespace

std::set<int> ParseFrames(const std::string& list) {
  std::set<int> frames;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string item = list.substr(start, comma - start);
    const std::size_t dash = item.find('-');
    long long first = 0;
    long long last = 0;
    if (dash == std::string::npos) {
      if (!ParseNumber(item, first)) return {};
      last = first;
    } else if (!ParseNumber(item.substr(0, dash), first) || !ParseNumber(item.substr(dash + 1), last)) {
      return {};
    }
    if (first < 1 || last < first || last > MaxFrame) return {};
    for (long long f = first; f <= last; ++f) frames.insert(static_cast<int>(f));
    start = comma + 1;
  }
  return frames;
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  bool haveScene = false;
  bool haveFrames = false;
  bool haveOut = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (i + 1 >= args.size()) {
      error = "missing value after " + flag;
      return std::nullopt;
    }
    const std::string& value = args[++i];
    if (flag == "--scene") {
      if (std::find(CSceneChain::Names.begin(), CSceneChain::Names.end(), value) == CSceneChain::Names.end()) {
        error = "unknown scene '" + value + "' (bump, bars, blobs, torus or tunnel)";
        return std::nullopt;
      }
      options.scene = value;
      haveScene = true;
    } else if (flag == "--frames") {
      options.frames = ParseFrames(value);
      if (options.frames.empty()) {
        error = "bad frame list '" + value + "' (numbers from 1, like 1,2,100-110)";
        return std::nullopt;
      }
      haveFrames = true;
    } else if (flag == "--depth") {
      if (value != "16" && value != "32") {
        error = "depth must be 16 or 32, not '" + value + "'";
        return std::nullopt;
      }
      options.depth = value == "16" ? 16 : 32;
    } else if (flag == "--tick0") {
      long long tick = 0;
      if (!ParseNumber(value, tick) || tick < 0 || tick > 0xFFFFFFFFLL) {
        error = "bad tick count '" + value + "' (0 to 4294967295)";
        return std::nullopt;
      }
      options.tick0 = static_cast<std::uint32_t>(tick);
    } else if (flag == "--out") {
      options.out = value;
      haveOut = !value.empty();
    } else {
      error = "unknown option '" + flag + "'";
      return std::nullopt;
    }
  }
  if (!haveScene || !haveFrames || !haveOut) {
    error = "usage: demo-render --scene bump|bars|blobs|torus|tunnel --frames LIST --depth 16|32 [--tick0 MS] --out DIR";
    return std::nullopt;
  }
  return options;
}

}  // namespace render
