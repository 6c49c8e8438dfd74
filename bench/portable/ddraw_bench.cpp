// The per-frame paths of our DirectDraw on the headless host (which only
// counts presents, so the present figure is our own overhead), and the
// one-off picture loading.
#include <benchmark/benchmark.h>

#include "bmp_reader.h"
#include "faults.h"
#include "headless_host.h"
#include "internal.h"
#include "resources.h"
#include "win32.h"

namespace {

using CreateFunction = HRESULT(WINAPI*)(GUID*, LPDIRECTDRAW*, IUnknown*);

// A headless screen of `depth`, a window, a DirectDraw object and surfaces.
struct Rig {
  explicit Rig(int depth) {
    headless::Config config;
    config.screen.bitsPerPixel = depth;
    headless::Reset(config);
    portable::ClearFaults();
    portable::ResetUser();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = portable::ProgramModule();
    wc.lpszClassName = "PortableBench";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, "PortableBench", "bench", WS_POPUP | WS_VISIBLE, 0, 0, 640, 360, nullptr, nullptr,
                           portable::ProgramModule(), nullptr);
    module = LoadLibraryA("DDraw.dll");
    auto create = reinterpret_cast<CreateFunction>(reinterpret_cast<void*>(GetProcAddress(module, "DirectDrawCreate")));
    create(nullptr, &dd, nullptr);
    dd->SetCooperativeLevel(hwnd, DDSCL_NORMAL);
  }
  ~Rig() {
    for (LPDIRECTDRAWSURFACE s : made) s->Release();
    if (clipper != nullptr) clipper->Release();
    dd->Release();
    FreeLibrary(module);
    DestroyWindow(hwnd);
  }

  LPDIRECTDRAWSURFACE Offscreen(int w, int h) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof(DDSURFACEDESC);
    d.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    d.dwWidth = static_cast<DWORD>(w);
    d.dwHeight = static_cast<DWORD>(h);
    LPDIRECTDRAWSURFACE s = nullptr;
    dd->CreateSurface(&d, &s, nullptr);
    made.push_back(s);
    return s;
  }

  LPDIRECTDRAWSURFACE Primary() {
    DDSURFACEDESC d{};
    d.dwSize = sizeof(DDSURFACEDESC);
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    LPDIRECTDRAWSURFACE s = nullptr;
    dd->CreateSurface(&d, &s, nullptr);
    dd->CreateClipper(0, &clipper, nullptr);
    clipper->SetHWnd(0, hwnd);
    s->SetClipper(clipper);
    made.push_back(s);
    return s;
  }

  HWND hwnd = nullptr;
  HMODULE module = nullptr;
  LPDIRECTDRAW dd = nullptr;
  LPDIRECTDRAWCLIPPER clipper = nullptr;
  std::vector<LPDIRECTDRAWSURFACE> made;
};

void BM_PresentBlt(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  LPDIRECTDRAWSURFACE back = rig.Offscreen(320, 200);
  LPDIRECTDRAWSURFACE primary = rig.Primary();
  RECT dest{0, 30, 640, 330};
  for (auto _ : state) benchmark::DoNotOptimize(primary->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr));
}
BENCHMARK(BM_PresentBlt)->Arg(16)->Arg(32);

void BM_ColourFill(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  LPDIRECTDRAWSURFACE back = rig.Offscreen(320, 200);
  DDBLTFX fx{};
  fx.dwSize = sizeof(DDBLTFX);
  for (auto _ : state) benchmark::DoNotOptimize(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
  state.SetItemsProcessed(state.iterations() * 320 * 200);
}
BENCHMARK(BM_ColourFill)->Arg(16)->Arg(32);

// The scrolling text: 320 x 200 of a 320 x 750 picture, keyed or not.
void BM_BltFastSprite(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  LPDIRECTDRAWSURFACE back = rig.Offscreen(320, 200);
  LPDIRECTDRAWSURFACE text = rig.Offscreen(320, 750);
  DDCOLORKEY key{0, 0};
  text->SetColorKey(DDCKEY_SRCBLT, &key);
  RECT rect{0, 300, 320, 500};
  const DWORD flags = state.range(1) != 0 ? DDBLTFAST_SRCCOLORKEY : DDBLTFAST_NOCOLORKEY;
  for (auto _ : state) benchmark::DoNotOptimize(back->BltFast(0, 0, text, &rect, flags));
  state.SetItemsProcessed(state.iterations() * 320 * 200);
}
BENCHMARK(BM_BltFastSprite)->Args({16, 1})->Args({32, 1})->Args({32, 0});

// Loading the text picture: parse, then copy into a surface.
void BM_LoadPicture(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  LPDIRECTDRAWSURFACE surface = rig.Offscreen(320, 750);
  for (auto _ : state) {
    auto bitmap = static_cast<HBITMAP>(LoadImageA(portable::ProgramModule(), MAKEINTRESOURCEA(201), IMAGE_BITMAP, 0,
                                                  0, LR_CREATEDIBSECTION));
    HDC memory = CreateCompatibleDC(nullptr);
    SelectObject(memory, bitmap);
    HDC dc = nullptr;
    surface->GetDC(&dc);
    BitBlt(dc, 0, 0, 320, 750, memory, 0, 0, SRCCOPY);
    surface->ReleaseDC(dc);
    DeleteDC(memory);
    DeleteObject(bitmap);
  }
  state.SetItemsProcessed(state.iterations() * 320 * 750);
}
BENCHMARK(BM_LoadPicture)->Arg(16)->Arg(32);

void BM_ReadBmp(benchmark::State& state) {
  const portable::EmbeddedResource* r = portable::FindResource(static_cast<int>(state.range(0)), portable::ResourceBitmap);
  for (auto _ : state) benchmark::DoNotOptimize(portable::bmp::Read(std::span(r->data, r->size)));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(r->size));
}
BENCHMARK(BM_ReadBmp)->Arg(201)->Arg(204);

}  // namespace
