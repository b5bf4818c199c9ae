// Test helper: a DLL that must never load. Planted beside orvane.exe under
// the names of DLLs that Windows looks for, it appends its own path to the
// file that ORVANE_TEST_PLANTED_MARK names, if it is ever loaded.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH)
    return TRUE;
  wchar_t mark[MAX_PATH];
  wchar_t name[MAX_PATH];
  const DWORD mark_length = GetEnvironmentVariableW(L"ORVANE_TEST_PLANTED_MARK", mark, MAX_PATH);
  const DWORD name_length = GetModuleFileNameW(self, name, MAX_PATH);
  if (mark_length == 0 || mark_length >= MAX_PATH || name_length == 0)
    return TRUE;
  const HANDLE file = CreateFileW(mark, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    char line[4 * MAX_PATH + 1];
    int length = WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(name_length), line,
                                     sizeof line - 1, nullptr, nullptr);
    line[length++] = '\n';
    DWORD written;
    WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
  }
  return TRUE;
}
