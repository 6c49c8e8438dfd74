/*
 * Redraws one line on standard error in place, working out speed and time left from the average
 * since construction. End wipes the line only if something was drawn.
 */
#include "progress.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace render {

// The total is at least 1, so Update can divide by it.
Progress::Progress(long long total, bool draw)
    : total_(std::max(total, 1LL)), draw_(draw), start_(std::chrono::steady_clock::now()), last_(start_) {}

double Progress::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Progress::Update(long long done) {
  if (!draw_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first draw and the finished state skip the 100 ms limit.
  if (drawn_ && now - last_ < std::chrono::milliseconds(100) && done < total_) return;
  last_ = now;
  drawn_ = true;
  constexpr int Width = 30;
  const long long shown = std::min(done, total_);
  // Multiplying first keeps the fraction: 150 of 600 gives 4500 / 600 = 7 marks.
  const int filled = static_cast<int>(shown * Width / total_);
  const double seconds = Seconds();
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  const long long left = rate > 0 ? static_cast<long long>(static_cast<double>(total_ - shown) / rate + 0.5) : 0;
  const std::string bar = std::string(static_cast<std::size_t>(filled), '#') + std::string(static_cast<std::size_t>(Width - filled), '.');
  std::fprintf(stderr, "\r[%s] %lld/%lld frames  %.0f fps  %lld:%02lld left ", bar.c_str(), shown, total_, rate, left / 60,
               left % 60);
  std::fflush(stderr);
}

void Progress::End() {
  if (!drawn_) return;
  // Blanks 79 columns, then returns to the first.
  std::fprintf(stderr, "\r%*s\r", 79, "");
  std::fflush(stderr);
  drawn_ = false;
}

}  // namespace render
