// The program's resources, embedded into it at build time.
#pragma once

#include <cstddef>
#include <span>

namespace portable {

// Resource types, with the numbers the system gives them.
constexpr int ResourceBitmap = 2;
constexpr int ResourceAccelerator = 9;

struct EmbeddedResource {
  int id;
  int type;
  const unsigned char* data;
  std::size_t size;
};

std::span<const EmbeddedResource> EmbeddedResources();

// The resource of that id and type, or null.
const EmbeddedResource* FindResource(int id, int type);

}  // namespace portable
