// Windows and messages: window classes, one top-level window at a time on the
// host, and the thread's message queue with Win32's retrieval order (posted
// messages, then the quit request, then input), accelerators and the default
// handling of close requests and system keys.
#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "faults.h"
#include "host.h"
#include "internal.h"
#include "resources.h"
#include "win32_windows.h"

namespace {

struct WindowClass {
  std::string name;
  HINSTANCE instance;
  WNDCLASSA wc;
};

// A destroyed window keeps its slot with alive false, so its handle never comes to mean another
// window. The outer rectangle is in screen coordinates and includes the frame and caption.
struct Window {
  bool alive = false;
  std::string title;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  RECT outer{};
  bool visible = false;
};

struct AcceleratorTable {
  std::vector<ACCEL> entries;
};

struct State {
  std::vector<WindowClass> classes;
  std::vector<Window> windows;  // HWND n is windows[n - 1]; never reused
  std::deque<MSG> posted;       // guarded by lock: other threads post
  std::deque<MSG> input;        // host input turned into messages
  bool quitRequested = false;
  int quitCode = 0;
  bool appActive = false;
  int cursorCount = 0;
  // Indexed by the low byte of the virtual key. It changes when a host event is drained, not when
  // its message is retrieved, so it can run ahead of the message being handled.
  bool keyDown[256] = {};
  std::vector<AcceleratorTable*> accelerators;
};

std::mutex lock;  // guards State::posted only; everything else is the program's thread

// Built on first use; the language makes that initialisation thread-safe, which matters because
// PostMessageA may come from another thread.
State& S() {
  static State state;
  return state;
}

// Compares without regard to case. The length test comes first, so b[i] stays inside the string,
// and the casts keep tolower from getting a negative char.
bool SameName(const std::string& a, const char* b) {
  if (b == nullptr || a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// An integer in place of a name is refused before anything reads it as text, so the atom from
// RegisterClassA cannot be used for lookup. The pointer returned lasts only until the class list
// changes.
WindowClass* FindClass(HINSTANCE instance, const char* name) {
  if (name == nullptr || IS_INTRESOURCE(name)) return nullptr;
  for (WindowClass& c : S().classes)
    if (c.instance == instance && SameName(c.name, name)) return &c;
  return nullptr;
}

// Handles count from 1: with two windows made, handle 2 is windows[1] and handle 3 gives null. The
// pointer dangles once the vector grows, so look the window up again after running a window
// procedure.
Window* Find(HWND hwnd) {
  const auto n = reinterpret_cast<std::uintptr_t>(hwnd);
  if (n == 0 || n > S().windows.size()) return nullptr;
  Window& w = S().windows[n - 1];
  return w.alive ? &w : nullptr;
}

bool Framed(const Window& w) { return (w.style & WS_POPUP) == 0 && (w.style & WS_CAPTION) != 0; }

// Client rectangle in screen coordinates.
RECT ClientArea(const Window& w) {
  RECT r = w.outer;
  if (Framed(w)) {
    const host::FrameMetrics f = host::Frame();
    r.left += f.frameX;
    r.right -= f.frameX;
    // The caption takes space at the top only. With a frame of 4 by 4 and a caption of 20, an
    // outer rectangle of (0, 0, 200, 100) leaves (4, 24, 196, 96).
    r.top += f.frameY + f.caption;
    r.bottom -= f.frameY;
  }
  // A window smaller than its own frame gets an empty client area, never a negative width or
  // height.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// RECT holds edges and the host takes a size: (10, 20, 110, 70) becomes position 10, 20 and size
// 100 by 50.
host::Rect HostRect(const RECT& r) { return host::Rect{r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// CreateWindowExA refuses a second live window, so the first live one found is the only one.
// Adding 1 to the index reverses the subtraction in Find.
HWND OnlyWindow() {
  for (std::size_t i = 0; i < S().windows.size(); ++i)
    if (S().windows[i].alive) return reinterpret_cast<HWND>(i + 1);
  return nullptr;
}

void SetActive(bool active) {
  if (S().appActive == active) return;
  // Stored before the message is sent: a window procedure that calls SetFocus or ShowWindow from
  // its WM_ACTIVATEAPP handler comes back here, finds nothing to change and does not recurse.
  S().appActive = active;
  if (HWND hwnd = OnlyWindow()) SendMessageA(hwnd, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

// The keys the hosts name (host.h) are these Windows codes.
static_assert(host::key::Return == VK_RETURN && host::key::Alt == VK_MENU && host::key::Escape == VK_ESCAPE);

// Keys held with Alt, F10 and Alt itself are system keys, as on Windows.
bool IsSystemKey(const host::Event& e) { return e.alt || e.virtualKey == VK_MENU || e.virtualKey == VK_F10; }

// Keys and close requests wait in the input queue. Focus, position and screen loss take effect at
// once, so a window procedure can run while events are still being drained.
void Enqueue(const host::Event& e) {
  State& s = S();
  HWND hwnd = OnlyWindow();
  switch (e.kind) {
    case host::EventKind::KeyDown:
    case host::EventKind::KeyUp: {
      const bool down = e.kind == host::EventKind::KeyDown;
      const int vk = e.virtualKey & 0xFF;
      const bool wasDown = s.keyDown[vk];
      // Recorded before the window check, so the key table stays right even while there is no
      // window to receive the message.
      s.keyDown[vk] = down;
      if (hwnd == nullptr) return;
      // lParam: repeat count 1, context bit 29 for Alt, previous state bit 30,
      // transition bit 31 on release.
      std::uint32_t lParam = 1;
      if (e.alt) lParam |= 1u << 29;
      // A first press of a plain key gives 0x00000001, a repeat 0x40000001 and its release
      // 0xC0000001; a first press with Alt held gives 0x20000001.
      if (!down || wasDown || e.repeat) lParam |= 1u << 30;
      if (!down) lParam |= 1u << 31;
      UINT message = down ? WM_KEYDOWN : WM_KEYUP;
      if (IsSystemKey(e)) message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
      s.input.push_back(MSG{hwnd, message, static_cast<WPARAM>(e.virtualKey), static_cast<LPARAM>(lParam), 0, {}});
      return;
    }
    case host::EventKind::Close:
      // The window manager's close button: the system command that the
      // default handling turns into WM_CLOSE.
      if (hwnd != nullptr) s.input.push_back(MSG{hwnd, WM_SYSCOMMAND, SC_CLOSE, 0, 0, {}});
      return;
    case host::EventKind::FocusGained:
      SetActive(true);
      return;
    case host::EventKind::FocusLost:
      SetActive(false);
      return;
    case host::EventKind::Moved:
      // Only the record is updated; the host has already moved the window, so it is not placed
      // again. With no window, Find gives null and the event is dropped.
      if (Window* w = Find(hwnd)) {
        w->outer = RECT{e.rect.x, e.rect.y, e.rect.x + e.rect.width, e.rect.y + e.rect.height};
      }
      return;
    case host::EventKind::ScreenLost:
      portable::MarkScreenLost();
      return;
  }
}

// Turns every pending host event into messages (or sent notifications).
// Returns whether there was any.
bool DrainHost() {
  bool any = false;
  host::Event e{};
  while (host::PollEvent(e)) {
    any = true;
    Enqueue(e);
  }
  return any;
}

// Finds the next message in retrieval order; removes it when asked.
bool NextMessage(MSG* out, bool remove) {
  State& s = S();
  {
    // The lock covers the posted queue alone and is released before the quit request and the input
    // are looked at.
    std::lock_guard<std::mutex> guard(lock);
    if (!s.posted.empty()) {
      if (out != nullptr) *out = s.posted.front();
      if (remove) s.posted.pop_front();
      return true;
    }
  }
  // The quit message is made up from the flag and never sits in a queue. A peek that does not
  // remove it leaves the flag set, so the next call reports it again.
  if (s.quitRequested) {
    if (out != nullptr) *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, 0, {}};
    if (remove) s.quitRequested = false;
    return true;
  }
  if (!s.input.empty()) {
    if (out != nullptr) *out = s.input.front();
    if (remove) s.input.pop_front();
    return true;
  }
  return false;
}

// A probe: the null output and the false flag leave the queues as they are.
bool QueueEmpty() { return !NextMessage(nullptr, false); }

// Low byte first: 0x34, 0x12 reads as 0x1234. Reading by bytes puts no alignment demand on the
// resource data.
WORD ReadWord(const unsigned char* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

}  // namespace

namespace portable {

// Handles from before the reset are void: the accelerator tables are freed and window numbering
// starts again at 1. The host's own window is not closed here.
void ResetUser() {
  State& s = S();
  for (AcceleratorTable* t : s.accelerators) delete t;
  {
    std::lock_guard<std::mutex> guard(lock);
    s.posted.clear();
  }
  s.classes.clear();
  s.windows.clear();
  s.input.clear();
  s.quitRequested = false;
  s.quitCode = 0;
  s.appActive = false;
  s.cursorCount = 0;
  std::fill(std::begin(s.keyDown), std::end(s.keyDown), false);
  s.accelerators.clear();
}

}  // namespace portable

// ---- classes ----------------------------------------------------------------

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* out) {
  WindowClass* c = FindClass(instance, className);
  if (c == nullptr) return FALSE;
  if (out != nullptr) {
    *out = c->wc;
    // This points into the class list, so it holds only until a class is registered or removed.
    out->lpszClassName = c->name.c_str();
  }
  return TRUE;
}

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (wc == nullptr || wc->lpszClassName == nullptr || IS_INTRESOURCE(wc->lpszClassName)) return 0;
  if (portable::ShouldFail("RegisterClassA")) return 0;
  // The same name in another case counts as a duplicate, but only within the same instance.
  if (FindClass(wc->hInstance, wc->lpszClassName) != nullptr) return 0;
  // The caller's texts need not outlive the call: the class keeps its own name.
  WindowClass c{wc->lpszClassName, wc->hInstance, *wc};
  c.wc.lpszClassName = nullptr;
  c.wc.lpszMenuName = nullptr;
  S().classes.push_back(c);
  return static_cast<ATOM>(0xC000 + S().classes.size());
}

// An open window is not affected, because it copied the procedure from its class when it was
// created.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
  State& s = S();
  for (auto it = s.classes.begin(); it != s.classes.end(); ++it) {
    if (it->instance == instance && SameName(it->name, className)) {
      s.classes.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

HICON LoadIconA(HINSTANCE, LPCSTR) {
  static HICON__ icon{};
  return &icon;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR) {
  static HICON__ cursor{};
  return &cursor;
}

// ---- windows ------------------------------------------------------------------

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE instance, LPVOID) {
  WindowClass* c = FindClass(instance, className);
  if (c == nullptr || portable::ShouldFail("CreateWindowExA")) return nullptr;
  // One top-level window: the host has a single window to show.
  if (OnlyWindow() != nullptr) return nullptr;
  Window w;
  w.alive = true;
  w.title = title != nullptr ? title : "";
  w.proc = c->wc.lpfnWndProc;
  w.style = style;
  w.outer = RECT{x, y, x + width, y + height};
  S().windows.push_back(w);
  HWND hwnd = reinterpret_cast<HWND>(S().windows.size());
  // The window is already in the table by now, and the title passed on is the table's own copy.
  if (!host::WindowOpen(S().windows.back().title.c_str(), HostRect(S().windows.back().outer),
                        Framed(S().windows.back()))) {
    // No window on the screen is no window: the caller reports its failed step.
    S().windows.back().alive = false;
    return nullptr;
  }
  // Sent once the host window exists, with no creation data in lParam. The procedure's answer is
  // ignored.
  SendMessageA(hwnd, WM_CREATE, 0, 0);
  // Goes by handle: if the procedure destroyed the window during WM_CREATE, ShowWindow finds
  // nothing and does nothing.
  if ((style & WS_VISIBLE) != 0) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  if (Find(hwnd) == nullptr) return FALSE;
  // Messages already queued for the window die with it; whatever its
  // WM_DESTROY posts (the quit message) is kept.
  {
    std::lock_guard<std::mutex> guard(lock);
    std::erase_if(S().posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
  }
  std::erase_if(S().input, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
  // The window is still alive during WM_DESTROY, so its procedure can go on using the handle.
  SendMessageA(hwnd, WM_DESTROY, 0, 0);
  // Looked up again because the procedure may have destroyed the window or changed the table; the
  // host window is closed only if this one is still alive.
  if (Window* w = Find(hwnd)) {
    w->alive = false;
    host::WindowClose();
  }
  // Cleared without a WM_ACTIVATEAPP, so that showing the next window counts as a change and sends
  // it one.
  S().appActive = false;
  return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  const BOOL wasVisible = w->visible ? TRUE : FALSE;
  if (cmd == SW_HIDE) {
    w->visible = false;
    host::WindowShow(false);
    return wasVisible;
  }
  if (cmd == SW_SHOWMAXIMIZED) {
    // Maximised: the whole screen, the frame (if any) just outside it.
    const host::ScreenMode screen = host::Screen();
    RECT r{0, 0, screen.width, screen.height};
    if (Framed(*w)) {
      const host::FrameMetrics f = host::Frame();
      // On a 640 by 480 screen with a frame of 4 by 4 and a caption of 20 this is (-4, -24, 644,
      // 484), which ClientArea turns back into exactly (0, 0, 640, 480).
      r = RECT{-f.frameX, -(f.frameY + f.caption), screen.width + f.frameX, screen.height + f.frameY};
    }
    w->outer = r;
    host::WindowPlace(HostRect(w->outer), Framed(*w));
  }
  // Everything that needs w is done before SetActive, which may run the window procedure and leave
  // the pointer stale.
  w->visible = true;
  host::WindowShow(true);
  // Showing the window activates the application.
  SetActive(true);
  return wasVisible;
}

// Returns the window given, not the one that had the focus before.
HWND SetFocus(HWND hwnd) {
  if (Find(hwnd) == nullptr) return nullptr;
  SetActive(true);
  return hwnd;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  Window* w = Find(hwnd);
  if (w == nullptr || rect == nullptr) return FALSE;
  *rect = w->outer;
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  Window* w = Find(hwnd);
  if (w == nullptr || rect == nullptr) return FALSE;
  const RECT c = ClientArea(*w);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  Window* w = Find(hwnd);
  if (w == nullptr || point == nullptr) return FALSE;
  const RECT c = ClientArea(*w);
  point->x += c.left;
  point->y += c.top;
  return TRUE;
}

LONG GetWindowLongA(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (w == nullptr || index != GWL_STYLE) return 0;
  return static_cast<LONG>(w->style);
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  Window* w = Find(hwnd);
  if (w == nullptr || index != GWL_STYLE) return 0;
  const LONG old = static_cast<LONG>(w->style);
  // The visible bit is the window's state, not part of the new style.
  w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
  // The outer rectangle stays the same, but the new style may add or drop the frame, so the host
  // is told again. Dropping it lets the client area fill the whole rectangle.
  host::WindowPlace(HostRect(w->outer), Framed(*w));
  return old;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  RECT r = w->outer;
  // The move comes first and keeps the size; the size is then measured from the new corner. (10,
  // 10, 110, 60) moved to 0, 0 and sized 200 by 100 ends as (0, 0, 200, 100).
  if ((flags & SWP_NOMOVE) == 0) {
    const LONG width = r.right - r.left;
    const LONG height = r.bottom - r.top;
    r = RECT{x, y, x + width, y + height};
  }
  if ((flags & SWP_NOSIZE) == 0) {
    r.right = r.left + cx;
    r.bottom = r.top + cy;
  }
  w->outer = r;
  host::WindowPlace(HostRect(w->outer), Framed(*w));
  // Unlike ShowWindow, this shows the window without activating the application.
  if ((flags & SWP_SHOWWINDOW) != 0 && !w->visible) {
    w->visible = true;
    host::WindowShow(true);
  }
  return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}

int ShowCursor(BOOL show) {
  State& s = S();
  // Calls nest: after two hides the count is -2, and one show brings it to -1, still hidden. The
  // cursor returns at 0.
  s.cursorCount += show ? 1 : -1;
  host::CursorShow(s.cursorCount >= 0);
  return s.cursorCount;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return host::Screen().width;
    case SM_CYSCREEN:
      return host::Screen().height;
    case SM_CXFRAME:
      return host::Frame().frameX;
    case SM_CYFRAME:
      return host::Frame().frameY;
    case SM_CYCAPTION:
      return host::Frame().caption;
    default:
      return 0;
  }
}

// The answer is IDOK whichever buttons the caller asked for.
int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
  host::MessageBox(caption != nullptr ? caption : "Error", text != nullptr ? text : "");
  return IDOK;
}

// ---- accelerators -------------------------------------------------------------

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
  if (instance != portable::ProgramModule() || !IS_INTRESOURCE(name)) return nullptr;
  const auto id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
  const portable::EmbeddedResource* r = portable::FindResource(id, portable::ResourceAccelerator);
  if (r == nullptr) return nullptr;
  // 8-byte entries: flags, key, command, filler; flag 0x80 marks the last.
  auto* table = new AcceleratorTable;
  // A trailing partial entry is never read: 20 bytes give entries at 0 and 8, and the last 4 bytes
  // are ignored.
  for (std::size_t at = 0; at + 8 <= r->size; at += 8) {
    const WORD flags = ReadWord(r->data + at);
    table->entries.push_back(ACCEL{static_cast<BYTE>(flags & 0x7F), ReadWord(r->data + at + 2),
                                   ReadWord(r->data + at + 4)});
    if ((flags & 0x80) != 0) break;
  }
  if (table->entries.empty()) {
    delete table;
    return nullptr;
  }
  // The list owns the table, whose address serves as the handle; ResetUser frees it.
  S().accelerators.push_back(table);
  return reinterpret_cast<HACCEL>(table);
}

int TranslateAcceleratorA(HWND hwnd, HACCEL handle, LPMSG msg) {
  if (msg == nullptr || handle == nullptr || Find(hwnd) == nullptr) return 0;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
  auto* table = reinterpret_cast<AcceleratorTable*>(handle);
  // The handle is looked for in the list before it is dereferenced, so one left from before a
  // reset gives 0.
  if (std::find(S().accelerators.begin(), S().accelerators.end(), table) == S().accelerators.end())
    return 0;
  // Alt comes from the message itself, while Shift and Control come from the key table as it
  // stands now.
  const bool alt = (static_cast<std::uint32_t>(msg->lParam) & (1u << 29)) != 0;
  const bool shift = S().keyDown[VK_SHIFT];
  const bool control = S().keyDown[VK_CONTROL];
  for (const ACCEL& a : table->entries) {
    // Entries for characters rather than virtual keys are skipped. The modifiers below must match
    // exactly, so an entry for Alt+Return does not fire while Control is also held.
    if ((a.fVirt & FVIRTKEY) == 0 || a.key != (msg->wParam & 0xFFFF)) continue;
    if (((a.fVirt & FALT) != 0) != alt) continue;
    if (((a.fVirt & FSHIFT) != 0) != shift) continue;
    if (((a.fVirt & FCONTROL) != 0) != control) continue;
    // High word 1: the command comes from an accelerator.
    SendMessageA(hwnd, WM_COMMAND, (WPARAM{1} << 16) | a.cmd, 0);
    // Tells the message loop that the key has been used. Command 100, for example, went out with
    // wParam 65636.
    return 1;
  }
  return 0;
}

// ---- the message queue ----------------------------------------------------------

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  {
    std::lock_guard<std::mutex> guard(lock);
    S().posted.push_back(MSG{hwnd, message, wParam, lParam, 0, {}});
  }
  // Wakes a GetMessageA that is blocked in the host. It must follow the push: woken earlier, the
  // loop could find the queue empty and go back to waiting.
  host::Wake();
  return TRUE;
}

// Runs the procedure directly on the caller's stack, ahead of anything queued. It may destroy the
// window, so w is not used afterwards.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->proc == nullptr) return 0;
  return w->proc(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  S().quitRequested = true;
  S().quitCode = exitCode;
}

// The window and message filters are ignored. Even a peek that removes nothing drains the host
// first, which may run the window procedure.
BOOL PeekMessageA(LPMSG msg, HWND, UINT, UINT, UINT removeMsg) {
  DrainHost();
  return NextMessage(msg, (removeMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND, UINT, UINT) {
  MSG m{};
  // Loops because a wake-up need not bring a message: a window move, for instance, only updates
  // the record.
  for (;;) {
    DrainHost();
    if (NextMessage(&m, true)) break;
    host::WaitEvent();
  }
  if (msg != nullptr) *msg = m;
  return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
  // Returns once a message is queued; host events that only notify (focus)
  // are handled on the way and count as an arrival too.
  if (DrainHost() || !QueueEmpty()) return TRUE;
  // Waits at most once, so it can return with no message queued; the caller is expected to check
  // the queue again.
  host::WaitEvent();
  DrainHost();
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  const WPARAM vk = msg->wParam & 0xFFFF;
  WPARAM ch = 0;
  if ((vk >= '0' && vk <= '9') || vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE ||
      vk == VK_BACK || vk == VK_TAB)
    ch = vk;
  else if (vk >= 'A' && vk <= 'Z')
    ch = S().keyDown[VK_SHIFT] ? vk : vk + ('a' - 'A');
  if (ch == 0) return FALSE;
  // Posted messages are retrieved before input, so the character arrives ahead of any later key.
  // The A key, 65, gives 97 without Shift and 65 with it.
  PostMessageA(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, msg->lParam);
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (msg == nullptr) return 0;
  return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// The close button and Alt+F4 both go through WM_SYSCOMMAND, then WM_CLOSE, then DestroyWindow.
// Each message is sent to the window procedure, which can stop the chain by not passing it on.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are masked off before the comparison, so they do not affect which
      // command is recognised.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSKEYDOWN:
      if ((wParam & 0xFFFF) == VK_F4 && (static_cast<std::uint32_t>(lParam) & (1u << 29)) != 0)
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    default:
      return 0;
  }
}
