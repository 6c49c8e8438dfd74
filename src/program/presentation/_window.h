// CWindow: the program's one top-level window, its message pump step and the
// window procedure that turns messages into the input state below.
#pragma once

#include <cstdint>

#include "platform/win32_api.h"

constexpr WORD FullScreenCommand = 101;
constexpr int AcceleratorTableId = 100;

// Written by WindowProc, read by the frame loop and the pump step.
extern BYTE KeyState[256];
extern BYTE AppActive;
extern BYTE FullScreen;
extern HACCEL Accelerators;
extern RECT SavedWindowRect;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class CWindow {
 public:
  HWND Handle = nullptr;
  HINSTANCE Instance = nullptr;

  // Creates the window with a client area of width x height, centred on the
  // screen, shown and focused.
  static CWindow* Create(const char* title, std::int32_t width, std::int32_t height);
  // One pump step: false once the quit message has been fetched.
  bool ProcessMessages();
  void Destroy();

 private:
  void Error(const char* text);
};
