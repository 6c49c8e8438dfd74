// Shared set-up of the torus tests: a prepared scene drawn from a fresh
// generator, as when the torus is the first to draw random numbers.
#pragma once

#include <memory>

#include "harness.h"
#include "torus/TTorus.h"

namespace torus_test {

// Value-initialised like the driver's `new CTorus()`: every field zero.
inline std::unique_ptr<CTorus> PreparedTorus(CWindow* window = nullptr,
                                             CDisplay* display = nullptr) {
  harness::ResetRandom();
  auto torus = std::make_unique<CTorus>();
  torus->Prepare(window, display);
  return torus;
}

}  // namespace torus_test
