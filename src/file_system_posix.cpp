#include "file_system.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

#include "error.h"

namespace {

[[noreturn]] void fail(const std::string& what_failed, int error = errno) {
  throw RunError(what_failed, std::strerror(error));
}

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0)
      close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string read_file(const std::string& path) {
  const std::string what = "cannot read " + path;
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0)
    fail(what);
  struct stat info;
  if (fstat(file.get(), &info) != 0)
    fail(what);
  if (S_ISDIR(info.st_mode))
    fail(what, EISDIR);
  // Read straight into the result, sized by what the file says it holds
  // (plus one byte, to see the end without a second resize).
  std::string content;
  size_t size = 0;
  content.resize((S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) : 0) + 1);
  for (;;) {
    if (size == content.size())
      content.resize(content.size() * 2);
    const ssize_t got = read(file.get(), content.data() + size, content.size() - size);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      fail(what);
    if (got == 0)
      break;
    size += static_cast<size_t>(got);
  }
  content.resize(size);
  return content;
}

void write_file(const std::string& path, const std::string& bytes, bool append) {
  const std::string what = "cannot write " + path;
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  FileDescriptor file(open(path.c_str(), flags, 0666));
  if (file.get() < 0)
    fail(what);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(file.get(), bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR)
      continue;
    if (written < 0)
      fail(what);
    done += static_cast<size_t>(written);
  }
}

void create_directory(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0)
    return;
  const int error = errno;
  struct stat info;
  if (error == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return;
  fail("cannot create the folder " + path, error == EEXIST ? ENOTDIR : error);
}

void change_directory(const std::string& path) {
  if (chdir(path.c_str()) != 0)
    fail("cannot enter the folder " + path);
}

std::string current_directory() {
  std::vector<char> buffer(PATH_MAX);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE)
      fail("cannot tell the working folder");
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool is_absolute_path(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::optional<std::string> environment_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

std::optional<std::string> home_folder() { return environment_variable("HOME"); }

std::string executable_directory() {
  std::string path;
#ifdef __APPLE__
  uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> buffer(size);
  if (_NSGetExecutablePath(buffer.data(), &size) != 0)
    fail("cannot find this program's own file", ENOENT);
  path = buffer.data();
#else
  std::vector<char> buffer(PATH_MAX);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length < 0 || static_cast<size_t>(length) >= buffer.size())
    fail("cannot find this program's own file");
  path.assign(buffer.data(), static_cast<size_t>(length));
#endif
  return path.substr(0, path.rfind('/'));
}

bool is_executable_file(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}
