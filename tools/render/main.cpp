// demo-render: renders chosen frames of one scene offline, on the headless
// host, as the real run would draw them into the back buffer.
//
//   demo-render --scene bump|bars|blobs|torus|tunnel --frames LIST
//               --depth 16|32 [--tick0 MS] --out DIR
//
// writes DIR/<scene>-<frame>.png. The scenes before the chosen one are
// prepared (not run) in chain order, so the shared generator is in the state
// the real run has; the back buffer starts black.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "driver/_chain.h"
#include "driver/_demo.h"
#include "headless_host.h"
#include "options.h"
#include "png.h"
#include "presentation/_ddraw.h"
#include "presentation/_display.h"

namespace {

constexpr int UsageError = 2;

bool WritableFolder(const std::string& path, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) std::filesystem::create_directories(path, ec);
  if (ec || !std::filesystem::is_directory(path, ec) || access(path.c_str(), W_OK | X_OK) != 0) {
    error = "cannot write to output folder '" + path + "'";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = render::ParseOptions(args, error);
  if (!options || !WritableFolder(options->out, error)) {
    std::fprintf(stderr, "demo-render: %s\n", error.c_str());
    return UsageError;
  }

  headless::Config config;
  config.screen.bitsPerPixel = options->depth;
  config.tick0 = options->tick0;
  config.audio = false;
  headless::Reset(config);

  const int lastFrame = *options->frames.rbegin();
  // Frame k is presented as present k - 1; Escape pending after the last
  // wanted one stops the scene at its next pump step.
  headless::AtPresent(lastFrame, headless::Key(VK_ESCAPE, true));

  LoadDirectDraw();
  const DemoStage stage = OpenStage();
  CDisplay* display = stage.Display;
  if (display->Back != nullptr) display->Back->Fill(0);

  const bool progress = isatty(STDERR_FILENO) != 0;
  int written = 0;
  bool failed = false;
  headless::ObservePresents([&](const host::Picture& picture, int index) {
    const int frame = index + 1;
    if (failed || options->frames.count(frame) == 0 || display->Back == nullptr) return;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(picture.width) * picture.height * 3);
    const CSurface& back = *display->Back;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        RGBTriple t{0, 0, 0};
        back.ColorToRGB(back.GetPixel(x, y), t);
        std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
        p[0] = t.R;
        p[1] = t.G;
        p[2] = t.B;
      }
    }
    const std::string path = options->out + "/" + options->scene + "-" + std::to_string(frame) + ".png";
    if (!render::WritePng(path, picture.width, picture.height, rgb)) {
      std::fprintf(stderr, "demo-render: cannot write %s\n", path.c_str());
      failed = true;
      return;
    }
    ++written;
    if (progress)
      std::fprintf(stderr, "\r%s: %d/%zu frames", options->scene.c_str(), written, options->frames.size());
  });

  {
    // The scenes before the chosen one are prepared, not run; the chosen one
    // runs until the scripted Escape.
    CSceneChain chain;
    chain.VisitInOrder([&](std::size_t index, auto& scene) {
      scene.Prepare(stage.Window, display);
      if (CSceneChain::Names[index] != options->scene) return true;
      scene.Run(stage.Window, display, 0);
      return false;
    });
  }
  if (progress) std::fprintf(stderr, "\n");

  CloseStage(stage);
  FreeDirectDraw();

  for (const auto& box : headless::MessageBoxes())
    std::fprintf(stderr, "demo-render: %s: %s\n", box.caption.c_str(), box.text.c_str());
  if (failed || written != static_cast<int>(options->frames.size())) {
    if (!failed) std::fprintf(stderr, "demo-render: only %d of %zu frames were drawn\n", written, options->frames.size());
    return 1;
  }
  return 0;
}
