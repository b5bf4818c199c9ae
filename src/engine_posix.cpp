#include "engine.h"

#include "engine_helper_posix.h"
#include "interruption.h"

extern char** environ;

namespace {

const char kEngineName[] = "yt-dlp";

}  // namespace

std::optional<std::string> find_engine() {
  if (std::optional<std::string> on_path = find_on_path(kEngineName))
    return on_path;
  return find_beside_this_program(kEngineName);
}

std::vector<std::string> engine_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.rfind("PATH=", 0) == 0)
      entries.push_back("PATH=" + qualified_search_path(text.substr(5)));
    else
      entries.push_back(text);
  }
  return entries;
}

Engine::Engine(const std::string& path) : path_(path), environment_(engine_environment()) {}

Engine::~Engine() = default;

ChildExit Engine::serve(const std::vector<std::string>& args, const std::string& folder) {
  if (form_ == EngineForm::kUndecided) {
    // Looked at only now: a run that downloads nothing starts no Python.
    python_ = python_engine_at(path_);
    form_ = python_ ? EngineForm::kHelper : EngineForm::kProcess;
  }
  // A request the helper did not take goes to a fresh one, once.
  for (int attempt = 0; form_ == EngineForm::kHelper && attempt < 2; ++attempt) {
    if (stop_requested())
      return ChildExit::kInterrupted;
    // An engine replaced during the batch (yt-dlp -U, a package upgrade)
    // is the one that runs next.
    if (helper_ && helper_->engine_replaced())
      helper_.reset();
    if (!helper_) {
      try {
        helper_ = EngineHelper::start(*python_, environment_);
      } catch (const RunError&) {
      }
      if (!helper_) {
        // Not an engine a helper can serve: from now on it runs as a process.
        if (!stop_requested())
          form_ = EngineForm::kProcess;
        break;
      }
    }
    const HelperOutcome outcome = helper_->download(args, folder);
    switch (outcome.kind) {
      case HelperOutcome::kDone:
        return outcome.exit;
      case HelperOutcome::kBroken:
        helper_.reset();
        return ChildExit::kFailure;
      case HelperOutcome::kNotServed:
        helper_.reset();
        break;
    }
  }
  return run_as_process(args);
}
