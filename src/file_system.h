// Files, folders and the environment, with paths as UTF-8 text.
//
// Every function that fails throws RunError naming the path and the
// system's reason.
#ifndef ORVANE_FILE_SYSTEM_H_
#define ORVANE_FILE_SYSTEM_H_

#include <optional>
#include <string>

#ifdef _WIN32
inline constexpr char kLineEnd[] = "\r\n";
inline constexpr char kPathSeparator = '\\';
inline constexpr char kPathListSeparator = ';';
#else
inline constexpr char kLineEnd[] = "\n";
inline constexpr char kPathSeparator = '/';
inline constexpr char kPathListSeparator = ':';
#endif

/// The whole content of a file, as bytes.
std::string read_file(const std::string& path);

/// Writes `bytes` to a file, emptying it first unless `append`.
void write_file(const std::string& path, const std::string& bytes, bool append);

/// Creates the folder `path` (its last level only). A folder already there
/// is used as it is; anything else of that name is an error.
void create_directory(const std::string& path);

void change_directory(const std::string& path);
std::string current_directory();
bool is_absolute_path(const std::string& path);

/// The value of an environment variable; set but empty is "", unset is none.
std::optional<std::string> environment_variable(const std::string& name);

/// The user's home folder as the environment names it, if it does.
std::optional<std::string> home_folder();

/// The folder that holds this program's own executable.
std::string executable_directory();

/// True if `path` is a regular file that this user may run.
bool is_executable_file(const std::string& path);

#endif  // ORVANE_FILE_SYSTEM_H_
