// The demonstration from window to teardown: sizes and opens the window, sets
// up the display, starts the music, prepares and runs the five scenes in
// order, and tears everything down. Returns the exit code, always 0.
#pragma once

#include <cstdint>

class CDisplay;
class CWindow;

constexpr const char* DemoTitle = "DirectDraw Demo (Alt+Enter=Fullscreen)";
constexpr const char* MusicFile = "music.mid";
constexpr std::int32_t SceneSeconds = 17;
constexpr std::int32_t ClientWidth = 640;
constexpr std::int32_t BackWidth = 320;
constexpr std::int32_t BackHeight = 200;

// Client height for a screen of cx x cy: cy * 640 / cx, rounded half to even.
std::int32_t ClientHeightFor(std::int32_t cx, std::int32_t cy);

// The window, sized from the screen, and the display on it, initialised:
// the start-up before the music and the scenes.
struct DemoStage {
  CWindow* Window;
  CDisplay* Display;
};
DemoStage OpenStage();
// Destroys the display, then the window.
void CloseStage(const DemoStage& stage);

int RunDemo();

// The program's main: loads DirectDraw, runs the demonstration and frees
// DirectDraw again. Returns RunDemo's exit code.
int DemoMain();
