// Test launcher: starts a program the way a double-click or a launcher
// does, and ends with its exit status.
//   console_launcher.exe [--no-window] PROGRAM [ARG...]
// Without --no-window the program shares this launcher's console, which the
// launcher then leaves (FreeConsole), so that the program is alone on it, as
// after a double-click; copied as explorer.exe, the launcher is the parent
// a double-click gives. With --no-window the program gets a console of its
// own without a window (CREATE_NO_WINDOW). A program that has not ended
// within a minute is ended, and the launcher exits with status 99.
#include <windows.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "wide_text_win.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = command_line_arguments(argc, argv);
  args.erase(args.begin());
  const bool no_window = !args.empty() && args[0] == "--no-window";
  if (no_window)
    args.erase(args.begin());
  if (args.empty())
    return 98;
  std::wstring command_line = widen(windows_command_line(args));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(widen(args[0]).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                      no_window ? CREATE_NO_WINDOW : 0, nullptr, nullptr, &startup, &process))
    return 97;
  CloseHandle(process.hThread);
  if (!no_window)
    FreeConsole();
  DWORD status = 99;
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &status);
  else
    TerminateProcess(process.hProcess, 99);
  return static_cast<int>(status);
}
