// The SDL host's line when the music cannot play: one line on standard error
// for each cause, naming what is missing and the fix. Needs no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host.h"

namespace {

TEST(SoundLine, OneLineForEachCauseWithItsFix) {
  using P = host::SoundProblem;
  ::setenv("SDL_AUDIODRIVER", "nonesuch", 1);
  const struct {
    P problem;
    const char* detail;
    const char* fix;
  } cases[] = {
      {P::FileNotFound, "no music.mid (looked for /a/music.mid, /b/music.mid)", "beside the program"},
      {P::FileUnreadable, "/a/music.mid: empty", "put back the music.mid"},
      {P::NoSoundFont, "/usr/share/sounds/sf2/default-GM.sf2", "apt-get install fluid-soundfont-gm"},
      {P::SoundFontCorrupt, "/x/gm.sf2", "dpkg -S /x/gm.sf2"},
      {P::NoAudioDevice, "", "SDL_AUDIODRIVER=pulseaudio"},
      {P::SystemLimit, "/a/music.mid: Too many open files", "ulimit -n"},
      {P::FileUnreadable, "/a/mu\nsic\x1b.mid: empty", "/a/mu?sic?.mid"},  // one line whatever the name holds
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    testing::internal::CaptureStderr();
    host::SoundUnavailable(c.problem, c.detail);
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_EQ(line.rfind("demo: no music: ", 0), 0u) << line;
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_NE(line.find(c.fix), std::string::npos) << line;
    const std::string detail = c.detail;
    if (detail.find_first_of("\n\x1b") == std::string::npos) {
      EXPECT_NE(line.find(detail), std::string::npos) << line;
    }
  }
  ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
