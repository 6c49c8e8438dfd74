// Our own declarations of the Win32 subset that the program calls off
// Windows, in the part <windows.h> holds there: the basic types, windows and
// messages, GDI and the kernel. Names, constants and record layouts follow the
// public documentation of those interfaces; only what the program uses is
// declared. The name is our own, so it can never stand in for the system's.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- basic types -----------------------------------------------------------

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using BOOL = std::int32_t;
using ATOM = WORD;
using HRESULT = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using LPVOID = void*;
using LPCSTR = const char*;
using LPSTR = char*;
using MCIERROR = DWORD;
using MCIDEVICEID = UINT;

#define WINAPI
#define CALLBACK
#define APIENTRY

// BOOL is a plain 32-bit integer and success may be any nonzero value, so test results against
// FALSE or zero, not for equality with TRUE.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Opaque handles: distinct pointer types, so that they cannot be mixed up.
#define PORTABLE_HANDLE(name) \
  struct name##__ {           \
    int unused;               \
  };                          \
  using name = name##__*
PORTABLE_HANDLE(HWND);
PORTABLE_HANDLE(HINSTANCE);
PORTABLE_HANDLE(HDC);
// HBITMAP and HBRUSH are aliases of this one type, so either passes to SelectObject or
// DeleteObject without a cast, but the compiler can't tell a bitmap from a brush.
PORTABLE_HANDLE(HGDIOBJ);
PORTABLE_HANDLE(HACCEL);
PORTABLE_HANDLE(HICON);
PORTABLE_HANDLE(HMENU);
#undef PORTABLE_HANDLE
using HMODULE = HINSTANCE;
using HBITMAP = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HCURSOR = HICON;
using HANDLE = void*;
using FARPROC = void (*)();

// Integer resource identifiers travel as pointer-sized names.
inline LPCSTR MAKEINTRESOURCEA(std::uintptr_t id) {
  // The result is a number in pointer form and must not be dereferenced; check with IS_INTRESOURCE
  // before reading a name as text.
  return reinterpret_cast<LPCSTR>(id);
}
inline bool IS_INTRESOURCE(LPCSTR name) {
  // True when nothing is set above the low 16 bits: 32512 shifts down to 0 and counts as an
  // identifier. A null pointer does too.
  return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0;
}
// The masks drop everything above bit 31 on 64-bit targets: 0x00030005 splits into a low word of 5
// and a high word of 3. Both halves are unsigned, so a packed negative coordinate must be cast to
// a signed 16-bit type first.
inline WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};

struct POINT {
  LONG x;
  LONG y;
};
using LPPOINT = POINT*;

// right and bottom lie just outside the area, so the width is right - left and the height bottom -
// top, with no 1 added.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using LPRECT = RECT*;

// ---- user interface library ----------------------------------------------

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

// fVirt combines the F... bits below. With FVIRTKEY set, key is a VK_ code; without it, a
// character code. cmd comes back as the low word of the WM_COMMAND wParam.
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
// Private window messages start here; the values below belong to the system, MM_MCINOTIFY at
// 0x03B9 among them.
constexpr UINT WM_USER = 0x0400;
constexpr UINT MM_MCINOTIFY = 0x03B9;

// The system uses the low four bits of the WM_SYSCOMMAND wParam itself, so mask with 0xFFF0 before
// comparing.
constexpr WPARAM SC_CLOSE = 0xF060;

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;

// Zero, so a bitwise AND can't detect it; an overlapped window is one without WS_POPUP or a child
// style.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
// Sets the top bit, so a style with it turns negative when it passes through the LONG of
// GetWindowLongA and SetWindowLongA; cast back to DWORD before testing bits.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// The bits add up to 0x00CF0000.
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

constexpr UINT MB_OK = 0x00000000;
constexpr int IDOK = 1;

constexpr int GWL_STYLE = -16;

// The SWP_NO... bits make SetWindowPos ignore arguments: with SWP_NOSIZE cx and cy don't matter,
// with SWP_NOMOVE x and y, with SWP_NOZORDER insertAfter.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_SHOWWINDOW = 0x0040;

constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_F1 = 0x70;
constexpr int VK_F4 = 0x73;
constexpr int VK_F10 = 0x79;
constexpr int VK_F12 = 0x7B;

// Stand-ins for the system's predefined icon and cursor names.
inline const LPCSTR IDI_WINLOGO = MAKEINTRESOURCEA(32517);
// Const and not constexpr, because the reinterpret_cast inside MAKEINTRESOURCEA is not allowed in
// a constant expression.
inline const LPCSTR IDC_ARROW = MAKEINTRESOURCEA(32512);

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* out);
ATOM RegisterClassA(const WNDCLASSA* wc);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmd);
HWND SetFocus(HWND hwnd);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
LONG SetWindowLongA(HWND hwnd, int index, LONG value);
LONG GetWindowLongA(HWND hwnd, int index);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
// Adjusts a display counter and returns its new value; the cursor shows while that is zero or
// more, so hide and show calls must balance.
int ShowCursor(BOOL show);
int GetSystemMetrics(int index);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Returns at once, with FALSE if no message waits. Under PM_REMOVE it can hand over WM_QUIT like
// any other message, so the caller must look for it.
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
// Blocks for a message and returns 0 for WM_QUIT but -1 on error, so a bare nonzero test would
// take an error for a message.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
// A nonzero result means the key was turned into a command; the message must then skip
// TranslateMessage and DispatchMessageA.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg);
// Queues the message and returns, whereas SendMessageA returns only after the window procedure has
// handled it.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL WaitMessage();
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- GDI ------------------------------------------------------------------

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

constexpr int BLACK_BRUSH = 4;
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT LR_CREATEDIBSECTION = 0x00002000;
constexpr DWORD SRCCOPY = 0x00CC0020;

HGDIOBJ GetStockObject(int object);
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT load);
HDC CreateCompatibleDC(HDC dc);
// Returns the object it replaces. Select that one back before deleting the new object or the
// device context.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
int GetObjectA(HANDLE object, int size, LPVOID out);
BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop);
BOOL DeleteDC(HDC dc);
BOOL DeleteObject(HGDIOBJ object);

// ---- kernel ---------------------------------------------------------------

DWORD GetTickCount();
HMODULE GetModuleHandleA(LPCSTR name);
HMODULE LoadLibraryA(LPCSTR name);
// Cast the result to the function's true signature before calling it, and don't call it after
// FreeLibrary has unloaded the module.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
