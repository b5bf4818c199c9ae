#include "engine.h"

#include "console.h"
#include "messages.h"

std::optional<std::string> find_engine() {
  if (std::optional<std::string> beside = find_beside_this_program(kEngineName))
    return beside;
  return find_on_path(kEngineName);
}

void EngineHelperDeleter::operator()(EngineHelper*) const {}

// yt-dlp.exe on Windows is a bundled interpreter that runs no other code:
// it always runs as a process. A file that only looks like a program (a
// truncated download, a header naming another machine) shows itself at
// its first start: the one on PATH serves instead, if there is another.
ChildExit Engine::serve(const std::vector<std::string>& args, const std::string&) {
  if (std::holds_alternative<Undecided>(form_)) {
    form_ = Process{};
    try {
      return run_as_process(args);
    } catch (const RunError& failure) {
      const std::optional<std::string> next = find_on_path(kEngineName);
      if (!next || *next == path_)
        throw;
      print_error(message(Message::kUsingNextEngine, {failure.what(), *next}));
      path_ = *next;
    }
  }
  return run_as_process(args);
}

std::optional<std::string> Engine::version(int deadline_ms) {
  return version_from_process(deadline_ms);
}
