// Key messages as our Win32 layer makes them from the host's key events: the
// bits of lParam, and the characters TranslateMessage posts, each range
// tried on both sides of its edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fixture.h"

namespace {

using namespace portabletest;

// Every message now in the queue, in retrieval order, none dispatched.
std::vector<MSG> Drain() {
  // The null window and the zero range let every message through, and PM_REMOVE empties the queue,
  // so a later call returns only what was posted in between. The exact counts in the tests also
  // need window creation to leave nothing queued.
  std::vector<MSG> out;
  MSG m{};
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) out.push_back(m);
  return out;
}

// LPARAM is signed and may be 64 bits wide; narrowing it keeps a set bit 31 from spoiling the
// comparison through sign extension.
std::uint32_t Bits(const MSG& m) { return static_cast<std::uint32_t>(m.lParam); }

constexpr std::uint32_t Alt = 1u << 29, WasDown = 1u << 30, Released = 1u << 31;

TEST(KeyMessages, LParamMarksAltThePreviousStateAndTheRelease) {
  Screen screen(32);
  headless::AtPresent(0, headless::Key('B', true));
  // A second key-down with no release in between, as auto-repeat gives: WasDown is set, but the
  // repeat count in the low bits stays 1.
  headless::AtPresent(0, host::Event{host::EventKind::KeyDown, 'B', false, true, {}});
  headless::AtPresent(0, headless::Key('B', false));
  headless::AtPresent(0, headless::Key(VK_RETURN, true, true));
  headless::AtPresent(0, headless::Key(VK_RETURN, false, true));
  const std::vector<MSG> m = Drain();
  ASSERT_EQ(m.size(), 5u);
  // The match is exact, so the scan code bits must be zero. A plain release is 0xC0000001, and one
  // with Alt is 0xE0000001.
  const struct {
    UINT message;
    std::uint32_t bits;
  } want[] = {{WM_KEYDOWN, 1},
              {WM_KEYDOWN, 1 | WasDown},
              {WM_KEYUP, 1 | WasDown | Released},
              {WM_SYSKEYDOWN, 1 | Alt},
              {WM_SYSKEYUP, 1 | Alt | WasDown | Released}};
  for (std::size_t i = 0; i < m.size(); ++i) {
    EXPECT_EQ(m[i].hwnd, screen.hwnd) << i;
    EXPECT_EQ(m[i].message, want[i].message) << i;
    EXPECT_EQ(Bits(m[i]), want[i].bits) << i;
  }
}

// What TranslateMessage posts for a key-down of `vk` (with Shift held or
// not): the character message and its code, or nothing.
TEST(TranslateMessage, PostsCharactersOnlyForTheirKeys) {
  // Letter keys have the codes of capital letters, so 'A' without Shift must give 'a'. The
  // neighbours 47, 58, 64 and 91 lie just outside the two ranges.
  const struct {
    WPARAM vk;
    bool shift;
    WPARAM ch;  // 0: nothing is posted
  } keys[] = {
      {'0' - 1, false, 0},  {'0', false, '0'},    {'9', false, '9'},    {'9' + 1, false, 0},
      {'A' - 1, false, 0},  {'A', false, 'a'},    {'Z', false, 'z'},    {'Z' + 1, false, 0},
      {'A', true, 'A'},     {'Z', true, 'Z'},     {VK_SPACE, false, ' '}, {VK_RETURN, false, '\r'},
      {VK_ESCAPE, false, 27}, {VK_BACK, false, 8}, {VK_TAB, false, '\t'}, {VK_SHIFT, false, 0},
      {0x70 /* F1 */, false, 0}, {0x25 /* Left */, false, 0},
  };
  for (const auto& k : keys) {
    // Keys are never released here, so a new Screen for each row keeps a held Shift from reaching
    // the next.
    Screen screen(32);
    if (k.shift) headless::AtPresent(0, headless::Key(VK_SHIFT, true));
    headless::AtPresent(0, headless::Key(static_cast<int>(k.vk), true));
    std::vector<MSG> m = Drain();
    ASSERT_FALSE(m.empty());
    // With Shift held, its own key-down comes first and the tested key is last.
    const MSG down = m.back();
    ASSERT_EQ(down.message, WM_KEYDOWN);
    // The return value must tell whether a character was posted: TRUE for 'A', FALSE for F1.
    EXPECT_EQ(TranslateMessage(&down), k.ch != 0 ? TRUE : FALSE) << k.vk;
    m = Drain();
    if (k.ch == 0) {
      EXPECT_TRUE(m.empty()) << k.vk;
      continue;
    }
    ASSERT_EQ(m.size(), 1u) << k.vk;
    EXPECT_EQ(m[0].message, static_cast<UINT>(WM_CHAR)) << k.vk;
    EXPECT_EQ(m[0].wParam, k.ch) << k.vk;
    EXPECT_EQ(m[0].lParam, down.lParam) << k.vk;
    EXPECT_EQ(m[0].hwnd, screen.hwnd) << k.vk;
  }
}

TEST(TranslateMessage, SystemKeysPostSystemCharactersAndReleasesNothing) {
  Screen screen(32);
  headless::AtPresent(0, headless::Key('X', true, true));
  headless::AtPresent(0, headless::Key('X', false, true));
  headless::AtPresent(0, headless::Key('Y', true));
  headless::AtPresent(0, headless::Key('Y', false));
  const std::vector<MSG> keys = Drain();
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(TranslateMessage(&keys[0]), TRUE);
  std::vector<MSG> m = Drain();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].message, static_cast<UINT>(WM_SYSCHAR));
  EXPECT_EQ(m[0].wParam, WPARAM{'x'});
  EXPECT_EQ(Bits(m[0]), 1 | Alt);
  // Releases with and without Alt, taken from the X and Y pairs; neither may post anything.
  for (const MSG& up : {keys[1], keys[3]}) {
    EXPECT_EQ(TranslateMessage(&up), FALSE);
    EXPECT_TRUE(Drain().empty());
  }
  // A null message must be refused, not read.
  EXPECT_EQ(TranslateMessage(nullptr), FALSE);
}

}  // namespace
