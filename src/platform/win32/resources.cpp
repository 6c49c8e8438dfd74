/*
 * Scans the embedded resources in order and returns the first match, or null.
 */
#include "resources.h"

namespace portable {

const EmbeddedResource* FindResource(int id, int type) {
  for (const EmbeddedResource& r : EmbeddedResources())
    if (r.id == id && r.type == type) return &r;
  return nullptr;
}

}  // namespace portable
