// Background music: one MIDI file played once through the MCI sequencer.
#pragma once

#include <cstdint>

#include "platform/win32_api.h"

// The open sequencer's device id, 0 while none is open.
extern std::uint16_t MidiDevice;

// Opens `fileName` on the sequencer and starts it; its end is notified to
// `window`. Does nothing while a sequencer is already open.
void PlayMidi(const char* fileName, HWND window);
// Closes the sequencer, which stops the music.
void StopMidi();
