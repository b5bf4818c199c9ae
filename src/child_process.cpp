/*
 * Filters the environment handed to child processes and finds programs by folder. Both rest on
 * search_path_folder, which decides whether an entry counts: child_environment puts the values of
 * its listed variables through it, and find_on_path the entries of this program's search path.
 * Lists are split by search_path_entries in both cases, so the two agree on what a folder is.
 * Nothing is kept between calls.
 */
#include "child_process.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "file_system.h"

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
const char kExecutableSuffix[] = ".exe";
const char kSeparators[] = "\\/";
#else
constexpr bool kWindows = false;
const char kExecutableSuffix[] = "";
const char kSeparators[] = "/";
#endif

std::string join_path(const std::string& folder, const std::string& name) {
  // The empty test comes first because back() needs a character. A folder that ends in a separator
  // gets no second one: "/" and "a" give "/a".
  if (!folder.empty() && std::string(kSeparators).find(folder.back()) != std::string::npos)
    return folder + name;
  return folder + kPathSeparator + name;
}

// Variables that name one folder, where the engine or its Python looks for
// its configuration, plugins, modules or caches: a relative one names a
// folder of the download folder's, and is dropped.
const char* const kFolderVariables[] = {
    "HOME",           "TMPDIR",          "PYTHONHOME",      "PYTHONUSERBASE",
    "PYTHONPYCACHEPREFIX", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
    "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "APPDATA",         "LOCALAPPDATA",
};

// Variables that list folders, as PATH does.
const char* const kFolderListVariables[] = {"PATH", "PYTHONPATH", "XDG_CONFIG_DIRS",
                                            "XDG_DATA_DIRS"};

// The folder an entry of a search path names, if it counts.
std::optional<std::string> search_path_folder(std::string entry) {
#ifdef _WIN32
  // A lone quote is its own front and back, so two characters are required. Only the returned
  // folder loses its quotes; qualified_search_path keeps the entry as written.
  if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"')
    entry = entry.substr(1, entry.size() - 2);
#endif
  if (!is_fully_qualified_path(entry))
    return std::nullopt;
  return entry;
}

std::vector<std::string> search_path_entries(const std::string& value) {
  std::vector<std::string> entries;
  size_t start = 0;
  for (;;) {
    const size_t end = value.find(kPathListSeparator, start);
    // With no separator left, end is npos and the huge length makes substr take the rest. Empty
    // pieces are kept: ":/x" gives "" and "/x".
    entries.push_back(value.substr(start, end - start));
    if (end == std::string::npos)
      return entries;
    start = end + 1;
  }
}

// `value` with only the entries that count, in their order.
std::string qualified_search_path(const std::string& value) {
  std::string kept;
  for (const std::string& entry : search_path_entries(value)) {
    // The separator goes in only once something is kept, so a dropped entry leaves no empty one
    // behind: ".:/bin::/usr/bin" becomes "/bin:/usr/bin".
    if (search_path_folder(entry))
      kept += (kept.empty() ? "" : std::string(1, kPathListSeparator)) + entry;
  }
  return kept;
}

}  // namespace

std::vector<std::string> child_environment(const std::vector<std::string>& own) {
  const auto same = [](char a, char b) {
#ifdef _WIN32
    // Windows's names are the same in any case ("Path" is common).
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
#else
    return a == b;
#endif
  };
  const char kNoCurrentFolder[] = "NoDefaultCurrentDirectoryInExePath";
  std::vector<std::string> entries;
  for (const std::string& entry : own) {
    const auto named = [&](const char* name) {
      const size_t length = std::strlen(name);
      // The "=" must follow directly, so PYTHONPATHS is not taken for PYTHONPATH. The size test
      // comes first and keeps the index and the comparison inside the entry.
      return entry.size() > length && entry[length] == '=' &&
             std::equal(name, name + length, entry.begin(), same);
    };
    // On Windows an inherited value is left out here, since the function appends its own at the
    // end.
    if (named("PYTHONINSPECT") || (kWindows && named(kNoCurrentFolder)))
      continue;
    const auto folder = std::find_if(std::begin(kFolderVariables), std::end(kFolderVariables), named);
    if (folder != std::end(kFolderVariables) &&
        !search_path_folder(entry.substr(std::strlen(*folder) + 1)))
      continue;
    const auto list =
        std::find_if(std::begin(kFolderListVariables), std::end(kFolderListVariables), named);
    if (list == std::end(kFolderListVariables)) {
      entries.push_back(entry);
      continue;
    }
    const size_t value = std::strlen(*list) + 1;
    entries.push_back(entry.substr(0, value) + qualified_search_path(entry.substr(value)));
  }
  if (kWindows)
    entries.push_back(std::string(kNoCurrentFolder) + "=1");
  return entries;
}

std::optional<std::string> find_on_path(const std::string& name) {
  const std::string file_name = name + kExecutableSuffix;
  for (const std::string& entry : search_path_entries(program_search_path())) {
    // The unquoted folder is joined, not the raw entry, whose closing quote would end up inside
    // the path.
    if (const std::optional<std::string> folder = search_path_folder(entry)) {
      if (std::optional<std::string> program = executable_at(join_path(*folder, file_name)))
        return program;
    }
  }
  return std::nullopt;
}

std::optional<std::string> find_beside_this_program(const std::string& name) {
  const std::optional<std::string> folder = executable_directory();
  if (!folder)
    return std::nullopt;
  return executable_at(join_path(*folder, name + kExecutableSuffix));
}
