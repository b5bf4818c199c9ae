/*
 * Carries out the file, folder and environment calls with the wide Windows functions: UTF-8 paths
 * are widened on the way in, and results narrowed on the way out. Failures take their reason from
 * the last error, which has to be read or saved before another call can replace it. Handles have
 * an owner that closes them on return and on a throw alike. The search for a program to start
 * narrows step by step, from the name to the opened file to the headers inside it.
 */
#include "file_system.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console.h"
#include "error.h"
#include "handle_win.h"
#include "messages.h"
#include "wide_text_win.h"

namespace {

// The default is evaluated at each call, so it reads the last error at that moment; pass a saved
// code once other system calls have come between.
[[noreturn]] void fail(const std::string& what_failed, DWORD error = GetLastError()) {
  throw RunError(what_failed, system_message(error));
}

// The folder messages are built from this form too, so they show one kind of separator however the
// path was typed.
std::wstring with_backslashes(const std::string& path) {
  std::wstring wide = widen(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

}  // namespace

std::string read_file(const std::string& path, size_t max_size, size_t room_percent) {
  const std::string what = message(Message::kCannotRead, {path});
  // An editor may hold the file open for writing, or to replace it.
  const OwnedHandle file(CreateFileW(widen(path).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Windows tells a missing file from a missing folder on the way to it; both count as NotFound.
  if (!file && (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND))
    throw NotFound(what, system_message(GetLastError()));
  if (!file)
    fail(what);
  // A pipe could hang the read, a device never end it.
  if (GetFileType(file.get()) != FILE_TYPE_DISK)
    throw RunError(what, message(Message::kNotARegularFile));
  const std::string larger_than = message(Message::kLargerThan, {mebibytes(max_size)});
  std::string content;
  LARGE_INTEGER size;
  // The size only allows an early refusal and a fitting reserve. If it cannot be had, reading goes
  // on and the loop alone keeps the limit.
  if (GetFileSizeEx(file.get(), &size)) {
    // Compared in 64 bits before the cast: with a 32-bit size_t, a file of 4 GiB and one byte
    // would otherwise pass as one byte.
    if (static_cast<unsigned long long>(size.QuadPart) > max_size)
      throw RunError(what, larger_than);
    const auto stated_size = static_cast<size_t>(size.QuadPart);
    // For 1000 bytes and 50 percent this is 1000 + 10 * 50 = 1500; dividing first keeps the
    // product from growing too large.
    content.reserve(stated_size + stated_size / 100 * room_percent);
  }
  char buffer[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr))
      fail(what);
    // A successful read of no bytes is how ReadFile reports the end of a file.
    if (got == 0)
      return content;
    // The content never exceeds the limit, so the subtraction cannot wrap, as a sum near SIZE_MAX
    // could. With a limit of 100000, a first chunk of 65536 leaves 34464, and a chunk of 34465 is
    // refused.
    if (got > max_size - content.size())
      throw RunError(what, larger_than);
    content.append(buffer, got);
  }
}

void write_file(const std::string& path, const std::string& bytes, bool append) {
  const std::string what = message(Message::kCannotWrite, {path});
  // FILE_APPEND_DATA without the general write right sends every write to the end of the file.
  // OPEN_ALWAYS keeps what is there, CREATE_ALWAYS empties it. Others may read meanwhile, but not
  // write.
  const OwnedHandle file(CreateFileW(widen(path).c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                                     FILE_SHARE_READ, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file)
    fail(what);
  const DWORD error = write_all(file.get(), bytes);
  if (error != 0)
    fail(what, error);
}

bool create_new_file(const std::string& path) {
  const std::string what = message(Message::kCannotWrite, {path});
  // CREATE_NEW tests and creates in one step, so only one of two processes asking for the same
  // name gets true. Closing the handle on return leaves the empty file in place.
  const OwnedHandle file(CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file && GetLastError() != ERROR_FILE_EXISTS)
    fail(what);
  return static_cast<bool>(file);
}

bool remove_file(const std::string& path) { return DeleteFileW(widen(path).c_str()) != 0; }

bool path_exists(const std::string& path) {
  // This asks about a link itself, not its target, so a broken link still counts.
  return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string parent_folder(const std::string& path) {
  const size_t last = path.find_last_of("/\\");
  return last == std::string::npos ? "." : path.substr(0, last);
}

void create_directory(const std::string& path) {
  const std::wstring wide = with_backslashes(path);
  if (CreateDirectoryW(wide.c_str(), nullptr))
    return;
  // Saved before the attributes are asked for, as that call may set an error of its own.
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // The same error comes for a file and for a folder of that name; only the attributes tell which
  // it is.
  if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return;
  const std::string shown = with_visible_controls(narrow(wide));
  const std::string what = message(Message::kCannotCreateFolder, {shown});
  if (error == ERROR_PATH_NOT_FOUND)
    throw NoParentFolder(what, message(Message::kNoParentFolder,
                                       {with_visible_controls(parent_folder(narrow(wide)))}));
  if (error == ERROR_ALREADY_EXISTS)
    throw FileInTheWay(what, message(Message::kFileInTheWay, {shown}));
  fail(what, error);
}

void change_directory(const std::string& path) {
  // This moves the whole process: relative paths used afterwards start from the new folder.
  if (!SetCurrentDirectoryW(widen(path).c_str()))
    fail(message(Message::kCannotEnterFolder, {path}));
}

std::optional<PathTooLong> too_long_for_working_folder(const std::string& folder) {
  // A working folder ends in a backslash and a NUL within MAX_PATH.
  constexpr size_t kMost = MAX_PATH - 2;
  std::wstring full = full_path_name(widen(folder));
  // Separators at the end do not count towards the length: "C:\work\" is measured as the 7 units
  // of "C:\work". Stopping at 3 keeps the root "C:\" whole.
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/'))
    full.pop_back();
  if (full.size() <= kMost)
    return std::nullopt;
  // The length is in UTF-16 units, as Windows counts it, and can differ from the number of bytes
  // in the UTF-8 path beside it.
  return PathTooLong{narrow(full), full.size(), kMost};
}

std::string current_directory() {
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  std::wstring buffer(length, L'\0');
  const DWORD written = GetCurrentDirectoryW(length, buffer.data());
  // The first call counts the closing NUL and a successful second one does not: "C:\work" gives 8,
  // then 7. A result no smaller than the buffer means the folder changed in between to one with a
  // longer path.
  if (written == 0 || written >= length)
    fail(message(Message::kCannotTellWorkingFolder));
  buffer.resize(written);
  return narrow(buffer);
}

bool is_absolute_path(const std::string& path) {
  // Rooted ("\x", "/x", "\\server\share") or with a drive and a root ("C:\x").
  if (!path.empty() && (path[0] == '\\' || path[0] == '/'))
    return true;
  // "C:x" is not absolute: it starts from the current folder of drive C.
  return path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

bool is_fully_qualified_path(const std::string& path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  // Two separators are needed here, where is_absolute_path takes one, because "\x" still depends
  // on the current drive.
  if (path.size() >= 2 && separator(path[0]) && separator(path[1]))
    return true;  // UNC, or a device path
  return path.size() >= 3 && path[1] == ':' && separator(path[2]);
}

std::optional<std::string> environment_variable(const std::string& name) {
  const std::wstring wide_name = widen(name);
  // A length of 0 is told apart by the last error alone, and success need not reset it: an error
  // left by an earlier lookup could make an empty variable seem unset.
  SetLastError(ERROR_SUCCESS);
  const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
    return std::nullopt;
  if (length == 0)
    return std::string();
  std::wstring value(length, L'\0');
  const DWORD written = GetEnvironmentVariableW(wide_name.c_str(), value.data(), length);
  // Drops the closing NUL, which the first call counted and the second did not: "ab" gives 3, then
  // 2.
  value.resize(written);
  return narrow(value);
}

std::optional<std::string> home_folder() {
  // USERPROFILE counts once set, even empty.
  if (auto profile = environment_variable("USERPROFILE"))
    return profile;
  // HOMEPATH has no drive: "C:" and "\Users\x" join to "C:\Users\x". Without HOMEDRIVE the path
  // stays rooted on the current drive.
  if (auto home_path = environment_variable("HOMEPATH"))
    return environment_variable("HOMEDRIVE").value_or("") + *home_path;
  return std::nullopt;
}

std::string program_search_path() { return environment_variable("PATH").value_or(""); }

std::optional<std::string> executable_directory() {
  std::wstring buffer(32768, L'\0');  // the longest path there is
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), 32768);
  // A path that does not fit is cut off and reported with the size of the buffer, so that length
  // is refused too.
  if (length == 0 || length >= buffer.size())
    return std::nullopt;
  buffer.resize(length);
  const std::string path = narrow(buffer);
  return path.substr(0, path.find_last_of("\\/"));
}

namespace {

// Reads exactly `size` bytes at `offset`.
bool read_at(HANDLE file, DWORD offset, void* data, DWORD size) {
  // The offset travels with the request, so each read is independent of where the last one ended.
  OVERLAPPED at = {};
  at.Offset = offset;
  DWORD got = 0;
  return ReadFile(file, data, size, &got, &at) && got == size;
}

// x64 and x86, which every x64 and ARM64 Windows runs; ARM64 on ARM64
// Windows. IsWow64Process2 came with Windows 10.
bool runs_on_this_machine(WORD machine) {
  if (machine == IMAGE_FILE_MACHINE_AMD64 || machine == IMAGE_FILE_MACHINE_I386)
    return true;
  using IsWow64Process2Function = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
  // Looked up at run time, so the program still starts on a Windows without this function; there
  // the answer for other machines is false.
  const auto is_wow64_process2 = reinterpret_cast<IsWow64Process2Function>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process2")));
  USHORT process = 0;
  USHORT native = 0;
  // The native machine is that of Windows itself, even where this process runs under emulation.
  return is_wow64_process2 != nullptr && is_wow64_process2(GetCurrentProcess(), &process, &native) &&
         native == machine;
}

// "MZ", e_lfanew (at 0x3C) pointing to "PE\0\0", an executable image (not a
// DLL) for this machine, with a console or GUI subsystem.
bool is_program_for_this_machine(HANDLE file) {
  char dos[2];
  uint32_t pe_offset = 0;
  char pe[4];
  // Each test relies on those before it, so the order matters. Bounding the offset by half of
  // MAXDWORD keeps the sums below from wrapping round to the start of the file.
  if (!read_at(file, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z' ||
      !read_at(file, 0x3C, &pe_offset, sizeof pe_offset) || pe_offset > MAXDWORD / 2 ||
      !read_at(file, pe_offset, pe, sizeof pe) || std::memcmp(pe, "PE\0\0", 4) != 0)
    return false;
  IMAGE_FILE_HEADER header;
  if (!read_at(file, pe_offset + 4, &header, sizeof header) ||
      !(header.Characteristics & IMAGE_FILE_EXECUTABLE_IMAGE) ||
      (header.Characteristics & IMAGE_FILE_DLL) || !runs_on_this_machine(header.Machine))
    return false;
  // The subsystem sits at the same offset in the 32-bit and 64-bit forms.
  constexpr DWORD kSubsystemAt = offsetof(IMAGE_OPTIONAL_HEADER64, Subsystem);
  static_assert(kSubsystemAt == offsetof(IMAGE_OPTIONAL_HEADER32, Subsystem));
  // The 4-byte signature and the 20-byte file header come first: with the signature at 128, the
  // optional header starts at 152.
  const DWORD optional = pe_offset + 4 + sizeof header;
  WORD magic = 0;
  WORD subsystem = 0;
  // The header must be long enough to hold the subsystem; otherwise the bytes read there would
  // belong to whatever follows it.
  return header.SizeOfOptionalHeader >= kSubsystemAt + sizeof subsystem &&
         read_at(file, optional, &magic, sizeof magic) &&
         (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC || magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) &&
         read_at(file, optional + kSubsystemAt, &subsystem, sizeof subsystem) &&
         (subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI || subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

}  // namespace

std::optional<std::string> executable_at(const std::string& path) {
  // Never a .bat or .cmd, which cmd.exe would run, reading arguments its own
  // way; the full path drops trailing dots and spaces.
  const std::wstring full = full_path_name(widen(path));
  // The length test comes first, because with fewer than 4 units the pointer would land before the
  // text. Case is ignored, so ".EXE" passes.
  if (full.size() < 4 || CompareStringOrdinal(full.c_str() + full.size() - 4, 4, L".exe", 4,
                                              TRUE) != CSTR_EQUAL)
    return std::nullopt;
  // A file that is no program for this machine is passed over, so that a
  // good one further on the search serves.
  const OwnedHandle file(CreateFileW(full.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file || GetFileType(file.get()) != FILE_TYPE_DISK)
    return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file.get(), &information) ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
    return std::nullopt;
  // These tests use one open handle, so they look at the same file even if its name passes to
  // another meanwhile.
  if (!is_program_for_this_machine(file.get()))
    return std::nullopt;
  // The full path is returned, not the one given, so that a later change of working folder does
  // not alter which file it names.
  return narrow(full);
}
