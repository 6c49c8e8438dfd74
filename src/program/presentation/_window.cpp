/*
 * Creates the program's window and feeds its messages, one per call of ProcessMessages, to
 * WindowProc. WindowProc records keys and activation in globals, and the pump reads AppActive to
 * decide whether to sleep when the queue is empty. The full-screen command arrives through the
 * accelerator table and changes the same window's style and size.
 */
#include "_window.h"

#include "_failure.h"

// Indexed by virtual key code: 1 from the key's down message until its up message.
BYTE KeyState[256] = {};
BYTE AppActive = 0;
BYTE FullScreen = 0;
HACCEL Accelerators = nullptr;
RECT SavedWindowRect = {};

namespace {

constexpr const char* ClassName = "CWindow";

// The window rectangle is saved before the style and size change; later it would already be the
// full-screen one. ShowCursor moves a counter, so each hiding call needs exactly one showing call
// on the way back.
void ToggleFullScreen(HWND window) {
  FullScreen = FullScreen ? 0 : 1;
  if (FullScreen) {
    ShowCursor(FALSE);
    GetWindowRect(window, &SavedWindowRect);
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_POPUP));
    ShowWindow(window, SW_SHOWMAXIMIZED);
    SetWindowPos(window, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                 SWP_SHOWWINDOW);
  } else {
    ShowCursor(TRUE);
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_OVERLAPPEDWINDOW));
    ShowWindow(window, SW_SHOW);
    // SetWindowPos takes a size, not a far corner: left 100 and right 740 give a width of 640.
    SetWindowPos(window, nullptr, SavedWindowRect.left, SavedWindowRect.top,
                 SavedWindowRect.right - SavedWindowRect.left, SavedWindowRect.bottom - SavedWindowRect.top,
                 SWP_SHOWWINDOW);
  }
}

}  // namespace

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      // A posted quit, not PostQuitMessage: the pump fetches it like any message.
      PostMessageA(window, WM_QUIT, 0, 0);
      return 0;
    case WM_SIZE:
      return 0;
    case WM_ACTIVATEAPP:
      AppActive = wParam != 0 ? 1 : 0;
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      // The system's key codes are below 256; anything else is not a key we track.
      const WORD key = LOWORD(wParam);
      if (key < 256) KeyState[key] = message == WM_KEYDOWN ? 1 : 0;
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == FullScreenCommand && AppActive) ToggleFullScreen(window);
      return 0;
    case MM_MCINOTIFY:
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

CWindow* CWindow::Create(const char* title, std::int32_t width, std::int32_t height) {
  auto* w = new CWindow();
  w->Instance = GetModuleHandleA(nullptr);

  WNDCLASSA wc{};
  // The class is registered only if this module does not have it yet. The query may have written
  // to wc, so it is cleared before being filled in.
  if (!GetClassInfoA(w->Instance, ClassName, &wc)) {
    wc = WNDCLASSA{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WindowProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = w->Instance;
    wc.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = ClassName;
    if (RegisterClassA(&wc) == 0) w->Error("Couldn`t register windows class");
  }

  Accelerators = LoadAcceleratorsA(w->Instance, MAKEINTRESOURCEA(AcceleratorTableId));

  // CreateWindowExA takes the outer size, so frame and caption are added to the client size. With
  // 4-pixel frames and a 20-pixel caption, 640 x 400 becomes 648 x 428, placed at (188, 170) on a
  // 1024 x 768 screen.
  const std::int32_t outerWidth = width + 2 * GetSystemMetrics(SM_CXFRAME);
  const std::int32_t outerHeight = height + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
  const std::int32_t x = (GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2;
  const std::int32_t y = (GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 2;

  w->Handle = CreateWindowExA(0, ClassName, title, WS_OVERLAPPEDWINDOW, x, y, outerWidth, outerHeight,
                              nullptr, nullptr, w->Instance, nullptr);
  if (w->Handle == nullptr) w->Error("Couldn`t create window");

  ShowWindow(w->Handle, SW_SHOW);
  SetFocus(w->Handle);
  return w;
}

bool CWindow::ProcessMessages() {
  MSG msg{};
  // The peek leaves the message queued for GetMessageA, whose zero result marks the quit message.
  // No window filter is given, because a quit from PostQuitMessage belongs to the thread, not to a
  // window.
  if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    // Whether or not it was an accelerator, the message is fetched and
    // dispatched as well.
    TranslateAcceleratorA(Handle, Accelerators, &msg);
    if (!GetMessageA(&msg, nullptr, 0, 0)) return false;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
  }
  // An inactive program sleeps here until a message arrives, which also holds up the caller's
  // loop. An active one returns at once, so frames go on without messages.
  if (!AppActive) WaitMessage();
  return true;
}

void CWindow::Destroy() {
  // The window must go before its class: a class with a window still open cannot be unregistered.
  DestroyWindow(Handle);
  UnregisterClassA(ClassName, Instance);
  delete this;
}

void CWindow::Error(const char* text) {
  ReportFailure(WindowErrorCaption, text);
}
