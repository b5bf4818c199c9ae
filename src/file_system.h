// Files, folders and the environment, with paths as UTF-8 text. Every
// function that fails throws RunError naming the path and the reason.
#ifndef ORVANE_FILE_SYSTEM_H_
#define ORVANE_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "error.h"

#ifdef _WIN32
inline constexpr char kLineEnd[] = "\r\n";
inline constexpr char kPathSeparator = '\\';
inline constexpr char kPathListSeparator = ';';
#else
inline constexpr char kLineEnd[] = "\n";
inline constexpr char kPathSeparator = '/';
inline constexpr char kPathListSeparator = ':';
#endif

/// A size limit as messages give it: "128 MiB".
inline std::string mebibytes(size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

/// The file or folder asked for is not there.
struct NotFound : RunError {
  using RunError::RunError;
};

/// The whole content of a regular file (a FIFO or a device is refused
/// unread), at most `max_size` bytes, with room for `room_percent` percent
/// more in its capacity, untouched until written, for decoding in place.
/// A missing file throws NotFound.
std::string read_file(const std::string& path, size_t max_size = SIZE_MAX,
                      size_t room_percent = 0);

/// Writes `bytes` to a file, emptying it first unless `append`.
void write_file(const std::string& path, const std::string& bytes, bool append);

/// Creates an empty file `path`, never over anything of that name, a link
/// included: false if there is one.
bool create_new_file(const std::string& path);

/// Removes a file, if it can: false if it could not.
bool remove_file(const std::string& path);

/// A folder cannot be made: the folder it goes in is missing or no folder,
/// or something that is no folder has its name.
struct NoParentFolder : RunError {
  using RunError::RunError;
};
struct FileInTheWay : RunError {
  using RunError::RunError;
};

/// The folder that holds `path`: all before its last separator ("." if it
/// has none).
std::string parent_folder(const std::string& path);

/// True if anything has the name `path`, a broken link too.
bool path_exists(const std::string& path);

/// Creates the folder `path` (its last level only), or uses the one there.
void create_directory(const std::string& path);

void change_directory(const std::string& path);
std::string current_directory();

/// A folder's path too long to start a program in: its full form, its
/// length and the most it may have.
struct PathTooLong {
  std::string path;
  size_t length;
  size_t most;
};

/// Windows: set where `folder`'s full path is more than MAX_PATH - 2 UTF-16
/// units, too long for a program's working folder, long paths or not.
std::optional<PathTooLong> too_long_for_working_folder(const std::string& folder);
bool is_absolute_path(const std::string& path);

/// True if `path` names one file whatever the working folder and drive:
/// "/x" on POSIX, "C:\x" or "\\server\share" on Windows.
bool is_fully_qualified_path(const std::string& path);

/// The value of an environment variable; set but empty is "", unset is none.
std::optional<std::string> environment_variable(const std::string& name);

/// The user's home folder as the environment names it, if it does.
std::optional<std::string> home_folder();

/// PATH, or where it is not set on POSIX, the system's default search path.
std::string program_search_path();

/// The folder of this program's executable, if the system tells (/proc).
std::optional<std::string> executable_directory();

/// The path to start `path` by, if this user may run it: a regular file
/// with execute permission on POSIX; on Windows, in full, a real .exe (not
/// a .bat, .cmd or DLL) for this machine's console or GUI.
std::optional<std::string> executable_at(const std::string& path);

#endif  // ORVANE_FILE_SYSTEM_H_
