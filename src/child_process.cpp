#include "child_process.h"

#include "file_system.h"

namespace {

#ifdef _WIN32
const char kExecutableSuffix[] = ".exe";
const char kSeparators[] = "\\/";
#else
const char kExecutableSuffix[] = "";
const char kSeparators[] = "/";
#endif

std::string join_path(const std::string& folder, const std::string& name) {
  if (!folder.empty() && std::string(kSeparators).find(folder.back()) != std::string::npos)
    return folder + name;
  return folder + kPathSeparator + name;
}

}  // namespace

void check_arguments(const std::vector<std::string>& argv) {
  const std::string what = "cannot start " + argv[0];
  for (const std::string& arg : argv) {
    if (arg.find('\0') != std::string::npos)
      throw ArgumentsRefused(what, "an argument holds a NUL character");
  }
  if (!within_system_limits(argv))
    throw ArgumentsRefused(what, "the arguments are longer than the system passes to a program");
}

std::optional<std::string> find_on_path(const std::string& name) {
  const std::string file_name = name + kExecutableSuffix;
  const std::string path = program_search_path();
  size_t start = 0;
  for (;;) {
    const size_t end = path.find(kPathListSeparator, start);
    if (const std::optional<std::string> folder =
            search_path_folder(path.substr(start, end - start))) {
      if (std::optional<std::string> program = executable_at(join_path(*folder, file_name)))
        return program;
    }
    if (end == std::string::npos)
      return std::nullopt;
    start = end + 1;
  }
}

std::optional<std::string> search_path_folder(std::string entry) {
#ifdef _WIN32
  if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"')
    entry = entry.substr(1, entry.size() - 2);
#endif
  if (!is_fully_qualified_path(entry))
    return std::nullopt;
  return entry;
}

std::optional<std::string> find_beside_this_program(const std::string& name) {
  const std::optional<std::string> folder = executable_directory();
  if (!folder)
    return std::nullopt;
  return executable_at(join_path(*folder, name + kExecutableSuffix));
}
