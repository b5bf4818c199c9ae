// Files, folders and the environment, with paths as UTF-8 text.
//
// Every function that fails throws RunError naming the path and the
// system's reason.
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

/// The whole content of a regular file, as bytes; anything else (a FIFO, a
/// device) is refused before it is read. A file of more than `max_size`
/// bytes is an error ("larger than N MiB"), found before it is all read;
/// a missing one throws NotFound. The result's capacity leaves room for
/// `room_percent` percent more than the size the file says it has, unused
/// and so untouched (it costs no memory until written), for a caller that
/// decodes the bytes in their place.
std::string read_file(const std::string& path, size_t max_size = SIZE_MAX,
                      size_t room_percent = 0);

/// Writes `bytes` to a file, emptying it first unless `append`.
void write_file(const std::string& path, const std::string& bytes, bool append);

/// A folder cannot be made: the folder it goes in is missing, or is no
/// folder.
struct NoParentFolder : RunError {
  using RunError::RunError;
};

/// A folder cannot be made: something that is no folder has its name.
struct FileInTheWay : RunError {
  using RunError::RunError;
};

/// The folder that holds `path`: all before its last separator ("." if it
/// has none).
std::string parent_folder(const std::string& path);

/// True if anything has the name `path`, a broken link too.
bool path_exists(const std::string& path);

/// Creates the folder `path` (its last level only). A folder already there
/// is used as it is; anything else of that name is FileInTheWay, and a
/// missing parent NoParentFolder.
void create_directory(const std::string& path);

void change_directory(const std::string& path);
std::string current_directory();

/// A path too long for the system to start a program in that folder: its
/// full form, as measured, its length and the most it may have.
struct PathTooLong {
  std::string path;
  size_t length;
  size_t most;
};

/// Set where no program can be started with `folder` as its working folder
/// because of its path's length: on Windows a full path of more than
/// MAX_PATH - 2 UTF-16 units, long-path support or not. None on POSIX.
std::optional<PathTooLong> too_long_for_working_folder(const std::string& folder);
bool is_absolute_path(const std::string& path);

/// True if `path` names the same file whatever the working folder and the
/// current drive are: on POSIX it starts with "/"; on Windows it has a
/// drive and a root (C:\x) or is a UNC path (\\server\share).
bool is_fully_qualified_path(const std::string& path);

/// The value of an environment variable; set but empty is "", unset is none.
std::optional<std::string> environment_variable(const std::string& name);

/// The user's home folder as the environment names it, if it does.
std::optional<std::string> home_folder();

/// The folders to look for programs in: PATH, or where PATH is not set on
/// POSIX, the system's default search path.
std::string program_search_path();

/// The folder that holds this program's own executable, if the system
/// tells (on Linux it needs /proc).
std::optional<std::string> executable_directory();

/// The path to start the program at `path` by, if it is one this user may
/// run: a regular file with execute permission on POSIX; on Windows only a
/// real .exe (never a .bat or .cmd) that this Windows can start as a program
/// (a console or GUI program for its machine, not a DLL), in its full form.
std::optional<std::string> executable_at(const std::string& path);

#endif  // ORVANE_FILE_SYSTEM_H_
