// One helper process that runs yt-dlp inside its Python for a whole batch,
// a fresh engine instance per download, so that Python starts, imports the
// engine and compiles its site patterns once instead of once per entry.
// Its code is src/engine_helper.py; this is orvane's side of it.
#ifndef ORVANE_ENGINE_HELPER_POSIX_H_
#define ORVANE_ENGINE_HELPER_POSIX_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "descriptor_posix.h"
#include "python_engine.h"

class EngineHelper {
 public:
  /// Starts the helper for `engine`. Throws RunError if it cannot start.
  explicit EngineHelper(const PythonEngine& engine);
  /// Ends the helper: it is asked to, then killed if it does not.
  ~EngineHelper();
  EngineHelper(const EngineHelper&) = delete;
  EngineHelper& operator=(const EngineHelper&) = delete;

  /// Runs one download with `args` (what follows the engine's name) in
  /// `folder`, as the engine process would, and waits for it. The first
  /// call waits for the helper to be ready: none if it cannot serve this
  /// engine (it has then run nothing, and the engine should run as a
  /// process of its own). The helper's own trouble (it dies, or answers
  /// what it should not) is a failed download, and leaves the helper
  /// unusable.
  std::optional<ChildExit> download(const std::vector<std::string>& args,
                                    const std::string& folder);

  /// False once the helper has failed; a new one must serve what follows.
  bool usable() const { return usable_; }

 private:
  enum class Reply { kLine, kGone, kInterrupted };
  /// Waits for the helper's next line into `*line`.
  Reply read_line(std::string* line);

  FileDescriptor channel_;
  std::unique_ptr<ChildProcess> process_;
  std::string received_;  // what has come but is not a whole line yet
  bool ready_ = false;
  bool usable_ = true;
};

#endif  // ORVANE_ENGINE_HELPER_POSIX_H_
