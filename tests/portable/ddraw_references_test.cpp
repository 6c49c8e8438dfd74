// Reference counts of the DirectDraw objects, and the surfaces' device contexts.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

using namespace portabletest;

// Follows the live object counts while surfaces, a clipper and a device context are made and
// released, then checks how a surface lends out its device context. Counts are compared with a
// census taken at the start, so objects that already existed do not matter. The order of releases
// is the point: the DirectDraw object goes before its surfaces, and a surface before its device
// context.
TEST(References, EachObjectGoesWithItsLastReleaseAndSurfacesOutliveTheirDirectDraw) {
  const portable::DirectDrawCensus start = portable::LiveDirectDrawObjects();
  const portable::GdiCensus gdiStart = portable::LiveGdiObjects();
  {
    // The inner block ends the Screen before the final census is taken.
    Screen screen(32);
    LPDIRECTDRAWSURFACE back = screen.Offscreen(32, 16);
    LPDIRECTDRAWSURFACE primary = screen.Primary();
    LPDIRECTDRAWCLIPPER clipper = nullptr;
    ASSERT_EQ(screen.dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
    HDC dc = nullptr;
    ASSERT_EQ(back->GetDC(&dc), DD_OK);

    portable::DirectDrawCensus now = portable::LiveDirectDrawObjects();
    EXPECT_EQ(now.directDraws, start.directDraws + 1);
    EXPECT_EQ(now.surfaces, start.surfaces + 2);
    EXPECT_EQ(now.clippers, start.clippers + 1);
    EXPECT_EQ(portable::LiveGdiObjects().deviceContexts, gdiStart.deviceContexts + 1);

    // Setting the clipper took no reference: one release ends it.
    EXPECT_EQ(clipper->Release(), 0u);
    EXPECT_EQ(screen.dd->Release(), 0u);
    // The release above ended the object, so the fixture must not keep a pointer to it.
    screen.dd = nullptr;
    now = portable::LiveDirectDrawObjects();
    EXPECT_EQ(now.directDraws, start.directDraws);
    EXPECT_EQ(now.clippers, start.clippers);
    EXPECT_EQ(now.surfaces, start.surfaces + 2);

    // The surfaces still hold their memory after their DirectDraw object is gone.
    DDBLTFX fx{};
    fx.dwSize = sizeof(DDBLTFX);
    fx.dwFillColor = 0x123456;
    EXPECT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    EXPECT_EQ(Pixel(back, 31, 15), 0x123456u);

    // A surface released with its device context still out takes the context along.
    EXPECT_EQ(back->Release(), 0u);
    EXPECT_EQ(primary->Release(), 0u);
    EXPECT_EQ(portable::LiveGdiObjects().deviceContexts, gdiStart.deviceContexts);
    HDC memory = CreateCompatibleDC(nullptr);
    // `dc` outlived its surface here; drawing to it has to fail instead of reaching memory that is
    // gone.
    EXPECT_EQ(BitBlt(dc, 0, 0, 1, 1, memory, 0, 0, SRCCOPY), FALSE);
    DeleteDC(memory);
  }
  const portable::DirectDrawCensus end = portable::LiveDirectDrawObjects();
  EXPECT_EQ(end.surfaces, start.surfaces);
  EXPECT_EQ(end.directDraws, start.directDraws);
}

TEST(DeviceContext, OneAtATimeAndOnlyItsOwnGoesBack) {
  Screen screen(16);
  LPDIRECTDRAWSURFACE s = screen.Offscreen(8, 8);
  LPDIRECTDRAWSURFACE t = screen.Offscreen(8, 8);
  HDC dc = nullptr, second = nullptr, other = nullptr;
  ASSERT_EQ(s->GetDC(&dc), DD_OK);
  EXPECT_NE(dc, nullptr);
  EXPECT_NE(s->GetDC(&second), DD_OK);
  EXPECT_EQ(second, nullptr);
  ASSERT_EQ(t->GetDC(&other), DD_OK);
  // `other` belongs to `t`, and the refusal must leave the loan of `dc` intact, as its successful
  // return two lines on shows.
  EXPECT_EQ(s->ReleaseDC(other), DDERR_INVALIDPARAMS);
  EXPECT_EQ(s->ReleaseDC(nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
  // A context goes back once. After that the surface can lend one again.
  EXPECT_EQ(s->ReleaseDC(dc), DDERR_INVALIDPARAMS);
  ASSERT_EQ(s->GetDC(&second), DD_OK);
  EXPECT_EQ(s->ReleaseDC(second), DD_OK);
  EXPECT_EQ(t->ReleaseDC(other), DD_OK);
  // Lending a device context and taking it back leaves no lock behind.
  EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
  s->Release();
  t->Release();
}

}  // namespace
