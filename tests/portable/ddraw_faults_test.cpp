// The DirectDraw fault points: each fails the call it names, when it is asked to.
#include <gtest/gtest.h>

#include <functional>

#include "fixture.h"

namespace {

using namespace portabletest;

// Checks the named fault points one by one. Each table row pairs a name with a lambda that makes
// that call on a Screen and reports whether it worked, and one loop arms portable::FailCall for
// the name and runs the lambda repeatedly. The lambdas save the result first and release what they
// made before returning it, so a failed run leaves nothing behind for the next one.
struct Fault {
  const char* name;
  std::function<bool(Screen&)> succeeds;  // makes exactly one call of the named operation
};

// Locks `p`, unlocks it if the lock held, and hands it to `done`; whether
// each step succeeded.
struct LockOutcome {
  bool locked;
  bool unlocked;
};
// `p` must not be null, and the caller's reference to it is used up when `done` releases it.
// Unlock is tried only after a successful Lock, so a failed Lock reports both steps as failed.
template <typename Done>
LockOutcome LockCycle(LPDIRECTDRAWSURFACE p, const Done& done) {
  DDSURFACEDESC d{};
  d.dwSize = sizeof(DDSURFACEDESC);
  const bool locked = p->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) == DD_OK;
  const bool unlocked = locked && p->Unlock(nullptr) == DD_OK;
  // Comes last because the release may end the surface.
  done(p);
  return LockOutcome{locked, unlocked};
}

TEST(Faults, EachNamedCallFailsExactlyWhenChosen) {
  // Releases `o` if there is one and tells whether there was. Taking an IUnknown lets surfaces,
  // clippers and DirectDraw objects share it.
  const auto done = [](IUnknown* o) {
    if (o != nullptr) o->Release();
    return o != nullptr;
  };
  const Fault faults[] = {
      {"LoadLibraryA",
       [](Screen&) {
         HMODULE m = LoadLibraryA("DDraw.dll");
         if (m != nullptr) FreeLibrary(m);
         return m != nullptr;
       }},
      {"GetProcAddress",
       [](Screen& s) { return GetProcAddress(s.module, "DirectDrawCreate") != nullptr; }},
      {"DirectDrawCreate",
       [&](Screen& s) {
         // A junk non-null start exposes a failed creation that does not store null. `done` runs
         // only on success, so the junk is never released.
         LPDIRECTDRAW dd = reinterpret_cast<LPDIRECTDRAW>(&s);  // must be overwritten
         const bool ok = s.create(nullptr, &dd, nullptr) == DD_OK;
         if (!ok && dd != nullptr) ADD_FAILURE() << "a failed creation left an object";
         return ok && done(ok ? dd : nullptr);
       }},
      {"SetCooperativeLevel", [](Screen& s) { return s.dd->SetCooperativeLevel(s.hwnd, DDSCL_NORMAL) == DD_OK; }},
      {"CreateSurface.primary", [&](Screen& s) { return done(s.Primary()); }},
      {"CreateSurface", [&](Screen& s) { return done(s.Offscreen(4, 4)); }},
      {"Lock.primary", [&](Screen& s) { return LockCycle(s.Primary(), done).locked; }},
      {"Unlock.primary", [&](Screen& s) { return LockCycle(s.Primary(), done).unlocked; }},
      {"Lock", [&](Screen& s) { return LockCycle(s.Offscreen(4, 4), done).locked; }},
      {"Unlock", [&](Screen& s) { return LockCycle(s.Offscreen(4, 4), done).unlocked; }},
      {"GetDC",
       [&](Screen& s) {
         LPDIRECTDRAWSURFACE p = s.Offscreen(4, 4);
         HDC dc = nullptr;
         const bool ok = p->GetDC(&dc) == DD_OK;
         if (ok) p->ReleaseDC(dc);
         done(p);
         return ok && dc != nullptr;
       }},
      {"ReleaseDC",
       [&](Screen& s) {
         LPDIRECTDRAWSURFACE p = s.Offscreen(4, 4);
         HDC dc = nullptr;
         p->GetDC(&dc);
         const bool ok = p->ReleaseDC(dc) == DD_OK;
         // Releasing the surface also ends a device context that is still out, so a failed
         // ReleaseDC does not carry over into the next call.
         done(p);
         return ok;
       }},
      {"CreateClipper",
       [&](Screen& s) {
         LPDIRECTDRAWCLIPPER c = nullptr;
         const bool ok = s.dd->CreateClipper(0, &c, nullptr) == DD_OK;
         if (!ok && c != nullptr) ADD_FAILURE() << "a failed creation left a clipper";
         // `done` stands first so that the clipper is released whatever `ok` is; the other order
         // would skip it on failure.
         return done(c) && ok;
       }},
      {"SetHWnd",
       [&](Screen& s) {
         LPDIRECTDRAWCLIPPER c = nullptr;
         s.dd->CreateClipper(0, &c, nullptr);
         const bool ok = c->SetHWnd(0, s.hwnd) == DD_OK;
         done(c);
         return ok;
       }},
      {"SetClipper",
       [&](Screen& s) {
         LPDIRECTDRAWCLIPPER c = nullptr;
         s.dd->CreateClipper(0, &c, nullptr);
         LPDIRECTDRAWSURFACE p = s.Primary();
         const bool ok = p->SetClipper(c) == DD_OK;
         // The surface goes first, so it never outlives the clipper set on it.
         done(p);
         done(c);
         return ok;
       }},
      {"Blt.lost",
       [&](Screen& s) {
         LPDIRECTDRAWSURFACE back = s.Offscreen(320, 200);
         // Each run needs a new primary, because one that has been lost stays lost and call 3
         // could then not succeed.
         LPDIRECTDRAWSURFACE p = s.ClippedPrimary();
         const HRESULT r = p->Blt(nullptr, back, nullptr, DDBLT_WAIT, nullptr);
         done(p);
         done(back);
         return r == DD_OK;
       }},
  };
  for (const Fault& f : faults) {
    Screen screen(32);
    ASSERT_NE(screen.dd, nullptr);
    // Counting starts here, after the fixture's own calls. The second call
    // fails and no other: each call is counted once.
    portable::ClearFaults();
    portable::FailCall(f.name, 2);
    EXPECT_TRUE(f.succeeds(screen)) << f.name << ", call 1";
    EXPECT_FALSE(f.succeeds(screen)) << f.name << ", call 2";
    EXPECT_TRUE(f.succeeds(screen)) << f.name << ", call 3";
    // With a count of -1 the failure does not run out, unlike the single one above, so both calls
    // that follow must fail.
    portable::FailCall(f.name, 1, -1);
    EXPECT_FALSE(f.succeeds(screen)) << f.name << ", every call";
    EXPECT_FALSE(f.succeeds(screen)) << f.name << ", every call";
  }
}

}  // namespace
