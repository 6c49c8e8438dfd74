// At a depth with no pixel format of its own (8 or 24 bits) the scenes have
// no rows to draw through: their frames must leave every surface alone.
#include <gtest/gtest.h>

#include <memory>

#include "fixtures.h"
#include "runtime/_random.h"
#include "scenes/TBar.h"
#include "scenes/TBump.h"
#include "scenes/TTunnel.h"

namespace {

TEST(ScenesAtOtherDepths, FramesTouchNoPixels) {
  for (int depth : {8, 24}) {
    SCOPED_TRACE(depth);
    fixtures::MemoryDisplay m(depth);
    CBump bump{};
    bump.Prepare(nullptr, &m.display);
    bump.DrawFrame(m.display);
    EXPECT_EQ(bump.LightAngle, 92);
    CBar bar{};
    bar.DrawFrame(m.display, 1);
    bar.DrawSpan(m.display, 0, 20, 120, 0);
    std::unique_ptr<CTunnel> tunnel(new CTunnel());
    SetRandomSeed(0);
    tunnel->Prepare(nullptr, &m.display);
    tunnel->DrawFrame(m.display, 3);
    EXPECT_EQ(tunnel->Sprite->Y, 199);
    EXPECT_TRUE(m.Untouched());
  }
}

}  // namespace
