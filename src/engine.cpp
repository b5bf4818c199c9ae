#include "engine.h"

#include "interruption.h"
#ifndef _WIN32
#include "engine_helper_posix.h"
#endif

namespace {

const char kEngineName[] = "yt-dlp";

}  // namespace

std::optional<std::string> find_engine() {
#ifdef _WIN32
  if (std::optional<std::string> beside = find_beside_this_program(kEngineName))
    return beside;
  return find_on_path(kEngineName);
#else
  if (std::optional<std::string> on_path = find_on_path(kEngineName))
    return on_path;
  return find_beside_this_program(kEngineName);
#endif
}

#ifdef _WIN32
// Windows runs yt-dlp.exe, a bundled interpreter that runs no other code.
class EngineHelper {};
#endif

Engine::Engine(const std::string& path) : path_(path) {}

Engine::~Engine() = default;

ChildExit Engine::download(const std::vector<std::string>& args, const std::string& folder) {
  // A stop that came while the entry was announced starts no engine.
  if (stop_requested())
    return ChildExit::kInterrupted;
  try {
    check_arguments(args);
  } catch (const ArgumentsRefused&) {
    return ChildExit::kFailure;
  }
#ifndef _WIN32
  // Looked at only now: a run that downloads nothing starts no Python.
  if (!python_)
    python_ = python_engine_at(path_);
  if (*python_ && !helper_) {
    try {
      helper_ = std::make_unique<EngineHelper>(**python_);
    } catch (const RunError&) {
      *python_ = std::nullopt;
    }
  }
  if (helper_) {
    const std::optional<ChildExit> result = helper_->download(args, folder);
    if (!helper_->usable())
      helper_.reset();  // the next entry gets a new one
    if (result)
      return *result;
    // This engine is not one a helper can serve: from now on it runs as a
    // process. The helper ran nothing of this entry.
    *python_ = std::nullopt;
  }
#else
  (void)folder;
#endif
  return run_as_process(args);
}

ChildExit Engine::run_as_process(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {path_};
  argv.insert(argv.end(), args.begin(), args.end());
  try {
    ChildProcess engine(argv);
    return engine.wait();
  } catch (const ArgumentsRefused&) {
    return ChildExit::kFailure;
  }
}
