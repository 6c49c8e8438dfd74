// The per-frame paths of our DirectDraw on the headless host (which only
// counts presents, so the present figure is our own overhead), and the
// one-off picture loading.
#include <benchmark/benchmark.h>

#include <vector>

#include "bmp_reader.h"
#include "faults.h"
#include "fixture.h"
#include "headless_host.h"
#include "internal.h"
#include "resources.h"
#include "win32_ddraw.h"

namespace {

using portabletest::Screen;

// Surfaces a benchmark made, released before its screen goes.
struct Made {
  std::vector<LPDIRECTDRAWSURFACE> surfaces;
  // Each surface goes through here as it is created and comes back unchanged, so creation and
  // registration fit in one expression. A null is recorded too, which is why the destructor tests
  // for it.
  LPDIRECTDRAWSURFACE operator()(LPDIRECTDRAWSURFACE s) {
    surfaces.push_back(s);
    return s;
  }
  // Locals are destroyed in reverse order, so this runs ahead of the screen's destructor only
  // where Made is declared after Screen, as each benchmark here does.
  ~Made() {
    for (LPDIRECTDRAWSURFACE s : surfaces)
      if (s != nullptr) s->Release();
  }
};

void BM_PresentBlt(benchmark::State& state) {
  Screen screen(static_cast<int>(state.range(0)));
  Made made;
  LPDIRECTDRAWSURFACE back = made(screen.Offscreen(320, 200));
  LPDIRECTDRAWSURFACE primary = made(screen.ClippedPrimary());
  // Right and bottom are exclusive: the target is 640 x 300, so the 320 x 200 source is stretched
  // 2 times across and 1.5 times down.
  RECT dest{0, 30, 640, 330};
  for (auto _ : state) benchmark::DoNotOptimize(primary->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr));
}
BENCHMARK(BM_PresentBlt)->Arg(16)->Arg(32);

void BM_ColourFill(benchmark::State& state) {
  Screen screen(static_cast<int>(state.range(0)));
  Made made;
  LPDIRECTDRAWSURFACE back = made(screen.Offscreen(320, 200));
  // Zero initialisation also leaves the fill colour at 0.
  DDBLTFX fx{};
  fx.dwSize = sizeof(DDBLTFX);
  for (auto _ : state) benchmark::DoNotOptimize(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
  state.SetItemsProcessed(state.iterations() * 320 * 200);
}
BENCHMARK(BM_ColourFill)->Arg(16)->Arg(32);

// The scrolling text: 320 x 200 of a 320 x 750 picture, keyed or not.
void BM_BltFastSprite(benchmark::State& state) {
  Screen screen(static_cast<int>(state.range(0)));
  Made made;
  LPDIRECTDRAWSURFACE back = made(screen.Offscreen(320, 200));
  LPDIRECTDRAWSURFACE text = made(screen.Offscreen(320, 750));
  // Low and high are equal, so the key covers the single value 0.
  DDCOLORKEY key{0, 0};
  text->SetColorKey(DDCKEY_SRCBLT, &key);
  // Rows 300 to 499 of the picture, 200 in all, which fill the back buffer exactly without
  // clipping.
  RECT rect{0, 300, 320, 500};
  // The key stays set on the surface in both cases; this flag alone decides whether the copy tests
  // it.
  const DWORD flags = state.range(1) != 0 ? DDBLTFAST_SRCCOLORKEY : DDBLTFAST_NOCOLORKEY;
  for (auto _ : state) benchmark::DoNotOptimize(back->BltFast(0, 0, text, &rect, flags));
  state.SetItemsProcessed(state.iterations() * 320 * 200);
}
BENCHMARK(BM_BltFastSprite)->Args({16, 1})->Args({32, 1})->Args({32, 0});

// Loading the text picture: parse, then copy into a surface.
void BM_LoadPicture(benchmark::State& state) {
  Screen screen(static_cast<int>(state.range(0)));
  Made made;
  LPDIRECTDRAWSURFACE surface = made(screen.Offscreen(320, 750));
  for (auto _ : state) {
    auto bitmap = static_cast<HBITMAP>(LoadImageA(portable::ProgramModule(), MAKEINTRESOURCEA(201), IMAGE_BITMAP, 0,
                                                  0, LR_CREATEDIBSECTION));
    HDC memory = CreateCompatibleDC(nullptr);
    SelectObject(memory, bitmap);
    HDC dc = nullptr;
    surface->GetDC(&dc);
    BitBlt(dc, 0, 0, 320, 750, memory, 0, 0, SRCCOPY);
    surface->ReleaseDC(dc);
    // The DC goes first, because GDI does not delete a bitmap that is still selected into one.
    DeleteDC(memory);
    DeleteObject(bitmap);
  }
  state.SetItemsProcessed(state.iterations() * 320 * 750);
}
BENCHMARK(BM_LoadPicture)->Arg(16)->Arg(32);

void BM_ReadBmp(benchmark::State& state) {
  const portable::EmbeddedResource* r = portable::FindResource(static_cast<int>(state.range(0)), portable::ResourceBitmap);
  for (auto _ : state) benchmark::DoNotOptimize(portable::bmp::Read(std::span(r->data, r->size)));
  // The rate counts the resource's stored bytes, not the decoded pixels.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(r->size));
}
BENCHMARK(BM_ReadBmp)->Arg(201)->Arg(204);

}  // namespace
