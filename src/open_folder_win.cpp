#include "open_folder.h"

#include <windows.h>

#include <shellapi.h>

#include "error.h"
#include "wide_text_win.h"

FolderOpener find_folder_opener() { return FolderOpener{}; }

void open_folder(const std::string& path, const FolderOpener&) {
  const std::wstring wide = widen(path);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW gives a value above 32 on success, an error code otherwise.
  if (result <= 32)
    throw RunError("cannot show the folder " + path, system_message(static_cast<DWORD>(result)));
}
