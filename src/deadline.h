// Deadlines: every wait of this program's ends at one, however long what it
// waits for takes.
#ifndef ORVANE_DEADLINE_H_
#define ORVANE_DEADLINE_H_

#include <chrono>
#include <thread>

/// A write that has made no progress for this long fails: a stalled
/// terminal or pipe must not hold this program.
inline constexpr int kWriteStallMs = 5000;

/// A point in time `ms` milliseconds from its making; -1: never.
class Deadline {
 public:
  explicit Deadline(int ms) : ms_(ms), start_(std::chrono::steady_clock::now()) {}
  /// What is left, as poll() takes it: -1 for never, 0 once it has passed.
  int left_ms() const {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start_).count();
    return ms_ < 0 ? -1 : spent < ms_ ? static_cast<int>(ms_ - spent) : 0;
  }
  bool passed() const { return left_ms() == 0; }

 private:
  int ms_;
  std::chrono::steady_clock::time_point start_;
};

/// Asks `done` until it says true or `ms` has passed, pausing a little
/// longer each time; true if it said so.
template <typename Done>
bool within(int ms, Done done) {
  const Deadline deadline(ms);
  for (int pause_ms = 1;; pause_ms = pause_ms < 50 ? pause_ms * 2 : 50) {
    if (done())
      return true;
    if (deadline.passed())
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
  }
}

#endif  // ORVANE_DEADLINE_H_
