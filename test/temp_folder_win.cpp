/*
 * Makes a folder named from the process id and a counter, and removes its tree by recursion when
 * the object goes. The other helpers widen their paths for the Windows calls and narrow the
 * results again.
 */
#include "temp_folder.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "wide_text_win.h"

namespace {

void remove_tree(const std::wstring& path) {
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    // FindFirstFileW has already filled in the first entry, so the test comes after the body.
    do {
      const std::wstring name = entry.cFileName;
      // Following these would lead the recursion back into this folder or up into its parent.
      if (name == L"." || name == L"..")
        continue;
      const std::wstring child = path + L"\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        remove_tree(child);
      else
        DeleteFileW(child.c_str());
    } while (FindNextFileW(find, &entry));
    // The search handle keeps the folder in use, so it is closed before the folder is removed.
    FindClose(find);
  }
  RemoveDirectoryW(path.c_str());
}

}  // namespace

TempFolder::TempFolder() {
  wchar_t base[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, base);
  static unsigned counter = 0;
  for (;;) {
    const std::wstring candidate = std::wstring(base) + L"orvane-test-" +
                                   std::to_wstring(GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(++counter);
    // A folder left by an earlier process with the same id makes this fail, and the next number is
    // tried: after 1234-1 comes 1234-2.
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = narrow(candidate);
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS)
      throw std::runtime_error("cannot make a temporary folder");
  }
}

TempFolder::~TempFolder() { remove_tree(widen(path_)); }

std::string TempFolder::operator/(const std::string& name) const { return path_ + "\\" + name; }

std::vector<std::string> list_folder(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((widen(path) + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE)
    return names;
  do {
    const std::string name = narrow(entry.cFileName);
    if (name != "." && name != "..")
      names.push_back(name);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

bool folder_exists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(widen(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit alone would also hold for a
  // missing path.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string full_path(const std::string& path) {
  const std::wstring wide = widen(path);
  // With size 0 the call returns the length with the terminating null, the second call without it:
  // for "C:\a" first 5, then 4, and resize drops the null.
  std::wstring full(GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr), L'\0');
  full.resize(GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
  return narrow(full);
}
