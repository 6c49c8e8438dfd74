// Loads DDraw.dll at start-up and finds DirectDrawCreate in it, so that a
// machine without DirectDraw reports a failure instead of failing to start.
#pragma once

#include "platform/win32_api.h"

void LoadDirectDraw();
void FreeDirectDraw();
// DirectDrawCreate of the loaded library; a failure when it is missing.
HRESULT CallDirectDrawCreate(GUID* guid, LPDIRECTDRAW* out, IUnknown* outer);
