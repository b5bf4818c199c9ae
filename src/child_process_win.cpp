#include "child_process.h"

#include <algorithm>

#include "command_line.h"
#include "console.h"
#include "handle_win.h"
#include "messages.h"
#include "stop.h"
#include "stop_win.h"
#include "wide_text_win.h"

namespace {

// CreateProcessW takes at most 32,767 UTF-16 units, the final NUL included.
constexpr size_t kMaxCommandLine = 32767;

// How long an engine that ended with a failing status waits for a stop on
// its way. A console event reaches the engine and this program at once, and
// yt-dlp ends on Ctrl+C with status 1 (a program without a handler of its
// own with STATUS_CONTROL_C_EXIT), often before this program's handler has
// run. An engine that ended with 0 finished its download: a stop that
// follows is acted on before the next entry.
constexpr DWORD kStopOnItsWayMs = 200;

// How long the processes of the engine that started others get to end by
// themselves once those others have been ended (end_after_clean_up).
// yt-dlp.exe is a one-file PyInstaller build: its first process unpacks
// Python into %TEMP%\_MEIxxxxxx, runs it as its child, ignores Ctrl+C,
// and deletes that folder (tens of MB) once the child has ended. Where a
// file in it is still locked it tries again, up to 15 times a second
// apart: this is that time and a second more. It is waited for only while
// the job still holds a process; a deletion that succeeds at once ends it.
constexpr DWORD kCleanUpMs = 16000;

// True if this program is attached to a console. Started by Task
// Scheduler or from a window, it is not, and a console program it starts
// would get a console window of its own.
bool has_console() {
  DWORD process;
  return GetConsoleProcessList(&process, 1) != 0;
}

}  // namespace

bool within_system_limits(const std::vector<std::string>& argv) {
  return widen(windows_command_line(argv)).size() < kMaxCommandLine;
}

namespace {

// An environment as CreateProcessW takes it: UTF-16 "NAME=value" entries,
// each ended by a NUL, and one more NUL at the end, sorted by name as its
// documentation asks: without regard to case, in Unicode order, whatever
// the locale.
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

}  // namespace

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

struct ChildProcess::Handle {
  OwnedHandle output;  // the read end of its standard output, if captured
  OwnedHandle job;     // holds the child, once it has been put there
  OwnedHandle process;
  std::vector<DWORD> parents;  // processes in the job seen to start others
  bool running = false;
};

namespace {

// Ends the child and all in its job, and waits for its end, within a
// deadline.
void end_child(ChildProcess::Handle* handle, UINT status) {
  TerminateJobObject(handle->job.get(), status);
  if (WaitForSingleObject(handle->process.get(), kGiveUpMs) == WAIT_OBJECT_0)
    handle->running = false;
}

// Ends the child once its time is up, leaves first: those that started
// others get up to kCleanUpMs to end by themselves, then the job is ended.
void end_after_clean_up(ChildProcess::Handle* handle, UINT status) {
  end_leaves(handle->job.get(), &handle->parents, status);
  constexpr DWORD kLookMs = 20;
  for (DWORD waited = 0; waited < kCleanUpMs && !processes_in(handle->job.get()).empty();
       waited += kLookMs)
    Sleep(kLookMs);
  end_child(handle, status);
}

// Ends the child if it still runs, once the console handler no longer
// sees it, and frees all.
void release(ChildProcess::Handle* handle) {
  watch_engine(nullptr);
  if (handle->running)
    end_child(handle, 1);
  delete handle;
}

// Starts `application` suspended in `job`, which ends it and all it starts
// when its last handle closes, so that none outlives this program, however
// it ends. Windows 8 and later put a process in a job even when this
// program runs in one (a build tool's). Returns 0 or the error.
DWORD start_in_job(ChildProcess::Handle* handle, const std::wstring& application,
                   std::wstring* command_line, std::wstring* environment,
                   STARTUPINFOEXW* startup, DWORD flags, OwnedHandle* thread) {
  if (startup->lpAttributeList != nullptr)
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(application.c_str(), command_line->data(), nullptr, nullptr,
                      startup->lpAttributeList != nullptr,
                      flags | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED, environment->data(),
                      nullptr, &startup->StartupInfo, &process))
    return GetLastError();
  handle->process.reset(process.hProcess);
  thread->reset(process.hThread);
  if (!AssignProcessToJobObject(handle->job.get(), process.hProcess)) {
    const DWORD error = GetLastError();
    TerminateProcess(process.hProcess, 1);  // it never ran
    return error;
  }
  handle->running = true;
  return 0;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildSetup& setup)
    : handle_(new Handle) {
  const std::string what = message(Message::kCannotStart, {argv[0]});
  try {
    std::wstring command_line = widen(windows_command_line(argv));
    std::wstring environment = environment_block(child_environment(own_environment()));
    handle_->job.reset(CreateJobObjectW(nullptr, nullptr));
    if (!handle_->job)
      throw RunError(what, system_message(GetLastError(), argv[0]));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(handle_->job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits))
      throw RunError(what, system_message(GetLastError(), argv[0]));

    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    const StandardHandlesForChild standard;
    if (standard.error() != 0)
      throw RunError(what, system_message(standard.error(), argv[0]));
    startup.StartupInfo.hStdInput = standard.input();
    startup.StartupInfo.hStdOutput = standard.output();
    startup.StartupInfo.hStdError = standard.error_output();
    OwnedHandle null_device;
    OwnedHandle output_end;
    if (setup.capture_output) {
      SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
      HANDLE read_end;
      HANDLE write_end;
      null_device.reset(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                    OPEN_EXISTING, 0, nullptr));
      if (!null_device || !CreatePipe(&read_end, &write_end, &inheritable, kCapturePipeBytes))
        throw RunError(what, system_message(GetLastError(), argv[0]));
      handle_->output.reset(read_end);
      output_end.reset(write_end);
      SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
      startup.StartupInfo.hStdInput = null_device.get();
      startup.StartupInfo.hStdOutput = output_end.get();
      startup.StartupInfo.hStdError = null_device.get();
    }
    const InheritedHandles inherited(startup.StartupInfo);
    if (inherited.error() != 0)
      throw RunError(what, system_message(inherited.error(), argv[0]));
    // The standard handles are named only when there is one, and then
    // inherited, as the system requires.
    startup.lpAttributeList = inherited.list();
    if (startup.lpAttributeList != nullptr)
      startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    // Without a console of this program's own, the engine gets one with no
    // window, instead of a window that flashes up for each entry.
    const DWORD console_flags = has_console() ? 0 : CREATE_NO_WINDOW;
    OwnedHandle thread;
    const DWORD error = start_in_job(handle_, widen(argv[0]), &command_line, &environment,
                                     &startup, console_flags, &thread);
    if (error != 0)
      throw RunError(what, system_message(error, argv[0]));
    watch_engine(handle_->process.get());
    // A stop that came meanwhile ends it here, before it runs.
    if (!let_engine_run(thread.get()))
      throw RunError(what, system_message(GetLastError(), argv[0]));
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
  if (handle_->running && WaitForSingleObject(process, 0) != WAIT_OBJECT_0)
    end_after_clean_up(handle_, stopped ? STATUS_CONTROL_C_EXIT : 1);
  if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
    handle_->running = false;
    GetExitCodeProcess(process, &status);
  }
  // A failing status may come from an event that this program's handler
  // has yet to record: the handler sets the event waited for here.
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
