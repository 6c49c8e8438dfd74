// The MCI entry point with one device type, "sequencer", which plays a MIDI
// file. The host has one audio stream, so one sequencer is open at a time.
#include <cctype>
#include <exception>
#include <memory>
#include <mutex>

#include "sequencer.h"
#include "win32_mmsystem.h"

namespace {

struct OpenDevice {
  MCIDEVICEID id = 0;
  std::unique_ptr<portable::Sequencer> sequencer;
};

std::mutex devicesLock;
OpenDevice device;
MCIDEVICEID lastId = 0;

bool IsSequencerName(const char* name) {
  if (name == nullptr) return false;
  const char* expected = "sequencer";
  for (; *name && *expected; ++name, ++expected)
    if (std::tolower(static_cast<unsigned char>(*name)) != *expected) return false;
  return *name == '\0' && *expected == '\0';
}

MCIERROR Open(DWORD_PTR flags, MCI_OPEN_PARMS* record) {
  if (record == nullptr || !(flags & MCI_OPEN_TYPE) || !IsSequencerName(record->lpstrDeviceType))
    return MCIERR_INVALID_DEVICE_NAME;
  // This sequencer plays files only: without one there is nothing to open.
  if (!(flags & MCI_OPEN_ELEMENT)) return MCIERR_FILE_NOT_FOUND;
  if (device.sequencer) return MCIERR_HARDWARE;

  MCIERROR error = 0;
  std::unique_ptr<portable::Sequencer> sequencer;
  try {
    sequencer = portable::Sequencer::Open(record->lpstrElementName, error);
  } catch (const std::exception&) {
    // Out of memory or threads: the caller gets an error code, not an exception.
    return MCIERR_OUT_OF_MEMORY;
  }
  if (!sequencer) return error;
  // Ids stay within 16 bits and are never 0; a reopened device gets a new one.
  lastId = lastId % 0xFFFF + 1;
  device.id = lastId;
  device.sequencer = std::move(sequencer);
  record->wDeviceID = device.id;
  return 0;
}

MCIERROR Play(DWORD_PTR flags, const MCI_PLAY_PARMS* record) {
  // Play never blocks here: waiting would stall the only thread the program has.
  if (flags & MCI_WAIT) return MCIERR_UNRECOGNIZED_COMMAND;
  if (record == nullptr && (flags & (MCI_NOTIFY | MCI_FROM | MCI_TO))) return MCIERR_UNRECOGNIZED_COMMAND;
  portable::Sequencer::PlayRequest request;
  request.device = device.id;
  if (flags & MCI_FROM) {
    request.hasFrom = true;
    request.fromMs = record->dwFrom;
  }
  if (flags & MCI_TO) {
    request.hasTo = true;
    request.toMs = record->dwTo;
  }
  if (flags & MCI_NOTIFY) request.notifyWindow = reinterpret_cast<HWND>(record->dwCallback);
  device.sequencer->Play(request);
  return 0;
}

}  // namespace

MCIERROR mciSendCommandA(MCIDEVICEID id, UINT message, DWORD_PTR flags, DWORD_PTR param) {
  std::lock_guard<std::mutex> guard(devicesLock);
  if (message == MCI_OPEN) return Open(flags, reinterpret_cast<MCI_OPEN_PARMS*>(param));
  if (id == 0 || id != device.id || !device.sequencer) return MCIERR_INVALID_DEVICE_ID;
  switch (message) {
    case MCI_PLAY:
      return Play(flags, reinterpret_cast<const MCI_PLAY_PARMS*>(param));
    case MCI_CLOSE:
      device.sequencer.reset();
      device.id = 0;
      return 0;
    default:
      return MCIERR_UNRECOGNIZED_COMMAND;
  }
}
