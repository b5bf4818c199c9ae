#include "child_process.h"

#include <algorithm>

#include "command_line.h"
#include "console.h"
#include "handle_win.h"
#include "messages.h"
#include "stop.h"
#include "stop_win.h"
#include "wide_text_win.h"

struct ChildProcess::Handle {
  OwnedHandle output;  // the read end of its standard output, if captured
  OwnedHandle job;     // holds the child, once it has been put there
  OwnedHandle process;
  std::vector<DWORD> parents;  // processes in the job seen to start others
  bool running = false;
};

namespace {

// CreateProcessW takes at most 32,767 UTF-16 units, the final NUL included.
constexpr size_t kMaxCommandLine = 32767;

// How long an engine that failed waits for a stop on its way: yt-dlp ends
// on Ctrl+C with status 1, often before this program's handler has run.
constexpr DWORD kStopOnItsWayMs = 200;

// How long the engine's processes that started others get to end by
// themselves: yt-dlp.exe's first process (one-file PyInstaller) retries
// deleting its %TEMP%\_MEIxxxxxx folder 15 times, a second apart.
constexpr DWORD kCleanUpMs = 16000;

// Started by Task Scheduler or from a window, this program has no console,
// and a console program it starts would get a window of its own.
bool has_console() {
  DWORD process;
  return GetConsoleProcessList(&process, 1) != 0;
}

// An environment as CreateProcessW takes it: NUL-ended UTF-16 entries and
// one more NUL, sorted by name without regard to case, whatever the locale.
std::wstring environment_block(const std::vector<std::string>& entries) {
  std::vector<std::wstring> wide;
  for (const std::string& entry : entries)
    wide.push_back(widen(entry));
  // A name may start with "=" ("=C:=C:\\work").
  const auto name = [](const std::wstring& entry) {
    return std::wstring_view(entry).substr(0, entry.find(L'=', 1));
  };
  std::stable_sort(wide.begin(), wide.end(), [&](const std::wstring& a, const std::wstring& b) {
    const std::wstring_view x = name(a);
    const std::wstring_view y = name(b);
    return CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(),
                                static_cast<int>(y.size()), TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const std::wstring& entry : wide)
    block += entry + L'\0';
  return block + L'\0';
}

// A captured answer waits in the pipe until the child has ended.
constexpr DWORD kCapturePipeBytes = 64 * 1024;

// Ends the child and all in its job, and waits for its end, within a
// deadline.
void end_child(ChildProcess::Handle* handle, UINT status) {
  TerminateJobObject(handle->job.get(), status);
  if (WaitForSingleObject(handle->process.get(), kGiveUpMs) == WAIT_OBJECT_0)
    handle->running = false;
}

void release(ChildProcess::Handle* handle) {
  watch_engine(nullptr);
  if (handle->running)
    end_child(handle, 1);
  delete handle;
}

}  // namespace

bool within_system_limits(const std::vector<std::string>& argv) {
  return widen(windows_command_line(argv)).size() < kMaxCommandLine;
}

std::vector<std::string> own_environment() {
  std::vector<std::string> entries;
  wchar_t* const block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0';
       entry += wcslen(entry) + 1)
    entries.push_back(narrow(entry));
  if (block != nullptr)
    FreeEnvironmentStringsW(block);
  return entries;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildSetup& setup)
    : handle_(new Handle) {
  const auto fail = [&](DWORD error) {
    throw RunError(message(Message::kCannotStart, {argv[0]}), system_message(error, argv[0]));
  };
  try {
    std::wstring command_line = widen(windows_command_line(argv));
    std::wstring environment = environment_block(child_environment(own_environment()));
    // The job ends the engine and all it starts when its last handle
    // closes, however this program ends. Windows 8 and later put a process
    // in a job even when this program runs in one (a build tool's).
    handle_->job.reset(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!handle_->job || !SetInformationJobObject(handle_->job.get(),
                                                  JobObjectExtendedLimitInformation, &limits,
                                                  sizeof limits))
      fail(GetLastError());

    // A captured answer comes through a pipe; nothing else is given then.
    OwnedHandle null_device;
    OwnedHandle output_end;
    HANDLE given[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                      GetStdHandle(STD_ERROR_HANDLE)};
    if (setup.capture_output) {
      HANDLE read_end;
      HANDLE write_end;
      null_device.reset(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
      if (!null_device || !CreatePipe(&read_end, &write_end, nullptr, kCapturePipeBytes))
        fail(GetLastError());
      handle_->output.reset(read_end);
      output_end.reset(write_end);
      given[0] = given[2] = null_device.get();
      given[1] = output_end.get();
    }
    const ChildHandles handles(given[0], given[1], given[2]);
    if (handles.error() != 0)
      fail(handles.error());
    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.hStdInput = handles.standard()[0];
    startup.StartupInfo.hStdOutput = handles.standard()[1];
    startup.StartupInfo.hStdError = handles.standard()[2];
    // Standard handles are named only when there is one, and then inherited.
    startup.lpAttributeList = handles.list();
    const bool inherit = startup.lpAttributeList != nullptr;
    if (inherit)
      startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    // Without a console, the engine gets one with no window, instead of a
    // window that flashes up for each entry.
    const DWORD flags = (has_console() ? 0 : CREATE_NO_WINDOW) |
                        (inherit ? EXTENDED_STARTUPINFO_PRESENT : 0) |
                        CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(widen(argv[0]).c_str(), command_line.data(), nullptr, nullptr, inherit,
                        flags, environment.data(), nullptr, &startup.StartupInfo, &started))
      fail(GetLastError());
    handle_->process.reset(started.hProcess);
    const OwnedHandle thread(started.hThread);
    if (!AssignProcessToJobObject(handle_->job.get(), started.hProcess)) {
      const DWORD error = GetLastError();
      TerminateProcess(started.hProcess, 1);  // it never ran
      fail(error);
    }
    handle_->running = true;
    watch_engine(handle_->process.get());
    // A stop that came meanwhile ends it here, before it runs.
    if (!let_engine_run(thread.get()))
      fail(GetLastError());
  } catch (...) {
    release(handle_);
    throw;
  }
}

ChildProcess::~ChildProcess() { release(handle_); }

ChildExit ChildProcess::wait() { return wait(-1); }

ChildExit ChildProcess::wait(int deadline_ms) {
  const HANDLE process = handle_->process.get();
  const DWORD deadline = deadline_ms < 0 ? INFINITE : static_cast<DWORD>(deadline_ms);
  const bool stopped = wait_for_end_or_stop(process, deadline);
  // The engine's time to end after a stop, which a second stop cuts short.
  if (stopped) {
    note_parents(handle_->job.get(), &handle_->parents);
    wait_for_end_or_stop(process, kGraceMs, 2);
  }
  DWORD status = 1;
  if (handle_->running && WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
    const UINT ending = stopped ? STATUS_CONTROL_C_EXIT : 1;
    end_leaves_first(handle_->job.get(), &handle_->parents, kCleanUpMs, ending);
    end_child(handle_, ending);
  }
  if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
    handle_->running = false;
    GetExitCodeProcess(process, &status);
  }
  if (!stopped && status != 0 && has_console())
    wait_for_end_or_stop(nullptr, kStopOnItsWayMs);
  watch_engine(nullptr);
  if (stop_requested())
    return ChildExit::kStopped;
  return status == 0 ? ChildExit::kSuccess : ChildExit::kFailure;
}

std::string ChildProcess::captured_output() {
  std::string output;
  DWORD available = 0;
  while (handle_->output && output.size() < kCapturePipeBytes &&
         PeekNamedPipe(handle_->output.get(), nullptr, 0, nullptr, &available, nullptr) &&
         available > 0) {
    char chunk[4096];
    DWORD got = 0;
    if (!ReadFile(handle_->output.get(), chunk, sizeof chunk, &got, nullptr) || got == 0)
      break;
    output.append(chunk, got);
  }
  return output;
}
