/*
 * Polls a condition against a steady-clock deadline, and runs a program from start to collected
 * result in one expression.
 */
#include "run_program.h"

#include <chrono>
#include <thread>

bool wait_until(const std::function<bool()>& ready, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  for (;;) {
    // Asked before the clock, so even 0 seconds gives one check.
    if (ready())
      return true;
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

ProgramResult run_program(const ProgramRun& run) { return RunningProgram(run).wait(); }
