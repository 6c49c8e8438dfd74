// The names of the calls tests can make fail: one checked list. A misspelt
// name is refused at once instead of never firing, and every listed name is
// one the layer consults, so naming it provokes a real failure.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "faults.h"
#include "harness.h"

namespace {

TEST(Faults, UnknownNamesAreRefused) {
  for (const char* name : {"CreateWindowEx", "Blt", "lock", "CreateSurface.back", "LoadImageA ", ""}) {
    EXPECT_THROW(portable::FailCall(name), std::invalid_argument) << '"' << name << '"';
    EXPECT_THROW(portable::CallCount(name), std::invalid_argument) << '"' << name << '"';
  }
}

TEST(Faults, EveryNamedCallIsConsultedByAStartAndAPresent) {
  {
    harness::Stage stage(32);
    stage.display->Flip(WaitForVerticalBlank);
  }
  for (const std::string_view name : portable::FaultNames)
    EXPECT_GT(portable::CallCount(std::string(name)), 0) << name << " is in FaultNames but never consulted";
}

}  // namespace
