#include "engine.h"

std::optional<std::string> find_engine() {
  if (std::optional<std::string> beside = find_beside_this_program(kEngineName))
    return beside;
  return find_on_path(kEngineName);
}

void EngineHelperDeleter::operator()(EngineHelper*) const {}

// yt-dlp.exe on Windows is a bundled interpreter that runs no other code:
// it always runs as a process.
ChildExit Engine::serve(const std::vector<std::string>& args, const std::string&) {
  form_ = Process{};
  return run_as_process(args);
}

std::optional<std::string> Engine::version() { return version_from_process(); }
