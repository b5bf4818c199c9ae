#include "command_line.h"

#include <windows.h>

#include <shellapi.h>

#include "wide_text_win.h"

std::vector<std::string> command_line_arguments(int, char**) {
  // argv went through the ANSI code page; the UTF-16 command line did not.
  static const auto command_line_to_argv = system_function_as<decltype(&CommandLineToArgvW)>(
      L"shell32.dll", "CommandLineToArgvW");
  int count = 0;
  wchar_t** wide = command_line_to_argv(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; wide != nullptr && i < count; ++i)
    args.push_back(narrow(wide[i]));
  LocalFree(wide);
  return args;
}
