// Test fixture for the built program, run the way a user runs it: a home
// folder with a Desktop, a working folder holding youtube_url.txt, and a
// PATH whose yt-dlp and desktop opener are the stand-ins from test/, which
// log what they were given.
#ifndef ORVANE_TEST_ORVANE_FIXTURE_H_
#define ORVANE_TEST_ORVANE_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_output.h"
#include "hex.h"
#include "run_program.h"
#include "temp_folder.h"

inline const std::string kMp3Selector = "bestaudio[ext=mp3]/bestaudio[ext=m4a]/bestaudio";

/// What the stand-in engine was started with.
struct EngineCall {
  std::string program;  // its own name, as its command line gives it
  std::string cwd;
  std::vector<std::string> args;
  std::string url() const { return args.empty() ? "" : args.back(); }
};

/// The arguments orvane gives the engine for one entry.
std::vector<std::string> engine_args(const std::string& selector, const std::string& url);

class OrvaneTest : public testing::Test {
 protected:
  OrvaneTest();

  std::string desktop() const { return home_ / "Desktop"; }
  std::string download_folder() const;
  std::string engine_log() const { return logs_ / "engine.log"; }
  std::string opener_log() const { return logs_ / "opener.log"; }

  void write_list(const std::string& bytes);
  /// A list of entries, one per line, CR LF ended.
  void write_entries(const std::vector<std::string>& entries);

  /// orvane with `args`, in the working folder, with the fixture's
  /// environment.
  ProgramRun program(const std::vector<std::string>& args) const;
  ProgramResult run(const std::vector<std::string>& args) { return run_program(program(args)); }

  std::vector<EngineCall> engine_calls() const;
  /// Lines "WORD REST" of the engine log, for a given WORD ("sleeping",
  /// "grandchild"): the REST of each.
  std::vector<std::string> engine_log_lines(const std::string& word) const;
  /// Waits until the engine logs a line "WORD PID" and returns the pid, or
  /// 0 if none came in time.
  int wait_for_engine_log(const std::string& word) const;
  std::vector<std::string> opened_folders() const;

  TempFolder home_;
  TempFolder work_;
  TempFolder logs_;
};

#endif  // ORVANE_TEST_ORVANE_FIXTURE_H_
