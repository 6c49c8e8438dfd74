// demo-render: its command line, its refusals and the frames it writes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "options.h"
#include "png_read.h"

namespace {

namespace fs = std::filesystem;

// Runs the program through the shell with its error output dropped. The arguments go into the
// command line unquoted, so a path in them must hold no spaces.
int RunRender(const std::string& arguments) {
  const std::string command = std::string(DEMO_RENDER) + " " + arguments + " 2>/dev/null";
  const int status = std::system(command.c_str());
  // Status -1 stands for anything but a normal exit, so it can pass for neither the 0 nor the 2
  // the tests expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Clears what an earlier run left but does not create the folder. The refusal test needs it
// absent, and the frame test relies on the program to make it.
fs::path FreshFolder(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("demo-render-test-" + name);
  fs::remove_all(dir);
  return dir;
}

TEST(RenderOptions, FrameListsAreSortedMergedRanges) {
  using Ranges = std::vector<std::pair<int, int>>;
  // "9-12,1-3,4,11-20" is sorted first; then 4 joins 1-3 because it is adjacent and 11-20 joins
  // 9-12 because it overlaps. A step pulls the end back to the last frame it hits: 2-9/3 is 2, 5,
  // 8, so the range is {2, 8}.
  const struct {
    const char* text;
    Ranges ranges;
  } cases[] = {{"1", {{1, 1}}},
               {"1,2,5-7", {{1, 2}, {5, 7}}},
               {"3-3", {{3, 3}}},
               {"2,2", {{2, 2}}},
               {"9-12,1-3,4,11-20", {{1, 4}, {9, 20}}},
               {"1-1000000,1-1000000", {{1, 1000000}}},
               {"2-9/3", {{2, 8}}},
               {"30-40/5,1-12/5", {{1, 11}, {30, 40}}}};
  for (const auto& c : cases) {
    const std::optional<render::FrameList> frames = render::FrameList::Parse(c.text);
    ASSERT_TRUE(frames) << c.text;
    EXPECT_EQ(frames->Ranges(), c.ranges) << c.text;
  }
  // Frames run from 1 to 1000000. Two stepped ranges are refused when they overlap or when their
  // steps differ.
  for (const char* bad : {"", "0", "5-4", "1,,2", "a", "1-", "-3", "1,2x", "99999999999", "1000001", "1-1000001", "1-9/0", "1-9/",
                          "1-10/2,5-20/2", "1-10/2,20-30/3"})
    EXPECT_FALSE(render::FrameList::Parse(bad)) << "'" << bad << "'";

  const render::FrameList frames = *render::FrameList::Parse("3,10-12,20");
  for (int f : {3, 10, 11, 12, 20}) EXPECT_TRUE(frames.Contains(f)) << f;
  for (int f : {1, 2, 4, 9, 13, 19, 21}) EXPECT_FALSE(frames.Contains(f)) << f;
  EXPECT_EQ(frames.Count(), 5);

  // A single frame may stand beside a stepped range: 7 with 100, 105 and 110 makes four frames,
  // and the step stays 5.
  const render::FrameList every = *render::FrameList::Parse("100-110/5,7");
  for (int f : {7, 100, 105, 110}) EXPECT_TRUE(every.Contains(f)) << f;
  for (int f : {8, 101, 104, 109}) EXPECT_FALSE(every.Contains(f)) << f;
  EXPECT_EQ(every.Count(), 4);
  EXPECT_EQ(every.Step(), 5);
  EXPECT_FALSE(every.Contiguous());
}

TEST(RenderCommand, BadArgumentsAreRefusedWithCode2AndWriteNothing) {
  const fs::path dir = FreshFolder("bad");
  const std::string out = " --out " + dir.string();
  // The case with /proc/version/sub names a folder that cannot be made, since its parent is a
  // file. It must give the same code 2 as a bad argument.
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

TEST(RenderCommand, WritesTheBackBufferOfEachFrame) {
  for (int depth : {16, 32}) {
    const fs::path dir = FreshFolder("blobs" + std::to_string(depth));
    // The gap in 1,3-4 shows that a frame left out of the list gets no file.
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
    // At depth 16, red 20 >> 3 is 2 and widens to 2 * 255 / 31 = 16, green 10 >> 2 is 2 and gives
    // 8, blue 55 >> 3 is 6 and gives 49.
    const int* e = expected[depth == 32 ? 1 : 0];
    EXPECT_EQ(rgb[0], e[0]) << depth;
    EXPECT_EQ(rgb[1], e[1]) << depth;
    EXPECT_EQ(rgb[2], e[2]) << depth;
    fs::remove_all(dir);
  }
}

}  // namespace
