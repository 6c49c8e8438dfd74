/*
 * Starts and stops one MIDI file, with MidiDevice as the state both functions share: while it is
 * nonzero, PlayMidi returns at once.
 */
#include "_midi.h"

std::uint16_t MidiDevice = 0;

void PlayMidi(const char* fileName, HWND window) {
  if (MidiDevice != 0) return;

  MCI_OPEN_PARMS open{};
  open.lpstrDeviceType = "sequencer";
  open.lpstrElementName = fileName;
  mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
  // The id is taken whatever the open returned: a failed open leaves it 0.
  MidiDevice = static_cast<std::uint16_t>(open.wDeviceID & 0xFFFF);

  MCI_PLAY_PARMS play{};
  // WindowProc ignores this notification, so MidiDevice stays set after the music ends, until
  // StopMidi.
  play.dwCallback = reinterpret_cast<DWORD_PTR>(window);
  play.dwFrom = 0;
  mciSendCommandA(MidiDevice, MCI_PLAY, MCI_NOTIFY | MCI_FROM, reinterpret_cast<DWORD_PTR>(&play));
}

void StopMidi() {
  if (MidiDevice != 0) mciSendCommandA(MidiDevice, MCI_CLOSE, 0, 0);
  MidiDevice = 0;
}
