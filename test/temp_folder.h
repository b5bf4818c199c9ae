// Test helper: a fresh folder under the system's temporary folder, removed
// with all it holds when the object goes; and the file helpers the tests
// share.
#ifndef ORVANE_TEST_TEMP_FOLDER_H_
#define ORVANE_TEST_TEMP_FOLDER_H_

#include <string>
#include <vector>

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  /// path() joined with `name` by the platform's separator.
  std::string operator/(const std::string& name) const;

 private:
  std::string path_;
};

/// Names of the entries in a folder, sorted; none if it is not there.
std::vector<std::string> list_folder(const std::string& path);
bool folder_exists(const std::string& path);

/// `path` as the system names it in full (under Wine, "/x" is "Z:\\x").
std::string full_path(const std::string& path);

/// The file's content, or "" if it cannot be read (not there yet, say).
std::string read_or_empty(const std::string& path);

#ifndef _WIN32
/// Writes a file that this user may run.
void make_executable(const std::string& path, const std::string& content);
#endif

#endif  // ORVANE_TEST_TEMP_FOLDER_H_
