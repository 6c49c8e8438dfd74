// demo-render --all from outside: videos and pictures as ffprobe sees them,
// refusals, a full disk and Ctrl+C.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "png_read.h"

namespace {

namespace fs = std::filesystem;

// Runs the demo-render program as a child process and judges it by its exit code, its two output
// streams and the files it leaves. Each test gets a fresh folder, dir_, and sends the program's
// output there. Render goes through the shell, captures both streams in that folder and deletes
// the captures before it returns, so that Files afterwards lists only what the program left. Probe
// and direct reads of PNG and WebP bytes then check the content. The interrupt test forks and
// executes the program itself, because it needs the process id for its signal.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class RecordingTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run side by side out of each
    // other's folder; clearing it first drops leftovers of an earlier process with the same id.
    dir_ = fs::temp_directory_path() / ("recording-test-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // demo-render with `arguments`, from its own folder (where music.mid lies).
  Outcome Render(const std::string& arguments, const std::string& environment = "") const {
    const fs::path out = dir_ / "stdout.txt";
    const fs::path err = dir_ / "stderr.txt";
    // The text reaches the shell unquoted, so paths and arguments must hold no spaces or shell
    // characters, and DEMO_RENDER must be absolute to be found after the cd. An assignment such as
    // PATH=/nonexistent stands right before the program and applies to it alone.
    const std::string command = "cd " + fs::path(DEMO_RENDER).parent_path().string() + " && " + environment + " " +
                                DEMO_RENDER + " " + arguments + " >" + out.string() + " 2>" + err.string();
    const int status = std::system(command.c_str());
    // A shell that did not exit normally gives -1, a code that no test expects.
    Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
    // Left in place, the captures would be listed by Files and fail the refusal test, which wants
    // an empty folder.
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

  // Every file under the folder, but the test's own.
  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    // Directories are listed as well, so even an empty output folder left by a refused run is
    // noticed.
    for (const auto& e : fs::recursive_directory_iterator(dir_)) files.push_back(e.path());
    return files;
  }

  fs::path dir_;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST_F(RecordingTest, AShortVideoHasTheClientsSizeSixtyFramesASecondAndTheMusic) {
  // Two seconds of the bars scene.
  const fs::path video = dir_ / "short.mp4";
  // Both ends of a range are included: 1442 - 1323 + 1 = 120 frames, two seconds at 60 a second.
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
  // For duration=2.000000 the number starts after the equals sign. Without one, find gives npos,
  // npos + 1 wraps to 0 and atof reads the whole text, which for an error message gives 0 and
  // fails the check.
  const double seconds = std::atof(d.substr(d.find('=') + 1).c_str());
  EXPECT_NEAR(seconds, 2.0, 0.05) << d;

  // The sound track, decoded: not silent.
  const fs::path raw = dir_ / "sound.f32";
  ASSERT_EQ(std::system(("ffmpeg -v error -i " + video.string() + " -f f32le -ac 2 " + raw.string()).c_str()), 0);
  std::ifstream in(raw, std::ios::binary);
  std::vector<float> samples;
  float s = 0;
  while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
  // At least 1.9 seconds of two interleaved channels: 44100 x 2 x 1.9 = 167580 floats, a little
  // less than the full two seconds.
  ASSERT_GT(samples.size(), 44100u * 2 * 19 / 10);
  double energy = 0;
  for (float x : samples) energy += double{x} * x;
  EXPECT_GT(std::sqrt(energy / static_cast<double>(samples.size())), 1e-3);
}

TEST_F(RecordingTest, EachContainerHasItsCodecsAndAnOddHeightIsPadded) {
  const struct {
    const char* name;
    const char* arguments;
    std::vector<const char*> probed;
  } cases[] = {
      {"odd.mp4", "--screen 1024x600 --no-audio --frames 1-6", {"codec_name=h264", "width=640", "height=376"}},
      {"clip.mkv", "--frames 1-30", {"codec_name=h264", "codec_name=flac", "height=400"}},
      {"clip.webm", "--frames 1-30", {"codec_name=vp9", "codec_name=opus", "height=400"}},
      {"full.mp4", "--fullscreen --screen 1920x1080 --no-audio --frames 1-3", {"width=1920", "height=1080"}},
      {"pictures.gif", "--frames 1-3,2000-2002", {"codec_name=gif", "width=640", "height=400", "nb_read_frames=6"}},
  };
  for (const auto& c : cases) {
    const fs::path file = dir_ / c.name;
    const Outcome run = Render(std::string("--all ") + c.arguments + " --out " + file.string());
    ASSERT_EQ(run.code, 0) << c.name << ": " << run.err;
    // -count_frames makes ffprobe decode the streams, which is what fills in nb_read_frames; the
    // GIF case relies on it for its 3 + 3 pictures.
    const std::string probe = Probe(file, "stream=codec_name,width,height,nb_read_frames", "-count_frames");
    for (const char* line : c.probed) EXPECT_TRUE(Contains(probe, line)) << c.name << ": " << line << " in\n" << probe;
  }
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

TEST_F(RecordingTest, PicturesShowTheWindowOrTheFullScreenWithItsLetterbox) {
  const struct {
    const char* arguments;
    int width;
    int height;
    // The bars of the last case are those of the second scaled up: 40 of 480 rows is 85.3 of 1024,
    // taken as 85.
    int letterbox;  // black rows above and below the picture
  } cases[] = {{"", 640, 400, 0},
               {"--screen 1024x768", 640, 480, 40},
               {"--fullscreen --screen 1920x1080", 1920, 1080, 0},
               {"--fullscreen --screen 1280x1024", 1280, 1024, 85}};
  for (const auto& c : cases) {
    const fs::path out = dir_ / "frames";
    // Every case writes the same file name, so a picture of the case before must not be there to
    // be read again.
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
      // Tests the inner edges of the bars: for 40 of 480 rows that is row 39, the last of the
      // upper bar, and row 440, the first of the lower.
      EXPECT_TRUE(rowBlack(c.letterbox - 1) && rowBlack(h - c.letterbox)) << c.arguments;
    }
    // The bump scene's second frame lights the picture's middle row.
    EXPECT_FALSE(rowBlack(h / 2)) << c.arguments;
  }
}

TEST_F(RecordingTest, RefusalsAreOneLineAndExitCode2WithNothingWritten) {
  std::string thousandRanges = "1-1000000";
  for (int i = 1; i < 1000; ++i) thousandRanges += ",1-1000000";
  const std::string folder = (dir_ / "out").string();
  const std::string video = (dir_ / "out.mp4").string();
  // /proc/version is a regular file, so nothing can be created beneath it, even by root;
  // PATH=/nonexistent hides ffmpeg from the program.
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
      {"--all", ""},
      {"--frames 1 --out " + folder, ""},
      {"--all --out " + video, "PATH=/nonexistent"},
      {"--all --frames 1-3 --out " + (dir_ / "out.gif").string(), "PATH=/nonexistent"},
  };
  for (const auto& c : cases) {
    const Outcome run = Render(c.arguments, c.environment);
    const std::string shown = c.arguments.substr(0, 100);
    EXPECT_EQ(run.code, 2) << shown;
    EXPECT_EQ(Lines(run.err), 1) << shown << ": " << run.err;
    EXPECT_TRUE(run.err.rfind("demo-render: ", 0) == 0) << run.err;
    // The streamed part runs only when the check fails, so front is not asked of an empty list.
    // The folder is not cleared between cases: a file left by one also fails those after it.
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
TEST_F(RecordingTest, AFullDiskFailsWithCode1AndLeavesNoCutShortFile) {
  const fs::path small = dir_ / "small";
  fs::create_directories(small);
  // The mount covers the small folder until the umount at the end, which has to run before
  // TearDown can remove the folder. The loop therefore uses EXPECT: a failing ASSERT would return
  // before the umount.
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
      // Pictures finished before the disk filled may stay; a video or a temporary file under
      // another extension may not.
      EXPECT_EQ(e.path().extension(), ".png") << args << " left " << e.path();
      EXPECT_TRUE(WholePng(e.path())) << args << " left " << e.path() << " cut short";
    }
    for (const auto& e : fs::directory_iterator(small)) fs::remove_all(e.path());
  }
  ::umount(small.c_str());
}

// Ctrl+C: the video is closed where the run stopped and plays up to there.
TEST_F(RecordingTest, CtrlCClosesAPlayablePartialVideoWithCode130) {
  const fs::path video = dir_ / "whole.mp4";
  const fs::path partial = dir_ / ".whole.mp4.part";
  // std::system would block until the end and hide the program's process id; fork and exec give an
  // id that can be sent the signal.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child must not return into the test framework: it either becomes demo-render or leaves
    // through _exit, with 127 if the exec failed, which the check for 130 catches.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::chdir(fs::path(DEMO_RENDER).parent_path().c_str());
    ::execl(DEMO_RENDER, DEMO_RENDER, "--all", "--out", video.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Once the encoder has written some of it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::error_code ec;
  // With an error_code the calls do not throw if the file vanishes between them; file_size then
  // gives the largest value, which ends the wait. At the deadline the signal goes out regardless
  // and the checks below decide.
  while ((!fs::exists(partial, ec) || fs::file_size(partial, ec) < 100000) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A normal exit shows that the program handled SIGINT instead of dying of it; 130 is 128 + 2,
  // the shell's convention for that signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_FALSE(fs::exists(partial));
  ASSERT_TRUE(fs::exists(video));
  const std::string probe = Probe(video, "stream=codec_name,nb_read_frames", "-count_frames -select_streams v");
  EXPECT_TRUE(Contains(probe, "codec_name=h264")) << probe;
  // 15 is the length of nb_read_frames=, so atoi starts at the number.
  const int frames = std::atoi(probe.substr(probe.find("nb_read_frames=") + 15).c_str());
  EXPECT_GT(frames, 0) << probe;
  EXPECT_LT(frames, 5111) << probe;
}

}  // namespace
