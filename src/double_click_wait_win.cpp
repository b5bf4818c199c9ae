#include "double_click_wait.h"

#include <windows.h>

#include "console.h"
#include "messages.h"

namespace {

bool is_console(DWORD which) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

bool alone_on_console() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1 && is_console(STD_INPUT_HANDLE) &&
         is_console(STD_OUTPUT_HANDLE);
}

void wait_for_enter() {
  print_error(message(Message::kPressEnter));
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // Keys pressed while the batch ran do not count.
  FlushConsoleInputBuffer(input);
  wchar_t typed[256];
  DWORD got = 0;
  // Line input: the read returns once Enter is pressed.
  while (ReadConsoleW(input, typed, 256, &got, nullptr) && got > 0) {
    for (DWORD i = 0; i < got; ++i) {
      if (typed[i] == L'\r' || typed[i] == L'\n')
        return;
    }
  }
}
