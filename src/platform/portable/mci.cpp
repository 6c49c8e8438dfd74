// The MCI entry point. Without a sequencer every open fails, as on a machine
// that has none, and the other commands go to a device that is not open.
#include "win32.h"

MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR param) {
  (void)device;
  (void)flags;
  (void)param;
  if (message == MCI_OPEN) return MCIERR_INVALID_DEVICE_NAME;
  return MCIERR_INVALID_DEVICE_ID;
}
