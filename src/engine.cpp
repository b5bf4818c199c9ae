#include "engine.h"

#include "interruption.h"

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

Engine::Engine(const std::string& path) : path_(path) {}

Engine::~Engine() = default;

ChildExit Engine::download(const std::vector<std::string>& args) {
  // A stop that came while the entry was announced starts no engine.
  if (stop_requested())
    return ChildExit::kInterrupted;
  std::vector<std::string> argv = {path_};
  argv.insert(argv.end(), args.begin(), args.end());
  try {
    ChildProcess engine(argv);
    return engine.wait();
  } catch (const ArgumentsRefused&) {
    return ChildExit::kFailure;
  }
}
