// The sprite: clipping to the target, frames side by side, the colour key,
// and no access outside either surface whatever its fields hold.
#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <vector>

#include "fixtures.h"
#include "harness.h"
#include "presentation/_sprite.h"

namespace {

// Records what the sprite asks of the surfaces and answers with scripted results.
struct RecordingSurface : IDirectDrawSurface {
  // One BltFast call as it arrived. The rectangle is kept by value because the call passes only a
  // pointer, which need not outlive the call.
  struct Blit {
    DWORD x, y;
    IDirectDrawSurface* source;
    RECT rect;
    DWORD flags;
  };
  std::vector<Blit> blits;
  std::vector<DDCOLORKEY> keys;
  std::vector<DWORD> keyFlags;
  std::deque<HRESULT> results;  // BltFast answers, DD_OK once used up

  // Recorders are plain members of Pair, so releasing one must not delete it.
  ULONG Release() override { return 0; }
  HRESULT Blt(LPRECT, IDirectDrawSurface*, LPRECT, DWORD, LPDDBLTFX) override { return DD_OK; }
  // The call is recorded before its answer is chosen, so attempts that fail are counted too; the
  // retry test depends on that. The rectangle is dereferenced, so a null one, which DirectDraw
  // reads as the whole surface, can't be used with this recorder.
  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, LPRECT rect, DWORD flags) override {
    blits.push_back({x, y, source, *rect, flags});
    if (results.empty()) return DD_OK;
    const HRESULT r = results.front();
    results.pop_front();
    return r;
  }
  HRESULT GetDC(HDC*) override { return DD_OK; }
  HRESULT Lock(LPRECT, LPDDSURFACEDESC, DWORD, HANDLE) override { return DD_OK; }
  HRESULT ReleaseDC(HDC) override { return DD_OK; }
  HRESULT SetClipper(LPDIRECTDRAWCLIPPER) override { return DD_OK; }
  // Flags and key are pushed together, so the same index in both vectors belongs to one call. The
  // key is copied because only a pointer comes in.
  HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override {
    keyFlags.push_back(flags);
    keys.push_back(*key);
    return DD_OK;
  }
  HRESULT Unlock(LPVOID) override { return DD_OK; }
};

// Two surfaces that have a size and a recorder but no pixels, enough to watch what Draw requests.
// The recorders are declared first and so are destroyed last, which keeps them alive while the
// surfaces pointing at them go away.
struct Pair {
  RecordingSurface targetDD, sourceDD;
  CSurface target, source;
  Pair(int tw, int th, int sw, int sh) {
    target.Width = tw;
    target.Height = th;
    target.DDSurface = &targetDD;
    source.Width = sw;
    source.Height = sh;
    source.DDSurface = &sourceDD;
  }
};

// One placement and the blit it should cause. dx, dy and rect are compared only when drawn is
// true. The right and bottom of rect are exclusive, and its coordinates are those of the whole
// source picture, not of the frame.
struct ClipCase {
  const char* name;
  int targetW, targetH, sourceW, sourceH;
  int x, y, frameCount, frame;
  bool drawn;
  DWORD dx, dy;
  RECT rect;
};

// A frame is the source width divided by FrameCount, rounded down. For "frame 1 of 2 at X -5", 64
// / 2 gives 32 columns starting at 32; the 5 columns left of the target are cut, so columns 37 to
// 64 land at x 0. For "width 10 in 3 frames", each frame is 3 wide, frame 2 is 6 to 9, and the
// last column belongs to no frame.
TEST(Sprite, ClipsToTheTargetAtEveryEdge) {
  const ClipCase cases[] = {
      // The tunnel's text picture rising through the back buffer.
      {"Y 200", 320, 200, 320, 750, 0, 200, 1, 0, false, 0, 0, {}},
      {"Y 199", 320, 200, 320, 750, 0, 199, 1, 0, true, 0, 199, {0, 0, 320, 1}},
      {"Y 100", 320, 200, 320, 750, 0, 100, 1, 0, true, 0, 100, {0, 0, 320, 100}},
      {"Y -300", 320, 200, 320, 750, 0, -300, 1, 0, true, 0, 0, {0, 300, 320, 500}},
      {"Y -551", 320, 200, 320, 750, 0, -551, 1, 0, true, 0, 0, {0, 551, 320, 750}},
      {"Y -750", 320, 200, 320, 750, 0, -750, 1, 0, false, 0, 0, {}},
      // Left and right edges.
      {"X -10", 320, 200, 320, 100, -10, 0, 1, 0, true, 0, 0, {10, 0, 320, 100}},
      {"X 10", 320, 200, 320, 100, 10, 0, 1, 0, true, 10, 0, {0, 0, 310, 100}},
      {"X -320", 320, 200, 320, 100, -320, 0, 1, 0, false, 0, 0, {}},
      {"X -319", 320, 200, 320, 100, -319, 0, 1, 0, true, 0, 0, {319, 0, 320, 100}},
      {"X 320", 320, 200, 320, 100, 320, 0, 1, 0, false, 0, 0, {}},
      {"X 319", 320, 200, 320, 100, 319, 0, 1, 0, true, 319, 0, {0, 0, 1, 100}},
      {"Y -Height", 320, 200, 320, 100, 0, -100, 1, 0, false, 0, 0, {}},
      // Wider than the target: cut on both sides.
      {"both sides", 320, 200, 400, 300, -10, -20, 1, 0, true, 0, 0, {10, 20, 330, 220}},
      // Frames side by side.
      {"frame 1 of 2", 320, 200, 64, 10, 0, 0, 2, 1, true, 0, 0, {32, 0, 64, 10}},
      {"frame 1 of 2 at X -5", 320, 200, 64, 10, -5, 3, 2, 1, true, 0, 3, {37, 0, 64, 10}},
      {"frame 0 of 2 at right edge", 40, 200, 64, 10, 20, 0, 2, 0, true, 20, 0, {0, 0, 20, 10}},
      {"frame 1 of 2 at right edge", 40, 200, 64, 10, 20, 0, 2, 1, true, 20, 0, {32, 0, 52, 10}},
      {"width 65 in 2 frames", 320, 200, 65, 10, 0, 0, 2, 1, true, 0, 0, {32, 0, 64, 10}},
      {"width 10 in 3 frames", 320, 200, 10, 4, 0, 0, 3, 2, true, 0, 0, {6, 0, 9, 4}},
      // The ends of the 32-bit range never wrap into view.
      {"X near max", 320, 200, 320, 100, INT_MAX - 5, 0, 1, 0, false, 0, 0, {}},
      {"Y near max", 320, 200, 320, 100, 0, INT_MAX - 5, 1, 0, false, 0, 0, {}},
      {"X min", 320, 200, 320, 100, INT_MIN, 0, 1, 0, false, 0, 0, {}},
      {"Y min", 320, 200, 320, 100, 0, INT_MIN, 1, 0, false, 0, 0, {}},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    Pair p(c.targetW, c.targetH, c.sourceW, c.sourceH);
    CSprite* sprite = CSprite::Create();
    sprite->X = c.x;
    sprite->Y = c.y;
    sprite->FrameCount = c.frameCount;
    sprite->Frame = c.frame;
    sprite->Draw(&p.target, &p.source, SpriteTransparent, 0x1234);
    // Draw stores the size of the whole picture in the sprite, not that of one frame: with 64
    // columns in 2 frames Width is still 64. This holds even when the sprite is entirely out of
    // view.
    EXPECT_EQ(sprite->Width, c.sourceW);
    EXPECT_EQ(sprite->Height, c.sourceH);
    EXPECT_TRUE(p.sourceDD.blits.empty()) << "the source is never a target";
    // A sprite clipped away completely must leave both surfaces alone, so not even the colour key
    // is set.
    if (!c.drawn) {
      EXPECT_TRUE(p.targetDD.blits.empty());
      EXPECT_TRUE(p.sourceDD.keys.empty());
    } else {
      ASSERT_EQ(p.targetDD.blits.size(), 1u);
      const auto& b = p.targetDD.blits[0];
      EXPECT_EQ(b.x, c.dx);
      EXPECT_EQ(b.y, c.dy);
      EXPECT_EQ(b.source, &p.sourceDD);
      EXPECT_EQ(b.rect.left, c.rect.left);
      EXPECT_EQ(b.rect.top, c.rect.top);
      EXPECT_EQ(b.rect.right, c.rect.right);
      EXPECT_EQ(b.rect.bottom, c.rect.bottom);
      // Whatever is copied lies inside both surfaces.
      EXPECT_LE(LONG(b.x) + b.rect.right - b.rect.left, c.targetW);
      // The cast keeps the sum signed, like the rectangle and the target size. For "Y 199" it is
      // 199 + 1 - 0 = 200, exactly the target height.
      EXPECT_LE(LONG(b.y) + b.rect.bottom - b.rect.top, c.targetH);
      EXPECT_GE(b.rect.left, 0);
      EXPECT_LE(b.rect.right, c.sourceW);
    }
    delete sprite;
  }
}

// Later tests set only the fields they vary and rely on these defaults for the rest.
TEST(Sprite, StartsVisibleAtTheOriginWithOneFrame) {
  CSprite* sprite = CSprite::Create();
  EXPECT_TRUE(sprite->Visible);
  EXPECT_EQ(sprite->X, 0);
  EXPECT_EQ(sprite->Y, 0);
  EXPECT_EQ(sprite->Frame, 0);
  EXPECT_EQ(sprite->FrameCount, 1);
  EXPECT_EQ(sprite->Next, 0);
  EXPECT_EQ(sprite->Prev, 0);
  delete sprite;
}

// The key goes to the source surface even for an opaque draw; only the blit flag decides whether
// it is used. Low and high are equal, so the key range is a single colour.
TEST(Sprite, SetsTheKeyAtEveryDrawAndBlitsWithOrWithoutIt) {
  Pair p(320, 200, 320, 750);
  CSprite sprite;
  sprite.Y = 50;
  sprite.Draw(&p.target, &p.source, SpriteTransparent, 0xFFFF);
  sprite.Draw(&p.target, &p.source, SpriteOpaque, 0x00ABCDEF);
  ASSERT_EQ(p.sourceDD.keys.size(), 2u);
  EXPECT_EQ(p.sourceDD.keyFlags[0], DDCKEY_SRCBLT);
  EXPECT_EQ(p.sourceDD.keys[0].dwColorSpaceLowValue, 0xFFFFu);
  EXPECT_EQ(p.sourceDD.keys[0].dwColorSpaceHighValue, 0xFFFFu);
  EXPECT_EQ(p.sourceDD.keyFlags[1], DDCKEY_SRCBLT);
  EXPECT_EQ(p.sourceDD.keys[1].dwColorSpaceLowValue, 0x00ABCDEFu);
  EXPECT_EQ(p.sourceDD.keys[1].dwColorSpaceHighValue, 0x00ABCDEFu);
  ASSERT_EQ(p.targetDD.blits.size(), 2u);
  EXPECT_EQ(p.targetDD.blits[0].flags, DDBLTFAST_SRCCOLORKEY);
  EXPECT_EQ(p.targetDD.blits[1].flags, DDBLTFAST_NOCOLORKEY);
}

// Two "still drawing" answers cost two attempts, and the third gets DD_OK from the emptied queue,
// hence 3 blits. In the DDERR_GENERIC case a second answer is left waiting, so a wrong retry would
// show up as an extra blit.
TEST(Sprite, RetriesTheBlitOnlyWhileStillDrawing) {
  const struct {
    std::deque<HRESULT> results;
    size_t blits;
  } cases[] = {
      {{DDERR_WASSTILLDRAWING, DDERR_WASSTILLDRAWING}, 3},
      {{DDERR_SURFACELOST}, 1},
      {{DDERR_GENERIC, DDERR_WASSTILLDRAWING}, 1},
      {{}, 1},
  };
  for (const auto& c : cases) {
    Pair p(320, 200, 320, 750);
    p.targetDD.results = c.results;
    CSprite sprite;
    sprite.Draw(&p.target, &p.source, SpriteTransparent, 1);
    EXPECT_EQ(p.targetDD.blits.size(), c.blits);
    EXPECT_EQ(p.sourceDD.keys.size(), 1u) << "the key is set once per draw, not per retry";
  }
}

// In "frames narrower than a pixel", 3 columns in 4 frames give a frame width of 0, although frame
// 3 itself is in range.
TEST(Sprite, OutOfRangeFieldsOrMissingSurfacesDrawNothing) {
  const struct {
    const char* name;
    bool visible;
    int frameCount, frame;
    int sourceW, sourceH;
  } cases[] = {
      {"invisible", false, 1, 0, 320, 100},
      {"no frames", true, 0, 0, 320, 100},
      {"negative frame count", true, -2, 0, 320, 100},
      {"frame below 0", true, 2, -1, 320, 100},
      {"frame past the last", true, 2, 2, 320, 100},
      {"frame far past the last", true, 1, 1000000, 320, 100},
      {"frames narrower than a pixel", true, 4, 3, 3, 100},
      {"no rows", true, 1, 0, 320, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pair p(320, 200, c.sourceW, c.sourceH);
    CSprite sprite;
    // This position lies well inside the target, so clipping at an edge can't be what prevents the
    // blit.
    sprite.X = 5;
    sprite.Y = 5;
    sprite.Visible = c.visible;
    sprite.FrameCount = c.frameCount;
    sprite.Frame = c.frame;
    sprite.Draw(&p.target, &p.source, SpriteOpaque, 0);
    EXPECT_TRUE(p.targetDD.blits.empty());
  }

  // Each of the four calls has one unusable surface and one good one. The key list must stay empty
  // as well: a good source is not given a key when the target can't be drawn to.
  Pair p(320, 200, 320, 100);
  CSurface empty;  // a surface whose creation failed
  CSprite sprite;
  sprite.Draw(&p.target, &empty, SpriteTransparent, 0);
  sprite.Draw(&empty, &p.source, SpriteTransparent, 0);
  sprite.Draw(nullptr, &p.source, SpriteTransparent, 0);
  sprite.Draw(&p.target, nullptr, SpriteTransparent, 0);
  EXPECT_TRUE(p.targetDD.blits.empty());
  EXPECT_TRUE(p.sourceDD.keys.empty());
}

// The same clipping seen in the pixels, through the real blit of our layer.
class SpritePixels : public ::testing::TestWithParam<int> {};

TEST_P(SpritePixels, CopiesTheClippedFrameAndSkipsTheKey) {
  harness::Stage stage(GetParam());
  CDisplay& display = *stage.display;
  ASSERT_TRUE(display.Ready());
  CSurface* back = display.Back;
  CSurface* text = display.Bitmaps[TextBitmap];
  fixtures::Scramble(*text, 7, false);
  // The same packed value is written into the picture, passed as the key and compared with what
  // GetPixel returns, so the three agree at either depth.
  const std::uint32_t white = back->RGBToColor(255, 255, 255);
  // Some white in the picture, so the key has something to skip.
  for (int y = 0; y < text->Height; y += 3)
    for (int x = y % 5; x < text->Width; x += 4) text->PutPixel(x, y, white);
  // Neither black nor white, so a pixel the sprite left alone can be told from one that was
  // cleared or wrongly given the key colour. At 16 bits it packs to 0x1108.
  const std::uint32_t marker = back->RGBToColor(16, 32, 64);

  // Y -551 leaves picture rows 551 to 749, which fill target rows 0 to 198, so row 199 must keep
  // the marker. With Y -750 and Y 200 the whole target must keep it.
  const struct {
    int x, y;
    bool transparent;
  } cases[] = {{0, 199, true},  {0, 100, true}, {0, -300, true}, {0, -551, true}, {0, -750, true},
               {-10, 0, false}, {10, -5, true}, {-10, 0, true},  {10, 0, false},  {0, 200, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "X " << c.x << " Y " << c.y << " key " << c.transparent);
    // Repainted for every case, so nothing drawn by the previous one can pass for a result.
    for (int y = 0; y < back->Height; ++y)
      for (int x = 0; x < back->Width; ++x) back->PutPixel(x, y, marker);
    CSprite sprite;
    sprite.X = c.x;
    sprite.Y = c.y;
    sprite.Draw(back, text, c.transparent, white);
    int wrong = 0;
    for (int y = 0; y < back->Height; ++y) {
      for (int x = 0; x < back->Width; ++x) {
        // Works backwards from each target pixel to the picture, without any clipping rectangle,
        // so it doesn't repeat the arithmetic under test. At X -10, target column 0 shows picture
        // column 10; at X 10 it maps to -10, outside the picture, and the marker is expected.
        const int sx = x - c.x;
        const int sy = y - c.y;
        std::uint32_t expected = marker;
        if (sx >= 0 && sx < text->Width && sy >= 0 && sy < text->Height) {
          const std::uint32_t s = text->GetPixel(sx, sy);
          if (!c.transparent || s != white) expected = s;
        }
        // The count rises only on a mismatch, because && skips the increment otherwise. The first
        // three positions are reported and the rest only counted, which keeps a large failure
        // readable.
        if (back->GetPixel(x, y) != expected && ++wrong <= 3)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, SpritePixels, ::testing::Values(16, 32));

}  // namespace
