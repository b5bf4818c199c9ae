// The download engine, yt-dlp: found once before the banner, then run once
// per entry, in the download folder, as
//     yt-dlp --ignore-config -f SELECTOR -- URL
// never through a shell. On Linux and macOS, where the engine is yt-dlp's
// own Python launcher or zip release, one helper process serves the whole
// batch instead, calling yt-dlp's own entry point once per entry (see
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

/// The environment the engine gets, as "NAME=value" entries in UTF-8: this
/// program's own, but PATH keeps only the folders search_path_folder
/// counts, so that the engine's own look-ups (ffmpeg) never search the
/// download folder; on Windows NoDefaultCurrentDirectoryInExePath=1 keeps
/// them out of the working folder too.
std::vector<std::string> engine_environment();

/// `value`, a search path such as PATH, with only the entries that
/// search_path_folder counts, in their order. engine_environment's rule.
std::string qualified_search_path(const std::string& value);

/// Which form serves the engine.
enum class EngineForm {
  kUndecided,  // until the first download: a run that downloads nothing starts no Python
  kHelper,     // one helper process for the batch (Linux and macOS)
  kProcess,    // a process per entry
};

/// Runs the engine at a path, one download at a time.
class Engine {
 public:
  explicit Engine(const std::string& path);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// Runs the engine with `args` (what follows its own name) in `folder`,
  /// the working folder, and waits for it. Arguments that cannot reach it
  /// whole, or that hold control characters, give kFailure without
  /// starting it. A stop gives kInterrupted, whatever the engine's own
  /// outcome, once the engine and all it started have ended; a stop
  /// requested before the call starts no engine.
  ChildExit download(const std::vector<std::string>& args, const std::string& folder);

 private:
  /// The platform's part of download: the entry as the engine's form
  /// serves it.
  ChildExit serve(const std::vector<std::string>& args, const std::string& folder);
  /// The engine as a process of its own, in this program's working folder.
  ChildExit run_as_process(const std::vector<std::string>& args);

  std::string path_;
  std::vector<std::string> environment_;
  EngineForm form_ = EngineForm::kUndecided;
#ifndef _WIN32
  std::optional<PythonEngine> python_;   // with kHelper
  std::unique_ptr<EngineHelper> helper_;  // the one serving now, if any
#endif
};

#endif  // ORVANE_ENGINE_H_
