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

std::optional<std::string> find_program(const std::string& name) {
  const std::string file_name = name + kExecutableSuffix;
  const std::string beside_us = join_path(executable_directory(), file_name);
  if (is_executable_file(beside_us))
    return beside_us;
  const std::string path = environment_variable("PATH").value_or("");
  size_t start = 0;
  for (;;) {
    const size_t end = path.find(kPathListSeparator, start);
    std::string folder = path.substr(start, end - start);
#ifdef _WIN32
    // Windows allows a PATH entry in quotes.
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"')
      folder = folder.substr(1, folder.size() - 2);
#endif
    // An empty entry names the working folder, as for the shell; the result
    // is made absolute, since the working folder changes later.
    if (folder.empty())
      folder = ".";
    std::string candidate = join_path(folder, file_name);
    if (is_executable_file(candidate)) {
      if (!is_absolute_path(candidate))
        candidate = join_path(current_directory(), candidate);
      return candidate;
    }
    if (end == std::string::npos)
      return std::nullopt;
    start = end + 1;
  }
}
