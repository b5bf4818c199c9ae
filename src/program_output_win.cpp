/*
 * Runs a program with its standard output on a pipe, waits for it to end, and only then reads what
 * the pipe holds. This order relies on the answer fitting in the pipe, since nobody empties it
 * while the program runs. A program still running at the deadline is terminated, and a nonzero
 * exit status gives no answer.
 */
#include "program_output.h"

#include "command_line.h"
#include "handle_win.h"
#include "wide_text_win.h"

std::optional<std::string> first_output_line(const std::vector<std::string>& argv,
                                             int deadline_ms) {
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE read_handle;
  HANDLE write_handle;
  if (!CreatePipe(&read_handle, &write_handle, &inheritable, 64 * 1024))
    return std::nullopt;
  const OwnedHandle read_end(read_handle);
  OwnedHandle write_end(write_handle);
  // CreatePipe made both ends inheritable; the read end is ours alone, so it is taken out again.
  SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  const OwnedHandle null_device(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                            OPEN_EXISTING, 0, nullptr));
  if (!null_device)
    return std::nullopt;

  // The child inherits these two handles and no other.
  HANDLE inherited[] = {write_end.get(), null_device.get()};
  SIZE_T size = 0;
  // With no list given, this call fails by design and only stores the size needed in `size`.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> buffer(size);
  const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &size))
    return std::nullopt;
  // The list keeps a pointer to `inherited` rather than a copy, so that array must live until the
  // list is deleted.
  const bool listed = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                inherited, sizeof inherited, nullptr, nullptr);
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = null_device.get();
  startup.StartupInfo.hStdOutput = write_end.get();
  startup.StartupInfo.hStdError = null_device.get();
  startup.lpAttributeList = list;
  // CreateProcessW may write into the command line, so it needs a buffer of its own that can be
  // changed, not a constant.
  std::wstring command_line = widen(windows_command_line(argv));
  PROCESS_INFORMATION started = {};
  // Handle inheritance must be TRUE for the handle list to work; the list then narrows it to the
  // two handles. If the list could not be filled, nothing is started.
  const bool ok = listed && CreateProcessW(widen(argv[0]).c_str(), command_line.data(), nullptr,
                                           nullptr, TRUE,
                                           EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW,
                                           nullptr, nullptr, &startup.StartupInfo, &started);
  DeleteProcThreadAttributeList(list);
  if (!ok)
    return std::nullopt;
  const OwnedHandle process(started.hProcess);
  CloseHandle(started.hThread);
  write_end.reset();

  // The answer is small: it waits in the pipe until the program has ended.
  DWORD status = 1;
  if (WaitForSingleObject(process.get(), static_cast<DWORD>(deadline_ms)) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 1);
    // TerminateProcess only starts the ending; this waits until the process is really gone.
    WaitForSingleObject(process.get(), INFINITE);
    return std::nullopt;
  }
  if (!GetExitCodeProcess(process.get(), &status) || status != 0)
    return std::nullopt;
  std::string output;
  DWORD available = 0;
  // ReadFile on an empty pipe waits while a write end is open, so PeekNamedPipe first tells
  // whether there is anything to read. The limit is tested before each read: 4095 bytes can still
  // grow to 8191.
  while (output.size() < 4096 && PeekNamedPipe(read_end.get(), nullptr, 0, nullptr, &available,
                                               nullptr) && available > 0) {
    char chunk[4096];
    DWORD got = 0;
    if (!ReadFile(read_end.get(), chunk, sizeof chunk, &got, nullptr) || got == 0)
      break;
    output.append(chunk, got);
  }
  return first_line_of(output);
}
