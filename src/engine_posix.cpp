#include "engine.h"

#include "console.h"
#include "engine_helper_posix.h"
#include "messages.h"
#include "stop.h"

std::optional<std::string> find_engine() {
  if (std::optional<std::string> on_path = find_on_path(kEngineName))
    return on_path;
  return find_beside_this_program(kEngineName);
}

void EngineHelperDeleter::operator()(EngineHelper* helper) const { delete helper; }

EngineHelper* Engine::serving_helper() {
  if (Helper* helper = std::get_if<Helper>(&form_)) {
    // An engine replaced during the batch (yt-dlp -U, a package upgrade, a
    // launcher replaced by a zip release) is looked at afresh, as is the
    // file whenever a new helper is to start.
    if (helper->running && helper->running->engine_replaced())
      helper->running.reset();
    if (!helper->running)
      form_ = Undecided{};
  }
  if (std::holds_alternative<Undecided>(form_)) {
    // Looked at only now: a run that downloads nothing starts no Python.
    if (std::optional<PythonForm> python = python_form_at(path_))
      form_ = Helper{*python, nullptr};
    else
      form_ = Process{};
  }
  Helper* helper = std::get_if<Helper>(&form_);
  if (helper == nullptr || helper->running)
    return helper != nullptr ? helper->running.get() : nullptr;
  if (stop_requested())
    return nullptr;
  try {
    helper->running.reset(EngineHelper::start(helper->engine).release());
  } catch (const RunError& failure) {
    // The batch goes on, a process per entry, and says so once.
    print_error(message(Message::kHelperFallsBack, {failure.what()}));
    form_ = Process{};
    return nullptr;
  }
  if (!helper->running && !stop_requested())
    form_ = Process{};  // not an engine a helper can serve
  return std::holds_alternative<Helper>(form_) ? helper->running.get() : nullptr;
}

ChildExit Engine::serve(const std::vector<std::string>& args, const std::string& folder) {
  // A request the helper did not take goes to a fresh one, once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EngineHelper* const helper = serving_helper();
    if (helper == nullptr)
      break;
    const HelperOutcome outcome = helper->download(args, folder);
    switch (outcome.kind) {
      case HelperOutcome::kDone:
        return outcome.exit;
      case HelperOutcome::kBroken:
        std::get<Helper>(form_).running.reset();
        return ChildExit::kFailure;
      case HelperOutcome::kNotServed:
        std::get<Helper>(form_).running.reset();
        break;
    }
  }
  return run_as_process(args);
}

std::optional<std::string> Engine::version(int deadline_ms) {
  // The helper that served the batch knows it without a process.
  if (const Helper* helper = std::get_if<Helper>(&form_)) {
    if (helper->running && !helper->running->engine_replaced()) {
      if (std::optional<std::string> told = helper->running->version(deadline_ms))
        return first_line_of(*told);
      // A process would take as long over the same import.
      if (helper->running->gave_up())
        return std::nullopt;
    }
  }
  return version_from_process(deadline_ms);
}
