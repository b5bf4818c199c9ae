/*
 * Makes a uniquely named folder with mkdtemp and removes its whole tree when the object goes,
 * beside small wrappers for listing, testing and writing files.
 */
#include "temp_folder.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <ftw.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "file_system.h"

TempFolder::TempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/orvane-test-XXXXXX";
  // The XXXXXX is replaced in place, so `pattern` holds the real name only after this call.
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // FTW_DEPTH visits a folder after its content, since remove() needs it empty; FTW_PHYS removes
  // symbolic links themselves instead of following them.
  nftw(
      path_.c_str(),
      [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

std::string TempFolder::operator/(const std::string& name) const { return path_ + "/" + name; }

std::vector<std::string> list_folder(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr)
    return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  closedir(dir);
  // readdir gives no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

bool folder_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string full_path(const std::string& path) { return path; }

void make_executable(const std::string& path, const std::string& content) {
  write_file(path, content, false);
  chmod(path.c_str(), 0755);
}
