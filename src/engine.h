// The download engine, yt-dlp: found once before the banner, then run once
// per entry, in the download folder, as
//     yt-dlp --ignore-config -f SELECTOR -- URL
// never through a shell. On POSIX, where the engine is yt-dlp's own Python
// launcher or zip release, one helper process serves the whole batch
// instead, with a fresh engine instance per entry (see
// engine_helper_posix.h); the outcomes are the same.
#ifndef ORVANE_ENGINE_H_
#define ORVANE_ENGINE_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "python_engine.h"

class EngineHelper;

/// The engine's full path. On Linux and macOS the first yt-dlp on PATH,
/// else the one beside this program; on Windows yt-dlp.exe beside this
/// program first (as CreateProcess itself looks there first), then PATH.
std::optional<std::string> find_engine();

/// Runs the engine at a path, one download at a time.
class Engine {
 public:
  explicit Engine(const std::string& path);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// Runs the engine with `args` (what follows its own name) in `folder`,
  /// the working folder, and waits for it. Arguments that cannot reach it
  /// whole give kFailure without starting it. A user's stop gives
  /// kInterrupted once the engine, and all it started, has ended; a stop
  /// requested before the call starts no engine.
  ChildExit download(const std::vector<std::string>& args, const std::string& folder);

 private:
  ChildExit run_as_process(const std::vector<std::string>& args);

  std::string path_;
  /// Whether a helper may serve the engine: unknown until the first
  /// download, none once it is known that it cannot.
  std::optional<std::optional<PythonEngine>> python_;
  std::unique_ptr<EngineHelper> helper_;
};

#endif  // ORVANE_ENGINE_H_
