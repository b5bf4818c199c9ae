// One helper process that runs yt-dlp's own command line inside its Python
// for a whole batch, yt_dlp.main once per download, so that Python starts,
// imports the engine and compiles its site patterns once instead of once
// per entry. Its code is src/engine_helper.py, how the two talk is in
// docs/engine.md; this is orvane's side of it.
#ifndef ORVANE_ENGINE_HELPER_POSIX_H_
#define ORVANE_ENGINE_HELPER_POSIX_H_

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "child_process.h"
#include "descriptor_posix.h"
#include "python_form.h"

/// What became of a download handed to a helper.
struct HelperOutcome {
  enum Kind {
    kDone,       // the engine ran it: `exit` says how it went
    kNotServed,  // the helper ran nothing of it and has gone
    kBroken,     // the engine ran it, but the helper failed: no outcome
  };
  Kind kind;
  ChildExit exit = ChildExit::kFailure;
};

/// How long a helper may take to start and import the engine, and to say
/// that it started an entry.
inline constexpr int kHelperReadyMs = 30000;

class EngineHelper {
 public:
  /// Starts a helper for `engine` and waits until it has imported the
  /// engine, up to `ready_ms`. None if it cannot serve this engine (it then
  /// ran nothing, and the engine should run as a process of its own), or if
  /// a stop came meanwhile. Throws RunError if it cannot start, or ends or
  /// lets the deadline pass before it is ready.
  static std::unique_ptr<EngineHelper> start(const PythonForm& engine,
                                             int ready_ms = kHelperReadyMs);
  /// Closes the channel and gives the helper a moment to leave on its own,
  /// so that the engine's exit handlers run; then kills it.
  ~EngineHelper();
  EngineHelper(const EngineHelper&) = delete;
  EngineHelper& operator=(const EngineHelper&) = delete;

  /// True once the engine's file, or the yt_dlp package the helper
  /// imported, is not what it was when the helper started.
  bool engine_replaced() const;

  /// Runs one download with `args` (what follows the engine's name) in
  /// `folder`, as the engine process would, and waits for it.
  HelperOutcome download(const std::vector<std::string>& args, const std::string& folder);

  /// The version of the yt_dlp it imported, within `deadline_ms`; none if
  /// it cannot tell, has gone, or a stop came.
  std::optional<std::string> version(int deadline_ms);

  /// True once it has let a deadline pass: it is then ended at once.
  bool gave_up() const { return stuck_; }

 private:
  /// What identifies a file's content without reading it: its device,
  /// inode, size and modification time; none if it cannot be seen.
  using FileState = std::optional<std::tuple<dev_t, ino_t, off_t, time_t, long>>;
  static FileState state_of(const std::string& path);

  enum class Reply { kData, kGone, kStopped, kTimedOut };
  explicit EngineHelper(const PythonForm& engine);
  /// Waits until `received_` holds a line, or `count` bytes if not 0, for
  /// up to `deadline_ms` if not -1. A stop meanwhile ends the helper as
  /// `on_stop` says: at once, unless it may be running an entry.
  Reply receive(size_t count, ChildProcess::OnStop on_stop, int deadline_ms);
  /// The next line (without its end) into `*line`.
  Reply read_line(std::string* line, ChildProcess::OnStop on_stop, int deadline_ms);
  /// The next field into `*field`; kGone too if it is not one.
  Reply read_field(std::string* field, int deadline_ms);

  FileDescriptor channel_;
  std::unique_ptr<ChildProcess> process_;
  std::string received_;  // what has come but is not read yet
  bool ended_ = false;    // the helper has ended: only what it left is read
  bool stuck_ = false;    // it let a deadline pass: it is ended at once
  unsigned long requests_ = 0;
  std::string engine_path_;
  std::string package_path_;
  FileState engine_state_;
  FileState package_state_;
};

#endif  // ORVANE_ENGINE_HELPER_POSIX_H_
