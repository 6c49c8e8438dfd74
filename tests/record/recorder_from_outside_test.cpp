// demo-render --all from outside: videos and pictures as ffprobe sees them,
// refusals, a full disk, an encoder that fails, two runs on one output and
// the signals that stop a run.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "png_read.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class RecorderFromOutside : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("recorder-from-outside-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // demo-render with `arguments`, from its own folder (where music.mid lies).
  // A run that hangs is stopped after two minutes (and fails as code 124).
  Outcome Render(const std::string& arguments, const std::string& environment = "") const {
    const fs::path out = dir_ / "stdout.txt";
    const fs::path err = dir_ / "stderr.txt";
    const std::string command = "cd " + fs::path(DEMO_RENDER).parent_path().string() + " && " + environment +
                                " /usr/bin/timeout -k 10 120 " + DEMO_RENDER + " " + arguments + " >" + out.string() + " 2>" +
                                err.string();
    const int status = std::system(command.c_str());
    Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
    fs::remove(out);
    fs::remove(err);
    return run;
  }

  // ffprobe's "key=value" lines for `entries` of `file`.
  static std::string Probe(const fs::path& file, const std::string& entries, const std::string& extra = "") {
    const std::string command = "ffprobe -v error " + extra + " -show_entries " + entries +
                                " -of default=noprint_wrappers=1 " + file.string() + " 2>&1";
    std::string text;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t n = 0;
      while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
      ::pclose(p);
    }
    return text;
  }

  // demo-render started in the background with `arguments`, its output
  // thrown away.
  static pid_t Start(const std::vector<std::string>& arguments) {
    std::vector<char*> argv{const_cast<char*>(DEMO_RENDER)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(fs::path(DEMO_RENDER).parent_path().c_str()) == 0) ::execv(DEMO_RENDER, argv.data());
      ::_exit(127);
    }
    return pid;
  }

  // Waits for `done` for up to `seconds`; false if it never came.
  static bool WaitFor(const std::function<bool()>& done, int seconds = 120) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Whether the started demo-render `pid` has ended; it is left to be reaped.
  static bool Exited(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
  }

  // WaitFor while demo-render `pid` runs: false at once when it has ended
  // without `done`, instead of at the deadline.
  static bool WaitWhileRunning(pid_t pid, const std::function<bool()>& done) {
    bool ended = false;
    return WaitFor([&] { return done() || (ended = Exited(pid)); }) && (!ended || done());
  }

  // A file of at least `bytes`.
  static bool Grown(const fs::path& file, std::uintmax_t bytes) {
    std::error_code ec;
    return fs::exists(file, ec) && fs::file_size(file, ec) >= bytes && !ec;
  }

  // An ffmpeg writing somewhere under the folder is running.
  bool EncoderRunning() const {
    for (const auto& e : fs::directory_iterator("/proc")) {
      const std::string name = e.path().filename().string();
      if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(c) != 0; })) continue;
      // A process that ends while its command line is read makes the read
      // fail (ESRCH): it is not running.
      std::string command;
      try {
        command = ReadText(e.path() / "cmdline");
      } catch (const std::ios_base::failure&) {
        continue;
      }
      std::replace(command.begin(), command.end(), '\0', ' ');
      if (Contains(command, "ffmpeg") && Contains(command, dir_.string())) return true;
    }
    return false;
  }

  // Every file under the folder, but the test's own.
  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) files.push_back(e.path());
    return files;
  }

  fs::path dir_;
};


int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST_F(RecorderFromOutside, AShortVideoHasTheClientsSizeSixtyFramesASecondAndTheMusic) {
  // Two seconds of the bars scene.
  const fs::path video = dir_ / "short.mp4";
  const Outcome run = Render("--all --frames 1323-1442 --out " + video.string());
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "120 frames")) << run.out;
  EXPECT_EQ(Lines(run.out), 1);
  const std::string v = Probe(video, "stream=codec_name,width,height,pix_fmt,r_frame_rate,nb_frames", "-select_streams v");
  for (const char* line : {"codec_name=h264", "width=640", "height=400", "pix_fmt=yuv420p", "r_frame_rate=60/1", "nb_frames=120"})
    EXPECT_TRUE(Contains(v, line)) << line << " in\n" << v;
  const std::string a = Probe(video, "stream=codec_name,sample_rate,channels,duration", "-select_streams a");
  for (const char* line : {"codec_name=aac", "sample_rate=44100", "channels=2"}) EXPECT_TRUE(Contains(a, line)) << line << " in\n" << a;
  const std::string d = Probe(video, "format=duration");
  const double seconds = std::atof(d.substr(d.find('=') + 1).c_str());
  EXPECT_NEAR(seconds, 2.0, 0.05) << d;

  // The sound track, decoded: not silent.
  const fs::path raw = dir_ / "sound.f32";
  ASSERT_EQ(std::system(("ffmpeg -v error -i " + video.string() + " -f f32le -ac 2 " + raw.string()).c_str()), 0);
  std::ifstream in(raw, std::ios::binary);
  std::vector<float> samples;
  float s = 0;
  while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
  ASSERT_GT(samples.size(), 44100u * 2 * 19 / 10);
  double energy = 0;
  for (float x : samples) energy += double{x} * x;
  EXPECT_GT(std::sqrt(energy / static_cast<double>(samples.size())), 1e-3);
}

TEST_F(RecorderFromOutside, EachContainerHasItsCodecsAndAnOddHeightIsPadded) {
  const struct {
    const char* name;
    const char* arguments;
    std::vector<const char*> probed;
  } cases[] = {
      {"odd.mp4", "--screen 1024x600 --no-audio --frames 1-6", {"codec_name=h264", "width=640", "height=376"}},
      {"clip.mkv", "--frames 1-30", {"codec_name=h264", "codec_name=flac", "height=400"}},
      {"clip.webm", "--frames 1-30", {"codec_name=vp9", "codec_name=opus", "height=400"}},
      {"full.mp4", "--fullscreen --screen 1920x1080 --no-audio --frames 1-3", {"width=1920", "height=1080"}},
      // Full screen with the music: frames larger than the video pipe.
      {"full-sound.mp4", "--fullscreen --frames 1-3", {"codec_name=h264", "codec_name=aac", "width=1280", "height=800"}},
      {"full-sound.mkv", "--fullscreen --screen 1920x1080 --frames 1-3", {"codec_name=flac", "width=1920", "height=1080"}},
      {"full-sound.webm", "--fullscreen --frames 1-3", {"codec_name=vp9", "codec_name=opus", "width=1280"}},
      {"pictures.gif", "--frames 1-3,2000-2002", {"codec_name=gif", "width=640", "height=400", "nb_read_frames=6"}},
      // The qualities and chromas: see the flag table in --help.
      {"high.mp4", "--quality high --frames 1-30", {"codec_name=h264", "pix_fmt=yuv420p", "codec_name=aac"}},
      {"full.mp4", "--chroma 444 --no-audio --frames 1-6", {"codec_name=h264", "pix_fmt=yuv444p"}},
      {"full.mkv", "--chroma 444 --quality high --frames 1-6", {"pix_fmt=yuv444p", "codec_name=flac"}},
      {"full.webm", "--chroma 444 --frames 1-6", {"codec_name=vp9", "pix_fmt=yuv444p", "codec_name=opus"}},
      {"high.webm", "--quality high --frames 1-6", {"codec_name=vp9", "pix_fmt=yuv420p"}},
      {"kept.mkv", "--quality lossless --frames 1-6", {"codec_name=ffv1", "pix_fmt=bgr0", "codec_name=flac"}},
      {"up.mp4", "--upscale 3840x2160 --no-audio --frames 1-3", {"width=3840", "height=2160", "pix_fmt=yuv420p"}},
      {"up.mkv", "--upscale 2560x1440 --chroma 444 --no-audio --frames 1-3", {"width=2560", "height=1440"}},
      {"up.gif", "--upscale 1000x700 --frames 1-3", {"width=1000", "height=700", "nb_read_frames=3"}},
  };
  for (const auto& c : cases) {
    const fs::path file = dir_ / c.name;
    const Outcome run = Render(std::string("--all ") + c.arguments + " --out " + file.string());
    ASSERT_EQ(run.code, 0) << c.name << ": " << run.err;
    const std::string probe = Probe(file, "stream=codec_name,width,height,pix_fmt,nb_read_frames", "-count_frames");
    for (const char* line : c.probed) EXPECT_TRUE(Contains(probe, line)) << c.name << ": " << line << " in\n" << probe;
  }
  // High quality keeps more of the same frames than normal.
  ASSERT_EQ(Render("--all --frames 1-30 --out " + (dir_ / "normal.mp4").string()).code, 0);
  EXPECT_GT(fs::file_size(dir_ / "high.mp4"), fs::file_size(dir_ / "normal.mp4") * 3 / 2);

  // 1024 x 600 gives a 640 x 375 client; the summary says it was padded.
  EXPECT_EQ(Render("--all --screen 1024x600 --no-audio --quiet --frames 1 --out " + (dir_ / "q.mp4").string()).out, "");
  EXPECT_TRUE(Contains(Render("--all --screen 1024x600 --no-audio --frames 1 --out " + (dir_ / "p.mp4").string()).out,
                       "640 x 375 padded to 640 x 376"));

  // An animated WebP: RIFF, WEBP, an animation chunk and six frames.
  const fs::path webp = dir_ / "pictures.webp";
  ASSERT_EQ(Render("--all --frames 1-3,2000-2002 --out " + webp.string()).code, 0);
  const std::string bytes = ReadText(webp);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 4), "WEBP");
  EXPECT_TRUE(Contains(bytes, "ANIM"));
  std::size_t frames = 0;
  for (std::size_t at = bytes.find("ANMF"); at != std::string::npos; at = bytes.find("ANMF", at + 4)) ++frames;
  EXPECT_EQ(frames, 6u);
}

TEST_F(RecorderFromOutside, PicturesShowTheWindowOrTheFullScreenWithItsLetterbox) {
  const struct {
    const char* arguments;
    int width;
    int height;
    int letterbox;  // black rows above and below the picture
  } cases[] = {{"", 640, 400, 0},
               {"--screen 1024x768", 640, 480, 40},
               {"--fullscreen --screen 1920x1080", 1920, 1080, 0},
               {"--fullscreen --screen 1280x1024", 1280, 1024, 85}};
  for (const auto& c : cases) {
    const fs::path out = dir_ / "frames";
    fs::remove_all(out);
    ASSERT_EQ(Render(std::string("--all --frames 2 ") + c.arguments + " --out " + out.string()).code, 0) << c.arguments;
    ASSERT_EQ(fs::directory_iterator(out) == fs::directory_iterator(), false);
    int w = 0;
    int h = 0;
    const std::vector<std::uint8_t> rgb = ReadPng(out / "frame-00002.png", w, h);
    EXPECT_EQ(w, c.width) << c.arguments;
    EXPECT_EQ(h, c.height) << c.arguments;
    EXPECT_FALSE(fs::exists(out / "frame-00001.png"));
    const auto rowBlack = [&](int y) {
      return std::all_of(rgb.begin() + static_cast<std::ptrdiff_t>(y) * w * 3,
                         rgb.begin() + static_cast<std::ptrdiff_t>(y + 1) * w * 3, [](std::uint8_t v) { return v == 0; });
    };
    if (c.letterbox > 0) {
      EXPECT_TRUE(rowBlack(c.letterbox - 1) && rowBlack(h - c.letterbox)) << c.arguments;
    }
    // The bump scene's second frame lights the picture's middle row.
    EXPECT_FALSE(rowBlack(h / 2)) << c.arguments;
  }
}

TEST_F(RecorderFromOutside, RefusalsAreOneLineAndExitCode2WithNothingWritten) {
  std::string thousandRanges = "1-1000000";
  for (int i = 1; i < 1000; ++i) thousandRanges += ",1-1000000";
  const std::string folder = (dir_ / "out").string();
  const std::string video = (dir_ / "out.mp4").string();
  const struct {
    std::string arguments;
    std::string environment;
  } cases[] = {
      {"--all --out " + (dir_ / "out.avi").string(), ""},
      {"--all --screen 100x100 --out " + folder, ""},
      {"--all --screen 1280 --out " + folder, ""},
      {"--all --frames 5111 --out " + folder, ""},
      {"--all --frames 1-" + std::to_string(1000000) + " --out " + folder, ""},
      {"--all --frames 1-2,5 --out " + video, ""},
      {"--all --no-audio --out " + folder, ""},
      {"--all --quiet --quiet --out " + folder, ""},
      {"--all --out " + folder + " --out " + video, ""},
      {"--all --scene bump --frames 1 --out " + folder, ""},
      {"--scene bump --frames 1 --screen 800x600 --out " + folder, ""},
      {"--scene bump --frames " + thousandRanges + " --depth 24 --out " + folder, ""},
      {"--all --frames " + thousandRanges + " --out " + folder, ""},
      {"--all --out /proc/version/out.mp4", ""},
      {"--all --out /proc/version/frames", ""},
      // Folders that pass every permission check for root and take no file.
      {"--all --frames 1-3 --out /proc/out.mp4", ""},
      {"--all --frames 1-3 --out /sys/out.gif", ""},
      {"--all --frames 1-3 --out /sys/frames", ""},
      {"--all", ""},
      {"--frames 1 --out " + folder, ""},
      {"--all --out " + video, "PATH=/nonexistent"},
      {"--all --frames 1-3 --out " + (dir_ / "out.gif").string(), "PATH=/nonexistent"},
      // The qualities, chromas and upscales that an output cannot take.
      {"--all --quality best --out " + video, ""},
      {"--all --chroma 422 --out " + video, ""},
      {"--all --quality lossless --out " + video, ""},
      {"--all --quality lossless --out " + (dir_ / "out.webm").string(), ""},
      {"--all --quality high --out " + (dir_ / "out.gif").string(), ""},
      {"--all --quality normal --out " + folder, ""},
      {"--all --chroma 444 --out " + (dir_ / "out.gif").string(), ""},
      {"--all --chroma 444 --quality lossless --out " + (dir_ / "out.mkv").string(), ""},
      {"--all --upscale 1920x1080 --out " + video, ""},
      {"--all --upscale 3840x2160 --fullscreen --out " + video, ""},
      {"--all --upscale 3840x2160 --screen 1920x1080 --out " + folder, ""},
      {"--all --upscale 10000x2160 --out " + folder, ""},
      {"--scene bump --frames 1 --upscale 3840x2160 --out " + folder, ""},
      {"--all --check " + (dir_ / "missing.mkv").string(), ""},
      {"--all --check " + video, ""},
      {"--all --check " + folder, ""},
  };
  for (const auto& c : cases) {
    const Outcome run = Render(c.arguments, c.environment);
    const std::string shown = c.arguments.substr(0, 100);
    EXPECT_EQ(run.code, 2) << shown;
    EXPECT_EQ(Lines(run.err), 1) << shown << ": " << run.err;
    EXPECT_TRUE(run.err.rfind("demo-render: ", 0) == 0) << run.err;
    EXPECT_TRUE(Files().empty()) << shown << " wrote " << Files().front();
  }
  // Without ffmpeg a folder of pictures is still made.
  EXPECT_EQ(Render("--all --frames 1 --out " + folder, "PATH=/nonexistent").code, 0);

  const Outcome help = Render("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(Contains(help.out, "--all") && Contains(help.out, "--scene"));
  const Outcome version = Render("--scene nope --version");
  EXPECT_EQ(version.code, 0);
  EXPECT_TRUE(version.out.rfind("demo-render ", 0) == 0) << version.out;
}

// A small file system that fills up: the recording fails with one line and
// exit code 1, and no file is left cut short as if it were whole.
TEST_F(RecorderFromOutside, AFullDiskFailsWithCode1AndLeavesNoCutShortFile) {
  const fs::path small = dir_ / "small";
  fs::create_directories(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  const std::string cases[] = {
      "--all --frames 1-900 --out " + (small / "v.mp4").string(),
      "--all --frames 1-200 --out " + (small / "frames").string(),
      "--scene bump --frames 1-200 --out " + (small / "scene").string(),
  };
  for (const std::string& args : cases) {
    const Outcome run = Render(args);
    EXPECT_EQ(run.code, 1) << args;
    EXPECT_EQ(Lines(run.err), 1) << args << ": " << run.err;
    for (const auto& e : fs::recursive_directory_iterator(small)) {
      if (e.is_directory()) continue;
      EXPECT_EQ(e.path().extension(), ".png") << args << " left " << e.path();
      EXPECT_TRUE(WholePng(e.path())) << args << " left " << e.path() << " cut short";
    }
    for (const auto& e : fs::directory_iterator(small)) fs::remove_all(e.path());
  }
  // Folders made for an output that fails are taken away again.
  {
    std::ofstream fill(small / "fill", std::ios::binary);
    const std::string block(65536, 'x');
    while (fill.write(block.data(), block.size())) {
    }
  }
  const Outcome run = Render("--all --frames 1-5 --out " + (small / "new" / "frames").string());
  EXPECT_EQ(run.code, 1) << run.err;
  EXPECT_FALSE(fs::exists(small / "new")) << "an empty folder was left";
  ::umount(small.c_str());
}

// Each signal that stops a run closes the video where the run stopped: it
// plays up to there, no `.part` is left and no encoder runs on.
TEST_F(RecorderFromOutside, EachStopSignalClosesAPlayablePartialOutputWithItsCode) {
  const struct {
    int signal;
    int code;
    const char* name;
    const char* frames;  // empty: the whole run
  } cases[] = {{SIGINT, 130, "int.mp4", ""},   {SIGTERM, 143, "term.mp4", ""}, {SIGHUP, 129, "hup.mkv", ""},
               {SIGQUIT, 131, "quit.mp4", ""}, {SIGTERM, 143, "term.gif", "1-5110/3"}};
  for (const auto& c : cases) {
    const fs::path out = dir_ / c.name;
    const fs::path partial = dir_ / (std::string(".") + c.name + ".part");
    std::vector<std::string> arguments{"--all", "--out", out.string()};
    if (*c.frames != '\0') arguments.insert(arguments.end(), {"--frames", c.frames});
    const pid_t pid = Start(arguments);
    ASSERT_GT(pid, 0);
    // Once the encoder has written some of it (a GIF is written at its end).
    const bool gif = out.extension() == ".gif";
    EXPECT_TRUE(WaitWhileRunning(pid, [&] { return Grown(partial, gif ? 0 : 100000); }))
        << c.name << ": demo-render ended before it wrote any of it";
    if (gif) std::this_thread::sleep_for(std::chrono::seconds(1));
    ::kill(pid, c.signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << c.name << " ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), c.code) << c.name;
    EXPECT_FALSE(fs::exists(partial)) << c.name;
    EXPECT_FALSE(EncoderRunning()) << c.name;
    ASSERT_TRUE(fs::exists(out)) << c.name;
    const std::string probe = Probe(out, "stream=codec_name,nb_read_frames", "-count_frames -select_streams v");
    EXPECT_TRUE(Contains(probe, gif ? "codec_name=gif" : "codec_name=")) << probe;
    const int frames = std::atoi(probe.substr(probe.find("nb_read_frames=") + 15).c_str());
    EXPECT_GT(frames, 0) << c.name << ": " << probe;
    EXPECT_LT(frames, gif ? 1704 : 5111) << c.name << ": " << probe;
  }
}

// A second signal while the first is closing the output ends the program
// at once, by that signal, and takes the encoder and the `.part` with it.
TEST_F(RecorderFromOutside, ASecondSignalEndsAtOnceAndLeavesNothing) {
  const fs::path out = dir_ / "twice.gif";
  const fs::path partial = dir_ / ".twice.gif.part";
  // A GIF is encoded from all its frames at the end: a long close.
  const pid_t pid = Start({"--all", "--frames", "1-5110/2", "--out", out.string()});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitWhileRunning(pid, [&] { return fs::exists(partial); }));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ::kill(pid, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) GTEST_SKIP() << "the first signal's close was over before the second came";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_TRUE(WaitFor([&] { return !EncoderRunning(); }, 10));
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_FALSE(fs::exists(out));
}

// SIGKILL cannot be caught: the encoder ends when its pipes close, and the
// next run on that output takes the `.part` left behind.
TEST_F(RecorderFromOutside, AfterSigkillTheEncoderEndsAndTheNextRunTakesTheOutput) {
  const fs::path out = dir_ / "killed.mp4";
  const fs::path partial = dir_ / ".killed.mp4.part";
  const pid_t pid = Start({"--all", "--out", out.string()});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitWhileRunning(pid, [&] { return Grown(partial, 100000); }));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_TRUE(WaitFor([&] { return !EncoderRunning(); }, 60)) << "the encoder went on after its pipes closed";
  EXPECT_TRUE(fs::exists(partial));
  EXPECT_FALSE(fs::exists(out));

  const Outcome next = Render("--all --frames 1-30 --out " + out.string());
  EXPECT_EQ(next.code, 0) << next.err;
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_TRUE(Contains(Probe(out, "stream=nb_read_frames", "-count_frames -select_streams v"), "nb_read_frames=30"));
}

// A second run on an output that one is writing refuses before any work,
// with one line and code 75, and the first one's output stays good.
TEST_F(RecorderFromOutside, ASecondRunOnTheSameOutputRefusesWithCode75) {
  for (const char* name : {"same.mp4", "same-frames"}) {
    const fs::path out = dir_ / name;
    const bool folder = out.extension().empty();
    const pid_t first = Start({"--all", "--out", out.string()});
    ASSERT_GT(first, 0);
    // Its claim: the `.part`, or the first picture in the folder.
    ASSERT_TRUE(WaitWhileRunning(first, [&] {
      return folder ? fs::exists(out / "frame-00001.png") : Grown(dir_ / (std::string(".") + name + ".part"), 1);
    })) << name;
    const Outcome second = Render("--all --frames 1-30 --out " + out.string());
    EXPECT_EQ(second.code, 75) << name << ": " << second.err;
    EXPECT_EQ(Lines(second.err), 1) << second.err;
    EXPECT_TRUE(Contains(second.err, "another demo-render is writing")) << second.err;
    ::kill(first, SIGINT);
    int status = 0;
    ::waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << name;
    if (folder) {
      int pictures = 0;
      for (const auto& e : fs::directory_iterator(out)) {
        EXPECT_TRUE(WholePng(e.path())) << e.path();
        ++pictures;
      }
      EXPECT_GT(pictures, 0);
    } else {
      // Every packet decodes: nothing of a second writer in it.
      const std::string errors = Probe(out, "stream=nb_read_frames", "-count_frames -select_streams v");
      EXPECT_TRUE(Contains(errors, "nb_read_frames=")) << errors;
      EXPECT_EQ(Lines(errors), 1) << errors;
    }
  }
}

// The summary says what was written: how long a video or an animated
// picture plays (which a step and a GIF's whole hundredths of a second make
// differ from the stretch of the run), and that a name without an
// extension became a folder of pictures.
TEST_F(RecorderFromOutside, TheSummarySaysHowLongWhatWasWrittenPlays) {
  const struct {
    const char* name;
    const char* frames;
    double seconds;
  } cases[] = {{"step.gif", "300-449/3", 2.5},  // 50 frames at 5/100 s
               {"each.gif", "1-30", 0.6},        // 30 at 2/100 s: 50 a second, not 60
               {"step.webp", "1-60/3", 1.0},     // 20 frames at 20 a second
               {"range.mp4", "61-150", 1.5}};
  for (const auto& c : cases) {
    const fs::path out = dir_ / c.name;
    const Outcome run = Render(std::string("--all --frames ") + c.frames + " --out " + out.string());
    ASSERT_EQ(run.code, 0) << c.name << ": " << run.err;
    const std::size_t at = run.out.find(" playing ");
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_NEAR(std::atof(run.out.c_str() + at + 9), c.seconds, 0.005) << run.out;
    // What the file itself says.
    double plays = 0;
    if (out.extension() == ".webp") {
      const std::string bytes = ReadText(out);
      for (std::size_t f = bytes.find("ANMF"); f != std::string::npos; f = bytes.find("ANMF", f + 4)) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[f + 8 + i])); };
        plays += (byte(12) | byte(13) << 8 | byte(14) << 16) / 1000.0;  // the frame's duration in ms
      }
    } else {
      const std::string d = Probe(out, "format=duration");
      plays = std::atof(d.substr(d.find('=') + 1).c_str());
    }
    EXPECT_NEAR(plays, c.seconds, 0.03) << c.name;
  }
  const fs::path folder = dir_ / "ofile";
  const Outcome pictures = Render("--all --frames 1-2 --out " + folder.string());
  ASSERT_EQ(pictures.code, 0) << pictures.err;
  EXPECT_TRUE(Contains(pictures.out, "2 pictures in the folder " + folder.string() + "/")) << pictures.out;
}

// When ffmpeg stops, the line gives its whole reason, all of its lines
// (it may stop reading before it has said all), or how it ended.
TEST_F(RecorderFromOutside, AFailingEncoderIsReportedWithItsWholeReason) {
  const fs::path bin = dir_ / "bin";
  const struct {
    const char* script;
    const char* reason;
  } cases[] = {
      {"echo 'Error initializing output stream 0:1 -- ' >&2; sleep 1; echo 'Error while opening encoder' >&2; exit 1",
       "ffmpeg stopped: Error initializing output stream 0:1 -- Error while opening encoder"},
      {"exit 3", "ffmpeg stopped: it exited with code 3 and no message"},
      {"cat <&3 >/dev/null & cat >/dev/null; wait; echo 'first' >&2; echo 'second' >&2; exit 1", "ffmpeg failed: first; second"},
  };
  for (const auto& c : cases) {
    fs::create_directories(bin);
    {
      std::ofstream fake(bin / "ffmpeg");
      fake << "#!/bin/sh\n" << c.script << "\n";
    }
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
    const Outcome run = Render("--all --frames 1-60 --out " + (dir_ / "v.mp4").string(),
                               "PATH=" + bin.string() + ":$PATH");
    EXPECT_EQ(run.code, 1) << c.script;
    EXPECT_EQ(run.err, std::string("demo-render: ") + c.reason + "\n") << c.script;
    fs::remove_all(bin);
    EXPECT_TRUE(Files().empty()) << c.script << " left " << Files().front();
  }
}

// --help is where the manual pages come from: every option says whether it
// may be left out and, if so, what it is then.
TEST_F(RecorderFromOutside, HelpSaysForEveryOptionWhetherItIsOptionalAndItsDefault) {
  const std::string help = Render("--help").out;
  const struct {
    const char* option;
    const char* says;
  } options[] = {{"--scene", "required"},
                 {"--all", "required"},
                 {"--out", "required"},
                 {"--frames", "optional with --all, default every frame"},
                 {"--depth", "optional, default 32"},
                 {"--tick0", "optional, default 0"},
                 {"--screen", "optional, default 1280x800"},
                 {"--fullscreen", "optional, default off"},
                 {"--no-audio", "optional, default off"},
                 {"--quiet", "optional, default off"},
                 {"--upscale", "optional, default off"},
                 {"--quality", "optional, default normal"},
                 {"--chroma", "optional, default 420"},
                 {"--check", "optional, default off"}};
  for (const auto& o : options) {
    std::string start = o.option;
    start.insert(0, 1, '\n');
    start += ' ';
    const std::size_t line = help.find(start);
    ASSERT_NE(line, std::string::npos) << o.option << " has no line of its own in\n" << help;
    EXPECT_TRUE(Contains(help.substr(line, help.find('\n', line + 1) - line), o.says)) << o.option;
  }
  // The table of what each output takes, one row a quality.
  for (const char* row : {"\n  normal     x           H.264 CRF 20", "\n  lossless   PNG         x             FFV1 RGB"})
    EXPECT_TRUE(Contains(help, row)) << row;
}

// A lossless recording of a stretch of presents (the bump's last frames, its
// black frame and the bars' first) holds them byte for byte at both
// depths: decoded by ffmpeg, the .mkv equals the folder of PNG pictures
// of another run, and --check finds every frame equal; it finds a lossy
// file, another depth, a missing picture and a frame count that differs.
TEST_F(RecorderFromOutside, ALosslessRecordingHoldsThePresentsByteForByteAndTheCheckSaysSo) {
  for (const char* depth : {"16", "32"}) {
    const std::string common = std::string("--all --frames 1015-1030 --depth ") + depth;
    const fs::path video = dir_ / (std::string("kept-") + depth + ".mkv");
    const fs::path folder = dir_ / (std::string("kept-") + depth);
    ASSERT_EQ(Render(common + " --quality lossless --out " + video.string()).code, 0) << depth;
    ASSERT_EQ(Render(common + " --out " + folder.string()).code, 0) << depth;

    // The video's frames, decoded to RGB, against the pictures.
    const fs::path raw = dir_ / "frames.rgb";
    ASSERT_EQ(std::system(("ffmpeg -v error -i " + video.string() + " -f rawvideo -pix_fmt rgb24 " + raw.string()).c_str()), 0);
    const std::string decoded = ReadText(raw);
    fs::remove(raw);
    constexpr std::size_t FrameBytes = 640 * 400 * 3;
    ASSERT_EQ(decoded.size(), 16 * FrameBytes) << depth;
    int blackFrames = 0;
    for (int f = 1015; f <= 1030; ++f) {
      int w = 0;
      int h = 0;
      char name[32];
      std::snprintf(name, sizeof name, "frame-%05d.png", f);
      const std::vector<std::uint8_t> picture = ReadPng(folder / name, w, h);
      ASSERT_EQ(picture.size(), FrameBytes) << name;
      const char* frame = decoded.data() + (f - 1015) * FrameBytes;
      EXPECT_EQ(std::memcmp(frame, picture.data(), FrameBytes), 0) << "frame " << f << ", depth " << depth;
      blackFrames += std::all_of(picture.begin(), picture.end(), [](std::uint8_t v) { return v == 0; });
    }
    EXPECT_EQ(blackFrames, 1) << "the bump's black frame, 1022, and no other";

    for (const fs::path& kept : {video, folder}) {
      const Outcome check = Render(common + " --check " + kept.string());
      EXPECT_EQ(check.code, 0) << check.err;
      EXPECT_TRUE(Contains(check.out, "all 16 frames of " + kept.string() + " (640 x 400) equal the run's")) << check.out;
    }
  }
  const std::string common = "--all --frames 1015-1030";
  const fs::path lossy = dir_ / "lossy.mkv";
  ASSERT_EQ(Render(common + " --out " + lossy.string()).code, 0);
  const fs::path kept = dir_ / "kept-32.mkv";
  fs::remove(dir_ / "kept-32" / "frame-01020.png");
  const struct {
    std::string arguments;
    std::string says;
  } mismatches[] = {
      {common + " --check " + lossy.string(), "16 frames of " + lossy.string() + " differ"},
      {common + " --depth 16 --check " + kept.string(), " differ from the run's; frame 1015 differs in "},
      {"--all --frames 1015-1029 --check " + kept.string(), "holds more frames than the run's"},
      {"--all --frames 1015-1031 --check " + kept.string(), "ends before frame 1031"},
      {"--all --frames 1015-1030 --screen 1024x768 --check " + kept.string(), "holds 640 x 400 frames, the run 640 x 480"},
      {common + " --check " + (dir_ / "kept-32").string(), "has no frame-01020.png"},
  };
  for (const auto& m : mismatches) {
    const Outcome check = Render(m.arguments);
    EXPECT_EQ(check.code, 1) << m.arguments;
    EXPECT_EQ(Lines(check.err), 1) << check.err;
    EXPECT_TRUE(Contains(check.err, m.says)) << m.arguments << ": " << check.err;
  }
}

// --upscale: the back buffer as --scene draws it, each pixel a multiple x
// multiple block, centred on black, in the pictures and (4:4:4 and lossless
// keeping every pixel, 4:2:0 each even block) in the videos.
TEST_F(RecorderFromOutside, AnUpscaleShowsEveryBackBufferPixelAsASquareBlockCentredOnBlack) {
  ASSERT_EQ(Render("--scene bars --frames 300 --out " + dir_.string()).code, 0);
  int bw = 0;
  int bh = 0;
  const std::vector<std::uint8_t> back = ReadPng(dir_ / "bars-300.png", bw, bh);
  ASSERT_EQ(bw * bh, 320 * 200);
  const struct {
    const char* size;
    int width, height, multiple, left, top;
    const char* out;  // the output's name, decoded to a picture
  } cases[] = {{"3840x2160", 3840, 2160, 10, 320, 80, "frames"},
               {"1000x700", 1000, 700, 3, 20, 50, "frames"},
               {"1302x800", 1302, 800, 4, 11, 0, "up.mkv --quality lossless --no-audio"},
               {"1920x1080", 1920, 1080, 5, 160, 40, "up.mkv --chroma 444 --quality high --no-audio"},
               {"2560x1600", 2560, 1600, 8, 0, 0, "up.mp4 --quality high --no-audio"}};
  for (const auto& c : cases) {
    const std::string out = c.out;
    const fs::path target = dir_ / out.substr(0, out.find(' '));
    fs::remove_all(target);
    const Outcome run = Render(std::string("--all --frames 1322 --upscale ") + c.size + " --out " +
                               (dir_ / out).string());
    ASSERT_EQ(run.code, 0) << c.size << ": " << run.err;
    fs::path picture = target / "frame-01322.png";
    if (target.extension() != "") {
      picture = dir_ / "decoded.png";
      fs::remove(picture);
      ASSERT_EQ(std::system(("ffmpeg -v error -i " + target.string() + " -frames:v 1 " + picture.string()).c_str()), 0);
    }
    int w = 0;
    int h = 0;
    const std::vector<std::uint8_t> rgb = ReadPng(picture, w, h);
    ASSERT_EQ(w, c.width) << c.size;
    ASSERT_EQ(h, c.height) << c.size;
    // A lossy video is near: its samples under a fifth to a quarter of a
    // step off on the mean, where the same blocks one pixel aside are half a
    // step and more; the pictures and lossless video exactly.
    const bool lossy = Contains(out, "high");
    long long off = 0;
    long long total = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int px = x - c.left;
        const int py = y - c.top;
        const bool inside = px >= 0 && py >= 0 && px < 320 * c.multiple && py < 200 * c.multiple;
        for (int i = 0; i < 3; ++i) {
          const int want = inside ? back[(static_cast<std::size_t>(py / c.multiple) * 320 + px / c.multiple) * 3 + i] : 0;
          const int got = rgb[(static_cast<std::size_t>(y) * w + x) * 3 + i];
          off += got != want;
          total += std::abs(got - want);
        }
      }
    const double mean = static_cast<double>(total) / (static_cast<double>(w) * h * 3);
    if (lossy)
      EXPECT_LT(mean, 0.35) << c.size << " " << c.out;
    else
      EXPECT_EQ(off, 0) << c.size << " " << c.out;
  }
}

}  // namespace
