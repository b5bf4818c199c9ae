// The download engine, yt-dlp: found once before the banner, then run once
// per entry in the download folder with download_arguments(), never
// through a shell. On Linux, where the engine is yt-dlp's Python launcher
// or zip, one helper process serves the batch instead, calling yt-dlp's
// entry point once per entry (engine_helper_posix.h), with the same outcomes.
#ifndef ORVANE_ENGINE_H_
#define ORVANE_ENGINE_H_

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "child_process.h"
#include "python_form.h"

inline constexpr char kEngineName[] = "yt-dlp";

/// How long the engine may take to tell its version.
inline constexpr int kVersionDeadlineMs = 10000;

/// The engine's full path: on Linux the first yt-dlp on PATH, else the one
/// beside this program; on Windows that one first, as CreateProcess looks.
std::optional<std::string> find_engine();

/// Why an entry can never reach the engine, whichever form serves it.
enum class EntryRefusal {
  kNul,                // a NUL, which ends a C string
  kControlCharacters,  // the engine echoes its URL to the terminal
  kTooLong,            // longer than the system passes to a program
};

/// yt-dlp releases about monthly, and sites change faster: an engine older
/// than this has likely missed fixes that downloads need.
inline constexpr long kOutOfDateDays = 90;

/// How many days before `now` the version "YYYY.MM.DD" (a nightly adds
/// ".HHMMSS") was released; none if it does not read as one.
std::optional<long> version_age_days(const std::string& version, std::time_t now);

/// The first line of `output` (up to CR or LF), shortened(); none if it
/// is empty.
std::optional<std::string> first_line_of(const std::string& output);

/// What follows the engine's name to download `url` in the format
/// `selector` picks: the run's arguments, and the by-hand line's.
std::vector<std::string> download_arguments(const std::string& selector, const std::string& url);

class EngineHelper;
struct EngineHelperDeleter {
  void operator()(EngineHelper* helper) const;
};

/// Runs the engine at a path, one download at a time.
class Engine {
 public:
  explicit Engine(const std::string& path);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// Runs the engine with `args` in the working folder `folder` and waits.
  /// Arguments that can never reach it give kFailure unstarted, refused()
  /// telling why. A stop gives kStopped once all the engine started has
  /// ended, whatever its outcome; a stop before the call starts nothing.
  ChildExit download(const std::vector<std::string>& args, const std::string& folder);

  /// Why the last download's arguments never reached the engine, if so.
  std::optional<EntryRefusal> refused() const { return refused_; }

  /// The engine's version: of the helper that has yt-dlp imported, else
  /// from `ENGINE --version`, within `deadline_ms`; none if it cannot tell,
  /// or a stop came.
  std::optional<std::string> version(int deadline_ms = kVersionDeadlineMs);

 private:
  struct Undecided {};  // until the first download: a run that downloads nothing starts no Python
  struct Process {};    // a process per entry
#ifdef _WIN32
  using Form = std::variant<Undecided, Process>;
#else
  struct Helper {       // one helper process for the batch
    PythonForm engine;  // what the engine file was when the helper started
    std::unique_ptr<EngineHelper, EngineHelperDeleter> running;
  };
  using Form = std::variant<Undecided, Helper, Process>;
  /// The helper serving now, started if need be; none for a process form.
  EngineHelper* serving_helper();
#endif

  /// The platform's part of download(), in the engine's form.
  ChildExit serve(const std::vector<std::string>& args, const std::string& folder);
  /// The engine as a process of its own, in this program's working folder.
  ChildExit run_as_process(const std::vector<std::string>& args);
  std::optional<std::string> version_from_process(int deadline_ms);

  /// Why `args` can never reach the engine, if so: the one rule.
  std::optional<EntryRefusal> refusal(const std::vector<std::string>& args) const;

  std::string path_;
  std::optional<EntryRefusal> refused_;
  Form form_;
};

#endif  // ORVANE_ENGINE_H_
