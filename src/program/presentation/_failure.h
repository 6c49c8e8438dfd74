// How a failed set-up step is reported: a message box with no owner window
// and an OK button only, then the quit request that ends the running scene
// at the pump step that fetches it. The caller carries on without what the
// step did not make.
#pragma once

#include "platform/win32_api.h"

// The captions: the window's steps, and every DirectDraw, surface or bitmap step.
constexpr const char* WindowErrorCaption = "Error";
constexpr const char* DirectDrawErrorCaption = "DirectDraw Error";

inline void ReportFailure(const char* caption, const char* text) {
  MessageBoxA(nullptr, text, caption, MB_OK);
  PostQuitMessage(0);
}
