// The window: its size and place, the window procedure, the pump step and
// the full-screen switch, on the headless host.
#include <gtest/gtest.h>

#include "driver/_demo.h"
#include "faults.h"
#include "harness.h"
#include "internal.h"

namespace {

using host::EventKind;

// The expected height is 640 * cy / cx rounded to the nearest whole number, with halves going to
// the even one. 1366x768 gives 359.8 and so 360, which plain truncation would miss.
TEST(Window, ClientHeightFollowsTheScreenShape) {
  const struct {
    int cx, cy, height;
  } cases[] = {{1920, 1080, 360}, {1024, 768, 480}, {1280, 1024, 512}, {1366, 768, 360},
               {1280, 1021, 510},  // 510.5 goes to the even neighbour
               {1280, 1023, 512},  // 511.5 likewise
               {640, 480, 480}};
  for (const auto& c : cases) EXPECT_EQ(ClientHeightFor(c.cx, c.cy), c.height) << c.cx << "x" << c.cy;
}

// Frames are kept because the letterbox test reads the destination rectangle back from the last
// one.
headless::Config Screen(int w, int h) {
  headless::Config config;
  config.screen.width = w;
  config.screen.height = h;
  config.keepFrames = true;
  return config;
}

TEST(Window, CreatedCentredShownAndActive) {
  const struct {
    int sw, sh, clientH;
  } cases[] = {{1920, 1080, 360}, {1024, 768, 480}, {640, 480, 480}};
  for (const auto& c : cases) {
    harness::Stage stage(32, Screen(c.sw, c.sh));
    const headless::WindowState w = headless::Window();
    // The frame adds 4 pixels on each side and the caption 19 more at the top, so a 640x480 client
    // needs an outer window of 648x507.
    const int outerW = 640 + 2 * 4;
    const int outerH = c.clientH + 2 * 4 + 19;
    EXPECT_EQ(w.title, "DirectDraw Demo (Alt+Enter=Fullscreen)");
    EXPECT_TRUE(w.visible);
    EXPECT_TRUE(w.framed);
    EXPECT_EQ(w.outer.width, outerW);
    EXPECT_EQ(w.outer.height, outerH);
    // Integer division drops the half pixel. On a 640x480 screen the 648x507 window lands at x =
    // -4 and, since -27 / 2 truncates towards zero, y = -13.
    EXPECT_EQ(w.outer.x, (c.sw - outerW) / 2) << "screen " << c.sw;
    EXPECT_EQ(w.outer.y, (c.sh - outerH) / 2) << "screen " << c.sw;  // negative when it overhangs
    RECT client{};
    GetClientRect(stage.window->Handle, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, c.clientH);
    EXPECT_EQ(AppActive, 1);
  }
}

// Letterboxing depends on the client's height over its width. Above 0.74, bars of height / 12,
// rounded down, go at the top and the bottom and the picture takes the rest: 1024 / 12 is 85,
// leaving 1024 - 2 * 85 = 854 rows. At 0.74 or below the picture fills the client.
TEST(Window, PresentLetterboxesScreensTallerThanTheRatio) {
  const struct {
    int sw, sh;
    bool full;
    host::Rect dest;
  } cases[] = {
      {1024, 768, false, {0, 40, 640, 400}},   // windowed: c = 480 / 12
      {1024, 768, true, {0, 64, 1024, 640}},   // rows 64 to 703
      {1280, 1024, true, {0, 85, 1280, 854}},  // rows 85 to 938
      {1920, 1080, false, {0, 0, 640, 360}},   {1680, 1050, true, {0, 0, 1680, 1050}},
      {1000, 740, true, {0, 0, 1000, 740}},  // exactly 0.74: no letterbox
  };
  for (const auto& c : cases) {
    harness::Stage stage(32, Screen(c.sw, c.sh));
    // SendMessageA returns only after the window procedure has run, so the switch is complete
    // before the flip below presents a frame.
    if (c.full) SendMessageA(stage.window->Handle, WM_COMMAND, FullScreenCommand, 0);
    stage.display->Flip(WaitForVerticalBlank);
    // The assertion stops the test here if nothing was presented, since back() on an empty
    // sequence is undefined.
    ASSERT_FALSE(headless::Frames().empty());
    const host::Rect d = headless::Frames().back().dest;
    EXPECT_EQ(d.x, c.dest.x) << c.sw << "x" << c.sh << (c.full ? " full" : "");
    EXPECT_EQ(d.y, c.dest.y) << c.sw << "x" << c.sh << (c.full ? " full" : "");
    EXPECT_EQ(d.width, c.dest.width) << c.sw << "x" << c.sh;
    EXPECT_EQ(d.height, c.dest.height) << c.sw << "x" << c.sh;
  }
}

// The messages go straight to the procedure rather than through the queue, so its return value and
// the state it changes can be checked after each call. The steps build on each other: the key
// table, FullScreen and AppActive carry over from one to the next.
TEST(Window, ProcedureAnswersItsMessages) {
  harness::Stage stage;
  HWND w = stage.window->Handle;
  const struct {
    UINT message;
    WPARAM wParam;
  } answered[] = {{WM_SIZE, 0}, {MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL}, {WM_COMMAND, 55}, {WM_ACTIVATEAPP, 1}};
  for (const auto& m : answered) EXPECT_EQ(WindowProc(w, m.message, m.wParam, 0), 0) << m.message;
  // Command 55 is not the full-screen command, so it is answered with 0 but must not toggle. The
  // activation sent last leaves the program active, which the toggle further down needs.
  EXPECT_EQ(FullScreen, 0);

  EXPECT_EQ(WindowProc(w, WM_KEYDOWN, 'A', 0), 0);
  EXPECT_EQ(KeyState[BYTE{'A'}], 1);
  EXPECT_EQ(WindowProc(w, WM_KEYDOWN, 'A', 0), 0);  // auto-repeat keeps it down
  EXPECT_EQ(KeyState[BYTE{'A'}], 1);
  EXPECT_EQ(WindowProc(w, WM_KEYUP, 'A', 0), 0);
  EXPECT_EQ(KeyState[BYTE{'A'}], 0);
  // Only the low word is the key; codes beyond the table are ignored.
  WindowProc(w, WM_KEYDOWN, (7u << 16) | 'B', 0);
  EXPECT_EQ(KeyState[BYTE{'B'}], 1);
  WindowProc(w, WM_KEYDOWN, 300, 0);
  // System keys go to the default handling and leave the key table alone.
  WindowProc(w, WM_SYSKEYDOWN, 'C', 1 << 29);
  // Bit 29 of lParam, set in the call above, is the context code that marks Alt as held.
  EXPECT_EQ(KeyState[BYTE{'C'}], 0);

  // Only the low word of a command is compared: any high word toggles.
  EXPECT_EQ(WindowProc(w, WM_COMMAND, (5u << 16) | FullScreenCommand, 0), 0);
  EXPECT_EQ(FullScreen, 1);
  // Deactivation comes after the switch to full screen, so a toggle that was wrongly obeyed would
  // show as FullScreen going back to 0.
  WindowProc(w, WM_ACTIVATEAPP, 0, 0);
  EXPECT_EQ(AppActive, 0);
  WindowProc(w, WM_COMMAND, FullScreenCommand, 0);  // inactive: nothing changes
  EXPECT_EQ(FullScreen, 1);
}

TEST(Window, CloseReachesTheDefaultHandlingAndQuits) {
  harness::Stage stage;
  HWND w = stage.window->Handle;
  EXPECT_EQ(WindowProc(w, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(headless::Window().open);
  // WM_DESTROY posted WM_QUIT; the pump step that fetches it says false.
  MSG msg{};
  // PM_NOREMOVE leaves WM_QUIT in the queue. If it were removed here, the pump step below would
  // have no quit message to fetch.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_FALSE(stage.window->ProcessMessages());
}

TEST(Window, CloseButtonAndAltF4EndThePump) {
  const host::Event closers[][2] = {
      {headless::Simple(EventKind::Close), headless::Simple(EventKind::Close)},
      {headless::Key(VK_F4, true, true), headless::Key(VK_F4, false, true)},
  };
  for (const auto& events : closers) {
    harness::Stage stage;
    // Both events are due at present 0, before a frame has been shown, so the pump can take them
    // without a flip.
    headless::AtPresent(0, events[0]);
    headless::AtPresent(0, events[1]);
    // The limit turns a pump that never reports the quit into a failed expectation instead of an
    // endless loop.
    int steps = 0;
    while (stage.window->ProcessMessages() && steps < 10) ++steps;
    EXPECT_LT(steps, 10);
    EXPECT_FALSE(headless::Window().open);
    EXPECT_FALSE(headless::Starved());
  }
}

TEST(Window, OneMessagePerPumpStep) {
  harness::Stage stage;
  // Three keys are queued at once, so a step that drained the queue would set the later keys too
  // early.
  for (int key : {VK_LEFT, VK_UP, VK_RIGHT}) headless::AtPresent(0, headless::Key(key, true));
  EXPECT_TRUE(stage.window->ProcessMessages());
  EXPECT_EQ(KeyState[VK_LEFT], 1);
  EXPECT_EQ(KeyState[VK_UP], 0);
  EXPECT_TRUE(stage.window->ProcessMessages());
  EXPECT_EQ(KeyState[VK_UP], 1);
  EXPECT_EQ(KeyState[VK_RIGHT], 0);
  EXPECT_TRUE(stage.window->ProcessMessages());
  EXPECT_EQ(KeyState[VK_RIGHT], 1);
  // Active with an empty queue: no wait at all.
  EXPECT_TRUE(stage.window->ProcessMessages());
  EXPECT_FALSE(headless::Starved());
}

TEST(Window, InactivePumpWaitsForTheNextMessageWithoutHandlingIt) {
  harness::Stage stage;
  headless::AtPresent(0, headless::Simple(EventKind::FocusLost));
  headless::AtTick(5000, headless::Key(VK_LEFT, true));
  EXPECT_TRUE(stage.window->ProcessMessages());  // focus lost is handled on the way; queue empty
  EXPECT_EQ(AppActive, 0);
  EXPECT_GE(headless::Now(), 5000u) << "the step blocked until the key arrived";
  EXPECT_EQ(KeyState[VK_LEFT], 0) << "the message that ended the wait waits for the next step";
  EXPECT_TRUE(stage.window->ProcessMessages());
  EXPECT_EQ(KeyState[VK_LEFT], 1);
  EXPECT_FALSE(headless::Starved());
}

TEST(Window, InactivePumpWithAQueuedMessageDoesNotWait) {
  harness::Stage stage;
  headless::AtPresent(0, headless::Simple(EventKind::FocusLost));
  headless::AtPresent(0, headless::Key(VK_UP, true));
  // One step is enough for both events: the focus change arrives as a sent message, handled while
  // the queue is being read, so the step's one queued message is still the key.
  EXPECT_TRUE(stage.window->ProcessMessages());
  EXPECT_EQ(KeyState[VK_UP], 1);
  // The clock still reads 0, which shows that the step did not block although the program was
  // inactive.
  EXPECT_EQ(headless::Now(), 0u);
  EXPECT_FALSE(headless::Starved());
}

// Two pump steps are needed because each handles one queued message, first the key going down,
// then its release. Scheduling at the current present count makes both due at once, however many
// frames have been shown.
void Press(const host::Event& down, const host::Event& up, CWindow& window) {
  headless::AtPresent(headless::PresentCount(), down);
  headless::AtPresent(headless::PresentCount(), up);
  window.ProcessMessages();
  window.ProcessMessages();
}

TEST(Window, AltEnterTwiceRestoresTheRectangleIncludingAMove) {
  harness::Stage stage(32, Screen(1024, 768));
  HWND w = stage.window->Handle;
  // The user drags the window first.
  headless::AtPresent(0, host::Event{EventKind::Moved, 0, false, false, {100, 50, 648, 507}});
  // The new rectangle keeps the 648x507 outer size of a 640x480 client, so this step changes only
  // the position.
  stage.window->ProcessMessages();
  RECT moved{};
  GetWindowRect(w, &moved);
  EXPECT_EQ(moved.left, 100);
  EXPECT_EQ(moved.top, 50);

  Press(headless::Key(VK_RETURN, true, true), headless::Key(VK_RETURN, false, true), *stage.window);
  EXPECT_EQ(FullScreen, 1);
  EXPECT_EQ(KeyState[VK_RETURN], 0) << "Alt+Enter is a system key";
  headless::WindowState full = headless::Window();
  EXPECT_FALSE(full.framed);
  EXPECT_FALSE(full.cursorVisible);
  EXPECT_EQ(full.outer.x, 0);
  EXPECT_EQ(full.outer.y, 0);
  EXPECT_EQ(full.outer.width, 1024);
  EXPECT_EQ(full.outer.height, 768);
  // The saved rectangle must be the dragged one. Centring at creation had put the left edge at
  // (1024 - 648) / 2 = 188.
  EXPECT_EQ(SavedWindowRect.left, 100);

  Press(headless::Key(VK_RETURN, true, true), headless::Key(VK_RETURN, false, true), *stage.window);
  EXPECT_EQ(FullScreen, 0);
  RECT back{};
  GetWindowRect(w, &back);
  EXPECT_EQ(back.left, moved.left);
  EXPECT_EQ(back.top, moved.top);
  EXPECT_EQ(back.right, moved.right);
  EXPECT_EQ(back.bottom, moved.bottom);
  EXPECT_TRUE(headless::Window().framed);
  EXPECT_TRUE(headless::Window().cursorVisible);
}

TEST(Window, EnterWithoutAltIsAnOrdinaryKey) {
  harness::Stage stage;
  headless::AtPresent(0, headless::Key(VK_RETURN, true));
  stage.window->ProcessMessages();
  EXPECT_EQ(FullScreen, 0);
  EXPECT_EQ(KeyState[VK_RETURN], 1);
}

TEST(Window, FailedRegistrationAndCreationAreReported) {
  const struct {
    const char* fault;  // nullptr: the host cannot open the window
    std::vector<std::string> texts;
  } cases[] = {
      {"RegisterClassA", {"Couldn`t register windows class", "Couldn`t create window"}},
      {"CreateWindowExA", {"Couldn`t create window"}},
      {nullptr, {"Couldn`t create window"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault != nullptr ? c.fault : "the host's window");
    headless::Config config;
    // Only the case without a named fault makes the host itself refuse the window; the other two
    // fail inside the named call.
    config.window = c.fault != nullptr;
    headless::Reset(config);
    portable::ClearFaults();
    portable::ResetUser();
    // The fault is armed after ClearFaults, which would otherwise wipe it, and before Create,
    // which has to run into it.
    if (c.fault != nullptr) portable::FailCall(c.fault);
    CWindow* window = CWindow::Create(DemoTitle, 640, 360);
    // A failed registration does not stop Create: it goes on to the window, which fails too for
    // want of its class, so that case reports two boxes in this order. The size is asserted first
    // because the loop indexes both lists.
    ASSERT_EQ(headless::MessageBoxes().size(), c.texts.size());
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(headless::MessageBoxes()[i].caption, "Error");
      EXPECT_EQ(headless::MessageBoxes()[i].text, c.texts[i]);
    }
    // Create returns an object even on failure, with a null Handle, so the caller can still pump
    // it and must still destroy it.
    EXPECT_EQ(window->Handle, nullptr);
    EXPECT_FALSE(window->ProcessMessages()) << "the quit request ends the pump";
    window->Destroy();
    portable::ClearFaults();
  }
}

}  // namespace
