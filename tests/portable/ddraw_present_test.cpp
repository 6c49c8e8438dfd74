// The present (a Blt to the clipped primary, handed to the host in client
// coordinates) and the vertical-blank wait.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>

#include "fixture.h"

namespace {

using namespace portabletest;

// Sends Blt calls to the primary surface and checks what reaches the headless host: the
// destination in client coordinates, the source memory and the number of presents. A table of
// rectangles and window styles covers accepted calls, and separate tests take a partial source,
// refused calls and destinations at the int limits. The observer callback sees the picture as it
// is handed over, while Frames and PresentCount tell afterwards what arrived. A last test counts
// vertical-blank waits.
struct Presentation {
  const char* name;
  DWORD style;
  bool wholeScreen;  // no destination rectangle
  RECT dest;         // screen coordinates
  host::Rect client; // what the host must be given
};

class Present : public ::testing::TestWithParam<Presentation> {};

TEST_P(Present, HandsTheWholeSourceToTheHostInClientCoordinates) {
  const Presentation p = GetParam();
  for (const int depth : {16, 32}) {
    Screen screen(depth, true, p.style);
    LPDIRECTDRAWSURFACE back = screen.Offscreen(320, 200);
    LPDIRECTDRAWSURFACE primary = screen.ClippedPrimary();
    ASSERT_NE(primary, nullptr);
    Paint(back, depth == 16 ? 0xF800 : 0x00336699);
    const DDSURFACEDESC d = Describe(back);

    // The observer writes into this local through a reference, so it has to be removed before
    // `seen` goes out of scope.
    host::Picture seen{};
    headless::ObservePresents([&](const host::Picture& picture, int) { seen = picture; });
    RECT dest = p.dest;
    ASSERT_EQ(primary->Blt(p.wholeScreen ? nullptr : &dest, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);

    ASSERT_EQ(headless::Frames().size(), 1u);
    const headless::Presented& f = headless::Frames().back();
    EXPECT_EQ(f.clientWidth, ClientW);
    EXPECT_EQ(f.clientHeight, ClientH);
    EXPECT_EQ(f.dest.x, p.client.x) << p.name;
    EXPECT_EQ(f.dest.y, p.client.y) << p.name;
    EXPECT_EQ(f.dest.width, p.client.width) << p.name;
    EXPECT_EQ(f.dest.height, p.client.height) << p.name;
    // The host is handed the back buffer's own memory and pitch, not a copy.
    EXPECT_EQ(seen.pixels, d.lpSurface);
    EXPECT_EQ(seen.width, 320);
    EXPECT_EQ(seen.height, 200);
    EXPECT_EQ(seen.pitch, d.lPitch);
    EXPECT_EQ(seen.bitsPerPixel, depth);
    // The middle of the client area shows the source's colour.
    const std::size_t mid = (std::size_t(ClientH / 2) * ClientW + ClientW / 2) * 3;
    // `rgb` holds three bytes a pixel, red first. At depth 16 the value 0xF800 is full red with no
    // green, and full 5-bit red widens to 255. At depth 32 the bytes of 0x00336699 come through
    // unchanged, with blue at mid + 2.
    if (depth == 16) {
      EXPECT_EQ(f.rgb[mid], 255);
      EXPECT_EQ(f.rgb[mid + 1], 0);
    } else {
      EXPECT_EQ(f.rgb[mid], 0x33);
      EXPECT_EQ(f.rgb[mid + 2], 0x99);
    }
    headless::ObservePresents(nullptr);
    primary->Release();
    back->Release();
  }
}

// The client's corner is at (100, 50) on the screen in every row, and the host's rectangle is the
// destination minus that corner. The overhanging row gives 90 - 100 = -10 and 40 - 50 = -10 with a
// size of 660 x 420, so nothing is clipped to the client. With no rectangle the destination is the
// whole 1280 x 1024 screen, which starts at (-100, -50) seen from the client.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, Present,
    ::testing::Values(
        Presentation{"the client area", WS_POPUP, false, {100, 50, 740, 450}, {0, 0, 640, 400}},
        Presentation{"letterboxed", WS_POPUP, false, {100, 83, 740, 417}, {0, 33, 640, 334}},
        Presentation{"overhanging the client", WS_POPUP, false, {90, 40, 750, 460}, {-10, -10, 660, 420}},
        Presentation{"the whole screen", WS_POPUP, true, {}, {-100, -50, 1280, 1024}},
        Presentation{"a framed window", WS_OVERLAPPEDWINDOW, false, {100, 50, 740, 450}, {0, 0, 640, 400}}));

TEST(PresentPart, ASourceRectangleHandsOnlyThatPart) {
  Screen screen(32);
  LPDIRECTDRAWSURFACE back = screen.Offscreen(320, 200);
  LPDIRECTDRAWSURFACE primary = screen.ClippedPrimary();
  const DDSURFACEDESC d = Describe(back);
  host::Picture seen{};
  headless::ObservePresents([&](const host::Picture& picture, int) { seen = picture; });
  RECT dest{100, 50, 740, 450};
  RECT part{10, 20, 110, 70};
  ASSERT_EQ(primary->Blt(&dest, back, &part, DDBLT_WAIT, nullptr), DD_OK);
  // Row 20, column 10, at 4 bytes a pixel. The row step has to be the surface's pitch, which is
  // larger than 320 * 4.
  EXPECT_EQ(seen.pixels, static_cast<std::uint8_t*>(d.lpSurface) + 20 * d.lPitch + 10 * 4);
  EXPECT_EQ(seen.width, 100);
  EXPECT_EQ(seen.height, 50);
  // One column past the 320-pixel source: the call is refused as a whole and the present count
  // stays at 1.
  RECT outside{300, 0, 321, 10};
  EXPECT_EQ(primary->Blt(&dest, back, &outside, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
  EXPECT_EQ(headless::PresentCount(), 1);
  headless::ObservePresents(nullptr);
  primary->Release();
  back->Release();
}

TEST(PresentRefused, NothingReachesTheHostWithoutAWindowOrWithBadArguments) {
  struct Case {
    const char* name;
    HRESULT result;
    // Gets a fresh Screen and back buffer, and releases whatever else it makes; the loop below
    // releases `back`.
    std::function<HRESULT(Screen&, LPDIRECTDRAWSURFACE back)> run;
  };
  // Uses up the caller's reference to `primary`, so a case must not release it again. The
  // destination is a valid one, which leaves the case's own setup as the cause of a refusal.
  const auto blt = [](LPDIRECTDRAWSURFACE primary, LPDIRECTDRAWSURFACE back) {
    RECT dest{100, 50, 740, 450};
    const HRESULT r = primary->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr);
    primary->Release();
    return r;
  };
  const Case cases[] = {
      {"no clipper", DDERR_NOCLIPPERATTACHED, [&](Screen& s, auto back) { return blt(s.Primary(), back); }},
      {"a clipper without a window", DDERR_NOCLIPPERATTACHED,
       [&](Screen& s, auto back) {
         LPDIRECTDRAWCLIPPER c = nullptr;
         s.dd->CreateClipper(0, &c, nullptr);
         LPDIRECTDRAWSURFACE p = s.Primary();
         p->SetClipper(c);
         const HRESULT r = blt(p, back);
         // Released only after the Blt; doing it earlier would turn this into the next case.
         c->Release();
         return r;
       }},
      {"a clipper released while set", DDERR_NOCLIPPERATTACHED,
       [&](Screen& s, auto back) {
         LPDIRECTDRAWCLIPPER c = nullptr;
         s.dd->CreateClipper(0, &c, nullptr);
         c->SetHWnd(0, s.hwnd);
         LPDIRECTDRAWSURFACE p = s.Primary();
         p->SetClipper(c);
         // SetClipper takes no reference, so this release ends the clipper, and the primary must
         // then behave as if none were set.
         c->Release();
         return blt(p, back);
       }},
      {"the window destroyed", DDERR_GENERIC,
       [&](Screen& s, auto back) {
         LPDIRECTDRAWSURFACE p = s.ClippedPrimary();
         DestroyWindow(s.hwnd);
         // Cleared because the handle no longer names a window.
         s.hwnd = nullptr;
         return blt(p, back);
       }},
      {"an inverted rectangle", DDERR_INVALIDRECT,
       [&](Screen& s, auto back) {
         LPDIRECTDRAWSURFACE p = s.ClippedPrimary();
         RECT dest{740, 50, 100, 450};
         const HRESULT r = p->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr);
         p->Release();
         return r;
       }},
      {"the primary as source", DDERR_INVALIDPARAMS,
       [&](Screen& s, auto) {
         LPDIRECTDRAWSURFACE p = s.ClippedPrimary();
         LPDIRECTDRAWSURFACE q = s.Primary();
         const HRESULT r = blt(p, q);
         // `blt` released only `p`, the target, so the source primary is released here.
         q->Release();
         return r;
       }},
      {"a stretch between off-screen surfaces", DDERR_INVALIDPARAMS,
       [&](Screen& s, auto back) {
         LPDIRECTDRAWSURFACE other = s.Offscreen(640, 400);
         // Null rectangles stand for whole surfaces, so this asks for 320 x 200 to be stretched to
         // 640 x 400.
         const HRESULT r = other->Blt(nullptr, back, nullptr, DDBLT_WAIT, nullptr);
         other->Release();
         return r;
       }},
  };
  for (const Case& c : cases) {
    Screen screen(32, true);
    LPDIRECTDRAWSURFACE back = screen.Offscreen(320, 200);
    EXPECT_EQ(c.run(screen, back), c.result) << c.name;
    EXPECT_EQ(headless::PresentCount(), 0) << c.name;
    back->Release();
  }
}

// The destination in client coordinates must fit the host's int rectangle,
// its far edges included: each limit is tried on both sides.
TEST(PresentEdges, ClientRectanglesAtTheIntegerLimits) {
  constexpr LONG Min = INT_MIN;
  constexpr LONG Max = INT_MAX;
  const struct {
    const char* name;
    POINT window;  // the client's corner on the screen
    RECT dest;     // screen coordinates
    bool shown;
  } cases[] = {
      {"left at INT_MIN", {100, 50}, {Min + 100, 0, Min + 110, 10}, true},
      {"left one below INT_MIN", {100, 50}, {Min + 99, 0, Min + 109, 10}, false},
      {"top at INT_MIN", {100, 50}, {0, Min + 50, 10, Min + 60}, true},
      {"top one below INT_MIN", {100, 50}, {0, Min + 49, 10, Min + 59}, false},
      {"width INT_MAX", {100, 50}, {-1, 0, Max - 1, 10}, true},
      {"width INT_MAX + 1", {100, 50}, {-2, 0, Max - 1, 10}, false},
      {"height INT_MAX", {100, 50}, {0, -1, 10, Max - 1}, true},
      {"height INT_MAX + 1", {100, 50}, {0, -2, 10, Max - 1}, false},
      // A window hanging off the top left moves client coordinates up.
      {"right edge at INT_MAX", {-100, -50}, {0, 0, Max - 100, 10}, true},
      {"right edge past INT_MAX", {-100, -50}, {0, 0, Max - 99, 10}, false},
      {"bottom edge at INT_MAX", {-100, -50}, {0, 0, 10, Max - 50}, true},
      {"bottom edge past INT_MAX", {-100, -50}, {0, 0, 10, Max - 49}, false},
  };
  // Client left is dest.left - window.x: Min + 100 - 100 is just INT_MIN, and Min + 99 - 100 is
  // one too low. A width of (Max - 1) - (-1) is INT_MAX, and starting at -2 makes it one too
  // large. With the window at -100, a right edge of Max - 100 lands on INT_MAX and Max - 99 goes
  // past it.
  for (const auto& c : cases) {
    Screen screen(32, true);
    // `window` can serve as the client's corner only because the window has no frame to push the
    // client area inwards.
    ASSERT_TRUE(SetWindowPos(screen.hwnd, nullptr, c.window.x, c.window.y, ClientW, ClientH, SWP_SHOWWINDOW));
    LPDIRECTDRAWSURFACE back = screen.Offscreen(320, 200);
    LPDIRECTDRAWSURFACE primary = screen.ClippedPrimary();
    RECT dest = c.dest;
    EXPECT_EQ(primary->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), c.shown ? DD_OK : DDERR_INVALIDRECT)
        << c.name;
    // Expecting exactly 1 works because the count starts over with each Screen. It is an ASSERT
    // since Frames().back() below needs a frame to exist.
    ASSERT_EQ(headless::PresentCount(), c.shown ? 1 : 0) << c.name;
    if (c.shown) {
      const host::Rect got = headless::Frames().back().dest;
      // Widened before subtracting, so the expected values cannot overflow themselves.
      EXPECT_EQ(got.x, std::int64_t{dest.left} - c.window.x) << c.name;
      EXPECT_EQ(got.y, std::int64_t{dest.top} - c.window.y) << c.name;
      EXPECT_EQ(got.width, std::int64_t{dest.right} - dest.left) << c.name;
      EXPECT_EQ(got.height, std::int64_t{dest.bottom} - dest.top) << c.name;
    }
    primary->Release();
    back->Release();
  }
}

TEST(VerticalBlank, EachWaitIsOneHostWait) {
  Screen screen(32);
  EXPECT_EQ(screen.dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
  EXPECT_EQ(screen.dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
  EXPECT_EQ(headless::VerticalBlankCount(), 2);
  // A wait without a mode flag is refused before it reaches the host, so the count stays at 2.
  EXPECT_NE(screen.dd->WaitForVerticalBlank(0, nullptr), DD_OK);
  EXPECT_EQ(headless::VerticalBlankCount(), 2);
}

}  // namespace
