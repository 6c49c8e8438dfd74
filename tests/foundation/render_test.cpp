// demo-render: its command line, its refusals and the frames it writes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "options.h"

namespace {

namespace fs = std::filesystem;

int RunRender(const std::string& arguments) {
  const std::string command = std::string(DEMO_RENDER) + " " + arguments + " 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path FreshFolder(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("demo-render-test-" + name);
  fs::remove_all(dir);
  return dir;
}

TEST(RenderOptions, FrameLists) {
  const struct {
    const char* text;
    std::set<int> frames;
  } cases[] = {{"1", {1}},
               {"1,2,5-7", {1, 2, 5, 6, 7}},
               {"3-3", {3}},
               {"2,2", {2}},
               {"", {}},
               {"0", {}},
               {"5-4", {}},
               {"1,,2", {}},
               {"a", {}},
               {"1-", {}},
               {"-3", {}},
               {"1,2x", {}},
               {"99999999999", {}}};
  for (const auto& c : cases) EXPECT_EQ(render::ParseFrames(c.text), c.frames) << "'" << c.text << "'";
}

TEST(RenderCommand, BadArgumentsAreRefusedWithCode2AndWriteNothing) {
  const fs::path dir = FreshFolder("bad");
  const std::string out = " --out " + dir.string();
  const std::string cases[] = {
      "--scene nope --frames 1 --depth 32" + out,
      "--scene blobs --frames 0 --depth 32" + out,
      "--scene blobs --frames 1-x --depth 32" + out,
      "--scene blobs --frames 1 --depth 24" + out,
      "--scene blobs --frames 1 --depth 8" + out,
      "--scene blobs --frames 1 --depth 32 --tick0 -1" + out,
      "--scene blobs --frames 1 --depth 32 --colour red" + out,
      "--scene blobs --frames 1 --depth 32",
      "--scene blobs --frames 1 --depth 32 --out /proc/version/sub",
      "--scene blobs",
  };
  for (const std::string& args : cases) {
    EXPECT_EQ(RunRender(args), 2) << args;
    EXPECT_FALSE(fs::exists(dir)) << args;
  }
}

// Decodes the files demo-render writes: 8-bit RGB, filter 0 on every row.
std::vector<std::uint8_t> ReadPng(const fs::path& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  auto u32 = [&](std::size_t at) {
    return (std::uint32_t(file[at]) << 24) | (std::uint32_t(file[at + 1]) << 16) | (std::uint32_t(file[at + 2]) << 8) | file[at + 3];
  };
  std::vector<std::uint8_t> packed;
  for (std::size_t at = 8; at + 8 <= file.size();) {
    const std::uint32_t length = u32(at);
    const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at) + 4, file.begin() + static_cast<std::ptrdiff_t>(at) + 8);
    if (type == "IHDR") {
      width = static_cast<int>(u32(at + 8));
      height = static_cast<int>(u32(at + 12));
    } else if (type == "IDAT") {
      packed.insert(packed.end(), file.begin() + static_cast<std::ptrdiff_t>(at) + 8, file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    }
    at += 12 + length;
  }
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(width * 3 + 1) * static_cast<std::size_t>(height));
  uLongf size = static_cast<uLongf>(raw.size());
  EXPECT_EQ(uncompress(raw.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    const auto row = raw.begin() + static_cast<std::ptrdiff_t>(y) * (width * 3 + 1);
    EXPECT_EQ(*row, 0);
    rgb.insert(rgb.end(), row + 1, row + 1 + width * 3);
  }
  return rgb;
}

TEST(RenderCommand, WritesTheBackBufferOfEachFrame) {
  for (int depth : {16, 32}) {
    const fs::path dir = FreshFolder("blobs" + std::to_string(depth));
    ASSERT_EQ(RunRender("--scene blobs --frames 1,3-4 --depth " + std::to_string(depth) + " --out " + dir.string()), 0);
    EXPECT_TRUE(fs::exists(dir / "blobs-1.png"));
    EXPECT_FALSE(fs::exists(dir / "blobs-2.png"));
    EXPECT_TRUE(fs::exists(dir / "blobs-3.png"));
    EXPECT_TRUE(fs::exists(dir / "blobs-4.png"));
    int w = 0;
    int h = 0;
    const std::vector<std::uint8_t> rgb = ReadPng(dir / "blobs-1.png", w, h);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 200);
    // Pixel (0, 0) of the first frame is (20, 10, 55); at depth 16 as its 5-6-5 form unpacks.
    const int expected[2][3] = {{16, 8, 49}, {20, 10, 55}};
    const int* e = expected[depth == 32 ? 1 : 0];
    EXPECT_EQ(rgb[0], e[0]) << depth;
    EXPECT_EQ(rgb[1], e[1]) << depth;
    EXPECT_EQ(rgb[2], e[2]) << depth;
    fs::remove_all(dir);
  }
}

}  // namespace
