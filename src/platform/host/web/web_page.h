// What the web host decides without the browser: keys, the picture in the
// canvas's byte order, and the count of presented frames and missed vertical
// blanks. Plain code, tested natively like the other hosts' helpers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host.h"

namespace webhost {

// The screen the web host reports for the whole run, whatever the device:
// the program's own rules then give a 640 x 400 client (640 x 800 / 1280),
// no letterbox (0.625 is below 0.74) and a 1280 x 800 full screen, so the
// picture is always exactly 2 or 4 times the 320 x 200 back buffer. The
// page scales that canvas to the viewport, so a rotation or a resize never
// reaches the program.
constexpr int ReportedScreenWidth = 1280;  // pixels
constexpr int ReportedScreenHeight = 800;  // pixels

// A browser key event as a host event. keyCode is KeyboardEvent.keyCode,
// which browsers give as the Windows virtual-key code; nothing for the codes
// that name no key (0, and 229 while an input method composes). Alt held
// with any key (Alt itself included) sets `alt`, as Windows's context bit.
std::optional<host::Event> KeyEvent(bool down, int keyCode, bool altKey, bool repeat);

// Whether the browser's own action for the key must be stopped: Alt (which
// opens menus), Alt+Enter and Escape belong to the program.
bool KeepFromBrowser(int keyCode, bool altKey);

// A picture of 0x00RRGGBB pixels in the canvas's R, G, B, A bytes, opaque,
// kept in `pixels`. The host converts the program's picture before the
// stretch, so each picture pixel is converted once however large the client.
host::Picture ToCanvasPicture(const host::Picture& picture, std::vector<std::uint32_t>& pixels);

// Whether every 0x00RRGGBB pixel of the picture is 0: the black frame each
// scene presents last, which ends a scene in the count below.
bool IsBlack(const host::Picture& picture);

// The factor by which a width x height picture stretched to `dest` fills the
// whole client, the same in both directions; 0 when it does not.
int WholeFactor(int width, int height, host::Rect dest, int clientWidth, int clientHeight);

// Black in the canvas's bytes, opaque: the border of the stretched client.
constexpr std::uint32_t CanvasBlack = 0xFF000000u;

// Presents against the display's refreshes. The browser runs animation
// frames at the display's refresh while it keeps up, and fewer when it does
// not, so the refreshes between two presents are read from the animation
// frames' times, against the refresh interval measured while the page was
// idle: a present more than one refresh after the previous one has missed
// the refreshes between. Scenes are told apart by the black frame each one
// presents last.
class FrameCount {
 public:
  struct Scene {
    int presents = 0;         // frames presented, the closing black one included
    int missed = 0;           // refreshes passed without a present
    double milliseconds = 0;  // first to last present
  };

  explicit FrameCount(double refreshMilliseconds = 1000.0 / 60) : refresh_(refreshMilliseconds) {}
  void SetRefresh(double milliseconds) {
    if (milliseconds > 0) refresh_ = milliseconds;
  }
  void AnimationFrame(double timestamp);  // every animation frame, from the browser (milliseconds)
  void Present(bool black);               // at each present, after its vertical blank
  const std::vector<Scene>& Scenes() const { return scenes_; }

 private:
  std::vector<Scene> scenes_;
  bool inScene_ = false;
  double refresh_;
  double now_ = 0, lastPresent_ = 0, sceneStart_ = 0;
};

}  // namespace webhost
