// The progress bar on standard error, and the clock behind the summary line.
#pragma once

#include <chrono>

namespace render {

class Progress {
 public:
  // Draws only when `draw`: standard error is a terminal and not --quiet.
  Progress(long long total, bool draw);
  // `done` of the total; redrawn at most ten times a second.
  void Update(long long done);
  // Clears the bar's line.
  void End();
  double Seconds() const;

 private:
  long long total_;
  bool draw_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace render
