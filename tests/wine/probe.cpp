// Reports what the Windows side sees of the running demonstration, for the
// Wine smoke test: the system metrics the window was sized with, the demo
// window's placement, and the contents of a message box.
//
//   probe metrics          frame <cx> <cy> caption <cy> screen <cx> <cy>
//   probe window           window <l> <t> <r> <b> client <w> <h> origin <x> <y> style <hex>
//   probe box <caption>    owner <0|1>, then one "child <class> <id> <text>" per control
//
// Exits 1 when the window or box is not there.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
  char cls[64] = {};
  char text[256] = {};
  GetClassNameA(child, cls, sizeof cls);
  GetWindowTextA(child, text, sizeof text);
  std::printf("child %s %d %s\n", cls, GetDlgCtrlID(child), text);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "metrics") == 0) {
    std::printf("frame %d %d caption %d screen %d %d\n", GetSystemMetrics(SM_CXFRAME),
                GetSystemMetrics(SM_CYFRAME), GetSystemMetrics(SM_CYCAPTION),
                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "window") == 0) {
    HWND w = FindWindowA("CWindow", "DirectDraw Demo (Alt+Enter=Fullscreen)");
    if (w == nullptr) return 1;
    RECT outer{};
    RECT client{};
    POINT origin{0, 0};
    GetWindowRect(w, &outer);
    GetClientRect(w, &client);
    ClientToScreen(w, &origin);
    std::printf("window %ld %ld %ld %ld client %ld %ld origin %ld %ld style %08lx\n", outer.left,
                outer.top, outer.right, outer.bottom, client.right, client.bottom, origin.x,
                origin.y, static_cast<unsigned long>(GetWindowLongA(w, GWL_STYLE)));
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "box") == 0) {
    // A message box is a dialog of the predefined class "#32770".
    HWND box = FindWindowA("#32770", argv[2]);
    if (box == nullptr) return 1;
    std::printf("owner %d\n", GetWindow(box, GW_OWNER) != nullptr ? 1 : 0);
    EnumChildWindows(box, PrintChild, 0);
    return 0;
  }
  std::fprintf(stderr, "usage: probe metrics | window | box <caption>\n");
  return 2;
}
