#include "child_process.h"

#include <atomic>

#include "command_line.h"
#include "wide_text_win.h"

namespace {

// Console events that mean "stop" (Ctrl+C, Ctrl+Break, the console
// closing). Windows runs the handler on a thread of its own and sends the
// event to every process on the console, the engine included.
std::atomic<DWORD> g_events{0};          // how many came while the engine ran
std::atomic<DWORD> g_first_event{0};
std::atomic<HANDLE> g_job{nullptr};      // the running engine's job, if any
DWORD g_last_interruption = CTRL_C_EVENT;

BOOL WINAPI record_event(DWORD event) {
  const HANDLE job = g_job.load();
  if (job == nullptr) {
    // No engine runs. An event already recorded is the tail of one that
    // ended the engine, and the run is ending; any other takes the default
    // course, which ends the program.
    return g_events.load() != 0;
  }
  if (g_events++ == 0)
    g_first_event = event;
  else
    TerminateJobObject(job, STATUS_CONTROL_C_EXIT);  // the second one kills
  return TRUE;
}

// Installs record_event once; it stays for the rest of the program, so that
// an event that comes late is not fatal while the run reports it.
void watch_console_events() {
  static const bool installed = SetConsoleCtrlHandler(record_event, TRUE);
  (void)installed;
}

// CreateProcessW takes at most 32,767 UTF-16 units, the final NUL included.
constexpr size_t kMaxCommandLine = 32767;

std::string command_line_for(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& arg : argv) {
    if (!line.empty())
      line += ' ';
    line += quote_windows_argument(arg);
  }
  return line;
}

// Makes a standard handle inheritable, so that the child can be given it.
HANDLE inheritable_std_handle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

}  // namespace

struct ChildProcess::Handle {
  HANDLE job = nullptr;
  HANDLE process = nullptr;
  bool running = false;
};

namespace {

// Ends the child if it still runs, tells the console handler that no
// engine runs, and frees all.
void release(ChildProcess::Handle* handle) {
  if (handle->running) {
    TerminateJobObject(handle->job, 1);
    WaitForSingleObject(handle->process, INFINITE);
  }
  g_job = nullptr;
  if (handle->process != nullptr)
    CloseHandle(handle->process);
  if (handle->job != nullptr)
    CloseHandle(handle->job);
  delete handle;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) : handle_(new Handle) {
  const std::string what = "cannot start " + argv[0];
  try {
    for (const std::string& arg : argv) {
      if (arg.find('\0') != std::string::npos)
        throw ArgumentsRefused(what, "an argument holds a NUL character");
    }
    std::wstring command_line = widen(command_line_for(argv));
    if (command_line.size() >= kMaxCommandLine)
      throw ArgumentsRefused(what, "the command line would be longer than Windows allows");
    // The job ends every process of the engine when its last handle closes,
    // so none outlives this program, however it ends.
    handle_->job = CreateJobObjectW(nullptr, nullptr);
    if (handle_->job == nullptr)
      throw RunError(what, system_message(GetLastError()));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(handle_->job, JobObjectExtendedLimitInformation, &limits,
                            sizeof limits);

    g_events = 0;
    g_job = handle_->job;
    watch_console_events();

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable_std_handle(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritable_std_handle(STD_OUTPUT_HANDLE);
    startup.hStdError = inheritable_std_handle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    const std::wstring application = widen(argv[0]);
    if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &process))
      throw RunError(what, system_message(GetLastError()));
    handle_->process = process.hProcess;
    handle_->running = true;
    if (!AssignProcessToJobObject(handle_->job, process.hProcess)) {
      const DWORD error = GetLastError();
      TerminateProcess(process.hProcess, 1);
      CloseHandle(process.hThread);
      throw RunError(what, system_message(error));
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
  } catch (...) {
    release(handle_);
    throw;
  }
}

ChildProcess::~ChildProcess() { release(handle_); }

ChildExit ChildProcess::wait() {
  WaitForSingleObject(handle_->process, INFINITE);
  handle_->running = false;
  DWORD status = 1;
  GetExitCodeProcess(handle_->process, &status);
  g_job = nullptr;
  // The event reaches the engine and this program at once; an engine that
  // Ctrl+C ended may be gone before this program's handler ran.
  if (status == static_cast<DWORD>(STATUS_CONTROL_C_EXIT) && g_events.fetch_add(1) == 0)
    g_first_event = CTRL_C_EVENT;
  if (g_events != 0) {
    g_last_interruption = g_first_event;
    return ChildExit::kInterrupted;
  }
  return status == 0 ? ChildExit::kSuccess : ChildExit::kFailure;
}

std::string interruption_description() {
  switch (g_last_interruption) {
    case CTRL_C_EVENT:
      return "interrupted (Ctrl+C)";
    case CTRL_BREAK_EVENT:
      return "interrupted (Ctrl+Break)";
    default:
      return "interrupted: the console is closing";
  }
}

int interruption_exit_status() { return static_cast<int>(STATUS_CONTROL_C_EXIT); }
