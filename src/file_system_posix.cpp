/*
 * Carries out the file, folder and environment calls with POSIX system calls. Where a call throws,
 * the reason comes from errno or from a code saved beforehand, so the order of calls matters:
 * errno has to be taken before anything else can change it. Reading goes through one buffer that
 * becomes the result, its size checked before and during the read. Folders are made first and
 * questioned after, and only a failed attempt is looked into.
 */
#include "file_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "console.h"
#include "descriptor_posix.h"
#include "error.h"
#include "messages.h"

namespace {

// The default is evaluated at each call, so it takes errno as it stands then; a caller that has
// made other calls since the failure passes the code it saved, as create_directory does.
[[noreturn]] void fail(const std::string& what_failed, int error = errno) {
  throw RunError(what_failed, system_error_text(error));
}

std::string larger_than(size_t max_size) {
  return message(Message::kLargerThan, {mebibytes(max_size)});
}

}  // namespace

std::string read_file(const std::string& path, size_t max_size, size_t room_percent) {
  // Composed before the open, so that building the text cannot change the errno tested below.
  const std::string what = message(Message::kCannotRead, {path});
  // Not blocked by a FIFO without a writer: it is refused below.
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0 && errno == ENOENT)
    throw NotFound(what, system_error_text(errno));
  if (file.get() < 0)
    fail(what);
  struct stat info;
  if (fstat(file.get(), &info) != 0)
    fail(what);
  // A folder can be opened for reading, and only read() would refuse it; it gets that same reason
  // here instead of the one for pipes and devices.
  if (S_ISDIR(info.st_mode))
    fail(what, EISDIR);
  // A FIFO could hang the read, a device never end it.
  if (!S_ISREG(info.st_mode))
    throw RunError(what, message(Message::kNotARegularFile));
  const size_t stated_size = static_cast<size_t>(info.st_size);
  // Refused before any memory is set aside for the content.
  if (stated_size > max_size)
    throw RunError(what, larger_than(max_size));
  // Read straight into the result, sized by what the file says it holds
  // (plus one byte, to see the end without a second resize). A file that
  // grows, or says nothing of its size (as those in /proc), is read on up
  // to the limit.
  // One byte past the limit is enough to tell that the file is larger.
  const size_t most_read = max_size < SIZE_MAX ? max_size + 1 : max_size;
  std::string content;
  // Dividing first keeps the product small for huge files: 1000 bytes with 50 percent reserve 1000
  // + 10 * 50 + 1 = 1501.
  content.reserve(stated_size + stated_size / 100 * room_percent + 1);
  size_t size = 0;
  // A file of 10000 bytes gets 10001: the first read can fill 10000, and the next finds the end in
  // the byte left. The minimum of 4096 serves files that state a size of 0.
  content.resize(std::min(std::max<size_t>(stated_size + 1, 4096), most_read));
  for (;;) {
    // The buffer starts with at least one byte, so doubling always makes it grow. With a limit of
    // 5000 and no stated size it goes from 4096 to 5001, and filling that proves the file too
    // large.
    if (size == content.size()) {
      if (size > max_size)
        throw RunError(what, larger_than(max_size));
      content.resize(std::min(size * 2, most_read));
    }
    const ssize_t got = read(file.get(), content.data() + size, content.size() - size);
    // A signal came before any data was read, so nothing is lost by trying again.
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      fail(what);
    if (got == 0)
      break;
    size += static_cast<size_t>(got);
  }
  if (size > max_size)
    throw RunError(what, larger_than(max_size));
  // Cuts off the unused tail but leaves the capacity, so the reserved room reaches the caller.
  content.resize(size);
  return content;
}

void write_file(const std::string& path, const std::string& bytes, bool append) {
  const std::string what = message(Message::kCannotWrite, {path});
  // With O_APPEND the system puts each write at the current end, even if another process has made
  // the file longer.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  FileDescriptor file(open(path.c_str(), flags, 0666));
  if (file.get() < 0)
    fail(what);
  const int error = write_all(file.get(), bytes);
  if (error != 0)
    fail(what, error);
}

bool create_new_file(const std::string& path) {
  const std::string what = message(Message::kCannotWrite, {path});
  // O_EXCL makes the test and the creation one step: of two processes asking for the same name,
  // only one gets true.
  const FileDescriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (file.get() < 0 && errno != EEXIST)
    fail(what);
  return file.get() >= 0;
}

bool remove_file(const std::string& path) { return unlink(path.c_str()) == 0; }

bool path_exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string parent_folder(const std::string& path) {
  const size_t last = path.find_last_of('/');
  return last == std::string::npos ? "." : path.substr(0, last);
}

void create_directory(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0)
    return;
  // Saved at once, since stat and the message calls below may overwrite errno.
  const int error = errno;
  struct stat info;
  // stat follows links, so a link to a folder counts as the folder; a broken link fails here and
  // ends as FileInTheWay.
  if (error == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return;
  const std::string what = message(Message::kCannotCreateFolder, {with_visible_controls(path)});
  if (error == ENOENT || error == ENOTDIR || error == ELOOP)
    throw NoParentFolder(what, message(Message::kNoParentFolder,
                                       {with_visible_controls(parent_folder(path))}));
  if (error == EEXIST)
    throw FileInTheWay(what, message(Message::kFileInTheWay, {with_visible_controls(path)}));
  fail(what, error);
}

std::optional<PathTooLong> too_long_for_working_folder(const std::string&) {
  return std::nullopt;
}

// Changes the folder for the whole process: relative paths used afterwards start from the new one.
void change_directory(const std::string& path) {
  if (chdir(path.c_str()) != 0)
    fail(message(Message::kCannotEnterFolder, {path}));
}

std::string current_directory() {
  std::vector<char> buffer(PATH_MAX);
  // ERANGE means only that the path did not fit, which can happen beyond PATH_MAX; other errors
  // are final.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE)
      fail(message(Message::kCannotTellWorkingFolder));
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool is_absolute_path(const std::string& path) { return !path.empty() && path[0] == '/'; }

bool is_fully_qualified_path(const std::string& path) { return is_absolute_path(path); }

std::optional<std::string> environment_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

std::optional<std::string> home_folder() { return environment_variable("HOME"); }

std::string program_search_path() {
  if (std::optional<std::string> path = environment_variable("PATH"))
    return *path;
  // What the shell and execvp use when PATH is not set.
  const size_t size = confstr(_CS_PATH, nullptr, 0);
  std::string path(size, '\0');
  if (size == 0 || confstr(_CS_PATH, path.data(), size) == 0)
    return "/bin:/usr/bin";
  // confstr counts the closing NUL in its size, and the string must not contain it.
  path.resize(size - 1);
  return path;
}

std::optional<std::string> executable_directory() {
  std::vector<char> buffer(PATH_MAX);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long path short without an error, so a full buffer may hold only part of it
  // and is not used.
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size())
    return std::nullopt;
  const std::string path(buffer.data(), static_cast<size_t>(length));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return std::nullopt;
  return path.substr(0, slash);
}

std::optional<std::string> executable_at(const std::string& path) {
  struct stat info;
  // The file type has to be tested too: on a folder, execute permission means leave to enter it,
  // and access would succeed.
  if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0)
    return path;
  return std::nullopt;
}
