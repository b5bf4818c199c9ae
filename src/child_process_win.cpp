#include "child_process.h"

#include "command_line.h"
#include "handle_win.h"
#include "interruption.h"
#include "interruption_win.h"
#include "wide_text_win.h"

namespace {

// CreateProcessW takes at most 32,767 UTF-16 units, the final NUL included.
constexpr size_t kMaxCommandLine = 32767;

// How long an engine that failed waits for a stop on its way. A console
// event reaches the engine and this program at once, and yt-dlp ends with
// status 1 on Ctrl+C, often before this program's handler has run.
constexpr DWORD kStopOnItsWayMs = 200;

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
  OwnedHandle job;
  OwnedHandle process;
  bool running = false;
};

namespace {

// Ends the child if it still runs, once the console handler no longer
// sees it, and frees all.
void release(ChildProcess::Handle* handle) {
  watch_engine(nullptr, nullptr);
  if (handle->running) {
    if (handle->job)
      TerminateJobObject(handle->job.get(), 1);
    else
      TerminateProcess(handle->process.get(), 1);
    WaitForSingleObject(handle->process.get(), INFINITE);
  }
  delete handle;
}

}  // namespace

bool within_system_limits(const std::vector<std::string>& argv) {
  return widen(command_line_for(argv)).size() < kMaxCommandLine;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, int) : handle_(new Handle) {
  const std::string what = "cannot start " + argv[0];
  try {
    check_arguments(argv);
    std::wstring command_line = widen(command_line_for(argv));
    // The job ends every process of the engine when its last handle closes,
    // so none outlives this program, however it ends.
    handle_->job.reset(CreateJobObjectW(nullptr, nullptr));
    if (!handle_->job)
      throw RunError(what, system_message(GetLastError()));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(handle_->job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits))
      throw RunError(what, system_message(GetLastError()));

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable_std_handle(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritable_std_handle(STD_OUTPUT_HANDLE);
    startup.hStdError = inheritable_std_handle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    const std::wstring application = widen(argv[0]);
    if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED, nullptr, nullptr, &startup, &process))
      throw RunError(what, system_message(GetLastError()));
    handle_->process.reset(process.hProcess);
    const OwnedHandle thread(process.hThread);
    handle_->running = true;
    watch_engine(handle_->job.get(), handle_->process.get());
    if (!AssignProcessToJobObject(handle_->job.get(), handle_->process.get()))
      throw RunError(what, system_message(GetLastError()));
    // A stop that came meanwhile ends it here, before it runs.
    if (!let_engine_run(thread.get()))
      throw RunError(what, system_message(GetLastError()));
  } catch (...) {
    release(handle_);
    throw;
  }
}

ChildProcess::~ChildProcess() { release(handle_); }

ChildExit ChildProcess::wait() {
  WaitForSingleObject(handle_->process.get(), INFINITE);
  handle_->running = false;
  DWORD status = 1;
  GetExitCodeProcess(handle_->process.get(), &status);
  if (status != 0)
    wait_for_stop(kStopOnItsWayMs);
  watch_engine(nullptr, nullptr);
  if (stop_requested())
    return ChildExit::kInterrupted;
  return status == 0 ? ChildExit::kSuccess : ChildExit::kFailure;
}
