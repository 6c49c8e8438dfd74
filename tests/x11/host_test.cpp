// The SDL host against a real X server with a window manager: run by run.sh
// on its Xvfb screens (it needs DISPLAY and xdotool, so CTest does not run
// it). EXPECT_SCREEN=WxHxBITS names the screen the host should report.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fstream>
#include <thread>
#include <vector>

#include "host.h"
#include "present_cases.h"

#if defined(DEMO_TEST_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

void Xdotool(const std::string& args) {
  const std::string command = "xdotool " + args;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Events that arrive within `ms` (the window system needs a moment).
std::vector<host::Event> Collect(int ms) {
  std::vector<host::Event> events;
  const std::uint32_t start = host::Ticks();
  while (host::Ticks() - start < static_cast<std::uint32_t>(ms)) {
    host::Event e{};
    while (host::PollEvent(e)) events.push_back(e);
    host::Sleep(5);
  }
  return events;
}

class Host : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const host::FrameMetrics f = host::Frame();
    opened = host::WindowOpen("host test", host::Rect{100, 80, 320 + 2 * f.frameX, 200 + 2 * f.frameY + f.caption}, true);
    host::WindowShow(true);
    Collect(200);
  }
  static void TearDownTestSuite() { host::WindowClose(); }
  void SetUp() override { ASSERT_TRUE(opened) << "the host could not open its window"; }
  static inline bool opened = false;
};

TEST_F(Host, ReportsTheScreen) {
  const char* want = std::getenv("EXPECT_SCREEN");
  if (want == nullptr) GTEST_SKIP() << "EXPECT_SCREEN not given";
  const host::ScreenMode s = host::Screen();
  EXPECT_EQ(std::to_string(s.width) + "x" + std::to_string(s.height) + "x" + std::to_string(s.bitsPerPixel), want);
  EXPECT_EQ(s.refreshHz, 60);  // Xvfb reports no rate
}

// Keys typed on the X keyboard arrive as Windows virtual-key codes.
TEST_F(Host, KeysArriveAsVirtualKeys) {
  struct Key {
    const char* xname;
    int vk;
  };
  const Key keys[] = {{"Escape", 27}, {"Return", 13}, {"KP_Enter", 13}, {"a", 'A'}, {"z", 'Z'},
                      {"1", '1'},     {"9", '9'},     {"0", '0'},       {"F1", 0x70}, {"F4", 0x73},
                      {"F12", 0x7B},  {"Left", 0x25}, {"Up", 0x26},     {"Right", 0x27}, {"Down", 0x28},
                      {"space", 0x20}, {"Tab", 0x09}, {"BackSpace", 0x08}, {"Shift_L", 0x10}, {"Control_L", 0x11},
                      {"Home", 0x24}, {"Next", 0x22}, {"Delete", 0x2E}, {"KP_Add", 0x6B}, {"minus", 0xBD}};
  for (const Key& k : keys) {
    Xdotool(std::string("key ") + k.xname);
    const std::vector<host::Event> events = Collect(60);
    ASSERT_EQ(events.size(), 2u) << k.xname;
    EXPECT_EQ(events[0].kind, host::EventKind::KeyDown) << k.xname;
    EXPECT_EQ(events[0].virtualKey, k.vk) << k.xname;
    EXPECT_FALSE(events[0].alt) << k.xname;
    EXPECT_EQ(events[1].kind, host::EventKind::KeyUp) << k.xname;
    EXPECT_EQ(events[1].virtualKey, k.vk) << k.xname;
  }
}

TEST_F(Host, AltIsReportedWithTheKey) {
  Xdotool("keydown alt key Return keyup alt");
  const std::vector<host::Event> events = Collect(80);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].virtualKey, 0x12);  // Alt itself
  EXPECT_EQ(events[1].kind, host::EventKind::KeyDown);
  EXPECT_EQ(events[1].virtualKey, 13);
  EXPECT_TRUE(events[1].alt);
  EXPECT_EQ(events[2].kind, host::EventKind::KeyUp);
  EXPECT_TRUE(events[2].alt);
  EXPECT_EQ(events[3].virtualKey, 0x12);
  EXPECT_EQ(events[3].kind, host::EventKind::KeyUp);
}

// A held key repeats as further key-downs marked as repeats, then one key-up.
TEST_F(Host, HeldKeyRepeats) {
  Xdotool("keydown b sleep 0.8 keyup b");
  const std::vector<host::Event> events = Collect(80);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().kind, host::EventKind::KeyDown);
  EXPECT_FALSE(events.front().repeat);
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, host::EventKind::KeyDown);
    EXPECT_EQ(events[i].virtualKey, 'B');
    EXPECT_TRUE(events[i].repeat);
  }
  EXPECT_EQ(events.back().kind, host::EventKind::KeyUp);
  EXPECT_EQ(events.back().virtualKey, 'B');
}

// A move by the user is reported as the new outer rectangle, frame included.
TEST_F(Host, UserMoveIsReportedAsTheOuterRectangle) {
  const host::FrameMetrics f = host::Frame();
  Xdotool("search --name '^host test$' windowmove --sync %1 300 250");
  const std::vector<host::Event> events = Collect(300);
  const host::Event* moved = nullptr;
  for (const host::Event& e : events)
    if (e.kind == host::EventKind::Moved) moved = &e;
  ASSERT_NE(moved, nullptr);
  // Where the window system put the client, by the tool's own account.
  FILE* p = popen("xwininfo -name 'host test' | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} END{print x, y}'", "r");
  ASSERT_NE(p, nullptr);
  int cx = 0, cy = 0;
  ASSERT_EQ(std::fscanf(p, "%d %d", &cx, &cy), 2);
  pclose(p);
  EXPECT_EQ(moved->rect.x, cx - f.frameX);
  EXPECT_EQ(moved->rect.y, cy - f.frameY - f.caption);
  EXPECT_EQ(moved->rect.width, 320 + 2 * f.frameX);
  EXPECT_EQ(moved->rect.height, 200 + 2 * f.frameY + f.caption);
}

// A message box shows the caption and waits until it is dismissed.
TEST_F(Host, MessageBoxWaitsForTheUser) {
  std::atomic<int> found{-1};
  std::thread user([&] {
    // The box names itself in a way xdotool's search does not read: find it in the tree.
    found = std::system(
        "for i in $(seq 100); do w=$(xwininfo -root -tree | awk '/\"Box caption\"/{print $1; exit}');"
        " [ -n \"$w\" ] && exec xdotool windowactivate --sync \"$w\" key Return; sleep 0.1; done; exit 1");
  });
  host::MessageBox("Box caption", "The text of the box.");  // a hang here fails the suite's time limit
  user.join();
  EXPECT_EQ(found, 0) << "no window titled with the caption";
}

#if defined(DEMO_TEST_X11)
// The window titled "host test", seen over a connection of the test's own.
class TestWindow {
 public:
  TestWindow() {
    FILE* p = popen("xdotool search --name '^host test$' | head -1", "r");
    if (p == nullptr) return;
    unsigned long id = 0;
    const bool found = std::fscanf(p, "%lu", &id) == 1;
    pclose(p);
    if (found) display_ = XOpenDisplay(nullptr);
    window_ = id;
  }
  ~TestWindow() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool Found() const { return display_ != nullptr; }

  // What the server shows in it, as pixel values of its visual.
  std::vector<std::uint32_t> Read(int width, int height) const {
    std::vector<std::uint32_t> pixels;
    if (XImage* image = XGetImage(display_, window_, 0, 0, width, height, AllPlanes, ZPixmap)) {
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
      XDestroyImage(image);
    }
    return pixels;
  }

  // Lays another window over it for a moment, as a passing dialog would;
  // what it covered is lost and must be drawn again.
  void Cover() const {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = WhitePixel(display_, DefaultScreen(display_));
    const Window over = XCreateWindow(display_, DefaultRootWindow(display_), x + 40, y + 30, 200, 120, 0,
                                      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(display_, over);
    XSync(display_, False);
    host::Sleep(100);
    XDestroyWindow(display_, over);
    XSync(display_, False);
  }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

// Presents in turn the pictures of present_cases.h, which differ in every
// pixel, into destinations that fill, letterbox, overhang and miss the client
// area, and compares what the server then shows, pixel for pixel, with the
// definition of the stretch and with the headless host's captured frame of
// the same present (written by x11_headless_presents into the folder
// HEADLESS_PRESENTS names). Consecutive presents alternate between buffers,
// so a frame shown from the wrong one, or drawn over before the server took
// it, shows here. Last, a window laid over ours for a moment: the host draws
// the last present again where it was covered.
TEST_F(Host, PresentShowsTheStretchedPicture) {
  using present_cases::Frame;
  const TestWindow window;
  ASSERT_TRUE(window.Found()) << "no window titled \"host test\"";
  const char* captures = std::getenv("HEADLESS_PRESENTS");
  ASSERT_NE(captures, nullptr) << "HEADLESS_PRESENTS not given (tests/x11/run.sh gives it)";
  const int bits = host::Screen().bitsPerPixel;
  const int w = present_cases::ClientWidth, h = present_cases::ClientHeight;
  // Pixels the window shows that differ from frame f's definition.
  const auto wrong = [&](const Frame& f) {
    const std::vector<std::uint32_t> shown = window.Read(w, h);
    if (shown.size() != static_cast<std::size_t>(w) * h) return -1;
    int count = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const host::Rect& d = f.dest;
        const bool inside = x >= d.x && x < d.x + d.width && y >= d.y && y < d.y + d.height;
        const std::uint32_t want =
            inside ? present_cases::Value(f, bits, static_cast<int>(static_cast<std::int64_t>(x - d.x) * 320 / d.width),
                                          static_cast<int>(static_cast<std::int64_t>(y - d.y) * 200 / d.height))
                   : 0;
        if (shown[static_cast<std::size_t>(y) * w + x] != want) ++count;
      }
    return count;
  };
  // Pixels the window shows unlike the headless host's frame of case `index`
  // (RGB8, widened from 5-6-5 as the headless host does); -1 without one.
  const auto unlikeHeadless = [&](std::size_t index) {
    std::ifstream in(present_cases::CaptureFile(captures, bits, index), std::ios::binary);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    if (!in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()))) return -1;
    const std::vector<std::uint32_t> shown = window.Read(w, h);
    if (shown.size() != static_cast<std::size_t>(w) * h) return -1;
    const auto widen = [](std::uint32_t v, std::uint32_t max) { return v * 255 / max; };
    int count = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const std::uint32_t v = shown[i];
      const std::uint32_t r = bits == 16 ? widen(v >> 11 & 31, 31) : v >> 16 & 255;
      const std::uint32_t g = bits == 16 ? widen(v >> 5 & 63, 63) : v >> 8 & 255;
      const std::uint32_t b = bits == 16 ? widen(v & 31, 31) : v & 255;
      if (rgb[i * 3] != r || rgb[i * 3 + 1] != g || rgb[i * 3 + 2] != b) ++count;
    }
    return count;
  };
  std::size_t index = 0;
  for (const Frame& f : present_cases::Frames) {
    const present_cases::Picture picture(f, bits);
    host::Present(picture.Host(), f.dest, w, h);
    Collect(150);  // the server draws in its own time
    EXPECT_EQ(wrong(f), 0) << f.name;
    EXPECT_EQ(unlikeHeadless(index++), 0) << f.name << ": the window and the headless host differ";
  }
  const Frame& last = present_cases::Frames[std::size(present_cases::Frames) - 1];
  window.Cover();
  Collect(150);
  EXPECT_EQ(wrong(last), 0) << "after being covered";
}
#endif

// Wake from another thread ends a wait; one made before the wait is not lost.
TEST_F(Host, WakeEndsAWait) {
  Collect(50);
  std::atomic<bool> woke{false};
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    woke = true;
    host::Wake();
  });
  host::WaitEvent();
  EXPECT_TRUE(woke);
  other.join();

  host::Wake();
  host::WaitEvent();  // returns at once: the wake is pending
  SUCCEED();
}

}  // namespace
