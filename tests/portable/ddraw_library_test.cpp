// Loading DirectDraw: the one library name, its one export, and the
// creation's refusals.
#include <gtest/gtest.h>

#include <utility>

#include "fixture.h"

namespace {

using namespace portabletest;

// Checks the load, lookup and creation calls that the Screen fixture also depends on: the library
// name matches in any letter case, the export name only exactly, and bad creation arguments are
// refused.
TEST(Library, LoadsOnlyItsOwnNameAndExportsOnlyTheCreation) {
  Screen screen(32);
  const std::pair<const char*, bool> names[] = {
      {"DDraw.dll", true}, {"ddraw.dll", true}, {"DDRAW.DLL", true}, {"DDraw.dl", false},
      {"DDraw.dll2", false}, {"user32.dll", false}, {"", false}, {nullptr, false}};
  for (const auto& [name, known] : names) {
    HMODULE m = LoadLibraryA(name);
    EXPECT_EQ(m != nullptr, known) << (name ? name : "(null)");
    if (m != nullptr) {
      // A repeated load gives the handle the fixture already holds. Each one is paired with a
      // FreeLibrary, and the fixture's module is still used further down.
      EXPECT_EQ(m, screen.module);
      EXPECT_EQ(FreeLibrary(m), TRUE);
    }
  }
  EXPECT_NE(GetProcAddress(screen.module, "DirectDrawCreate"), nullptr);
  for (const char* other : {"DirectDrawCreateEx", "directdrawcreate", "DirectDrawEnumerateA", ""})
    EXPECT_EQ(GetProcAddress(screen.module, other), nullptr) << other;
  // An ordinal is a small integer in place of a name pointer, so it must be refused without being
  // read as a string.
  EXPECT_EQ(GetProcAddress(screen.module, MAKEINTRESOURCEA(1)), nullptr);
  EXPECT_EQ(GetProcAddress(portable::ProgramModule(), "DirectDrawCreate"), nullptr);
  EXPECT_EQ(FreeLibrary(portable::ProgramModule()), FALSE);

  LPDIRECTDRAW dd = nullptr;
  GUID guid{};
  EXPECT_EQ(screen.create(&guid, &dd, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(dd, nullptr);
  EXPECT_EQ(screen.create(nullptr, nullptr, nullptr), DDERR_INVALIDPARAMS);
}

}  // namespace
