/*
 * Hands the folder to the Windows shell inside a COM apartment set up for that one request, and
 * turns a refusal into a RunError.
 */
#include "open_folder.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "error.h"
#include "messages.h"
#include "wide_text_win.h"

FolderOpener find_folder_opener() { return FolderOpener{}; }

void open_folder(const std::string& path, const FolderOpener&) {
  const std::wstring full = full_path_name(widen(path));
  // Shell extensions may need COM in a single-threaded apartment.
  const auto co_initialize_ex =
      system_function_as<decltype(&CoInitializeEx)>(L"ole32.dll", "CoInitializeEx");
  const auto co_uninitialize =
      system_function_as<decltype(&CoUninitialize)>(L"ole32.dll", "CoUninitialize");
  const auto shell_execute_ex =
      system_function_as<decltype(&ShellExecuteExW)>(L"shell32.dll", "ShellExecuteExW");
  const HRESULT com =
      co_initialize_ex(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHELLEXECUTEINFOW request = {};
  request.cbSize = sizeof request;
  // Returns once the request is taken; a failure is reported, never shown.
  request.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  request.lpVerb = L"open";
  // Points into `full`, which must therefore outlive the call.
  request.lpFile = full.c_str();
  request.nShow = SW_SHOWNORMAL;
  const BOOL taken = shell_execute_ex(&request);
  // Taken at once, since co_uninitialize may overwrite the thread's last error.
  const DWORD error = GetLastError();
  // S_FALSE, for COM already initialized on this thread, also counts as success and needs its
  // matching uninitialize; a failed call, as with RPC_E_CHANGED_MODE, must have none.
  if (SUCCEEDED(com))
    co_uninitialize();
  if (!taken)
    throw RunError(message(Message::kCannotShowFolder, {narrow(full)}), system_message(error));
}
