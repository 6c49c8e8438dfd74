// A lost screen: the old primary stays lost, surfaces made before the loss
// stay usable, and an injected loss hits the chosen present and stays.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

using namespace portabletest;

TEST(LostScreen, TheOldPrimaryStaysLostWhileOlderSurfacesStayValid) {
  Screen screen(16);
  LPDIRECTDRAWSURFACE back = screen.Offscreen(320, 200);
  LPDIRECTDRAWSURFACE primary = screen.ClippedPrimary();
  const DDSURFACEDESC before = Describe(back);
  RECT dest{100, 50, 740, 450};
  ASSERT_EQ(primary->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);

  portable::MarkScreenLost();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(primary->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  DDSURFACEDESC d{};
  d.dwSize = sizeof(DDSURFACEDESC);
  EXPECT_EQ(primary->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  HDC dc = nullptr;
  EXPECT_EQ(primary->GetDC(&dc), DDERR_SURFACELOST);
  EXPECT_EQ(headless::PresentCount(), 1);

  // The back buffer made before the loss is still the same memory, and usable.
  EXPECT_EQ(Describe(back).lpSurface, before.lpSurface);
  DDBLTFX fx{};
  fx.dwSize = sizeof(DDBLTFX);
  fx.dwFillColor = 0x07E0;
  EXPECT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  EXPECT_EQ(Pixel(back, 319, 199), 0x07E0u);

  // A primary made afterwards works, from the old DirectDraw object or a new one.
  LPDIRECTDRAWSURFACE again = screen.ClippedPrimary();
  EXPECT_EQ(again->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  LPDIRECTDRAW fresh = nullptr;
  ASSERT_EQ(screen.create(nullptr, &fresh, nullptr), DD_OK);
  LPDIRECTDRAWSURFACE thirdPrimary = nullptr;
  DDSURFACEDESC pd{};
  pd.dwSize = sizeof(DDSURFACEDESC);
  pd.dwFlags = DDSD_CAPS;
  pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  ASSERT_EQ(fresh->CreateSurface(&pd, &thirdPrimary, nullptr), DD_OK);
  EXPECT_EQ(thirdPrimary->Lock(nullptr, &pd, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(thirdPrimary->Unlock(nullptr), DD_OK);
  EXPECT_EQ(primary->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(headless::PresentCount(), 2);

  thirdPrimary->Release();
  fresh->Release();
  again->Release();
  primary->Release();
  back->Release();
}

TEST(LostScreen, TheInjectedLossHitsTheChosenPresentAndStays) {
  Screen screen(32);
  LPDIRECTDRAWSURFACE back = screen.Offscreen(320, 200);
  LPDIRECTDRAWSURFACE primary = screen.ClippedPrimary();
  RECT dest{100, 50, 740, 450};
  portable::FailCall("Blt.lost", 2);
  EXPECT_EQ(primary->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(primary->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(primary->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  // Blits between off-screen surfaces do not count as presents.
  DDBLTFX fx{};
  fx.dwSize = sizeof(DDBLTFX);
  EXPECT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  LPDIRECTDRAWSURFACE again = screen.ClippedPrimary();
  EXPECT_EQ(again->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(headless::PresentCount(), 2);
  again->Release();
  primary->Release();
  back->Release();
}

}  // namespace
