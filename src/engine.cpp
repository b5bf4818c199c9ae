#include "engine.h"

#include "console.h"
#include "file_system.h"
#include "interruption.h"

ChildExit Engine::download(const std::vector<std::string>& args, const std::string& folder) {
  // A stop that came while the entry was announced starts no engine.
  if (stop_requested())
    return ChildExit::kInterrupted;
  for (const std::string& arg : args) {
    if (holds_control_characters(arg))
      return ChildExit::kFailure;
  }
  try {
    check_arguments(args);
  } catch (const ArgumentsRefused&) {
    return ChildExit::kFailure;
  }
  const ChildExit exit = serve(args, folder);
  // One rule for every form: an outcome that comes with a stop is the
  // stop's, whatever the engine made of it.
  return stop_requested() ? ChildExit::kInterrupted : exit;
}

ChildExit Engine::run_as_process(const std::vector<std::string>& args) {
  if (stop_requested())
    return ChildExit::kInterrupted;
  std::vector<std::string> argv = {path_};
  argv.insert(argv.end(), args.begin(), args.end());
  try {
    ChildSetup setup;
    setup.environment = environment_;
    ChildProcess engine(argv, setup);
    return engine.wait();
  } catch (const ArgumentsRefused&) {
    return ChildExit::kFailure;
  }
}

std::string qualified_search_path(const std::string& value) {
  std::string kept;
  size_t start = 0;
  for (;;) {
    const size_t end = value.find(kPathListSeparator, start);
    const std::string entry = value.substr(start, end - start);
    if (search_path_folder(entry)) {
      if (!kept.empty())
        kept += kPathListSeparator;
      kept += entry;
    }
    if (end == std::string::npos)
      return kept;
    start = end + 1;
  }
}
