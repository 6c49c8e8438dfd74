// The sequencer for the renderer that the Wine test cross-builds on our
// portable layer: that renderer plays no music, and the synthesizer library
// has no Windows build here, so every open fails as for a missing file.
#include "sequencer.h"

namespace portable {

struct Sequencer::State {};

std::unique_ptr<Sequencer> Sequencer::Open(const char*, MCIERROR& error) {
  error = MCIERR_FILE_NOT_FOUND;
  return nullptr;
}

Sequencer::Sequencer(std::unique_ptr<State> state) : state_(std::move(state)) {}
Sequencer::~Sequencer() = default;
void Sequencer::Play(const PlayRequest&) {}

void SetSoundFontForTests(const char*) {}

}  // namespace portable
