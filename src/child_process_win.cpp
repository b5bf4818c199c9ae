#include "child_process.h"

#include "command_line.h"
#include "interruption.h"
#include "interruption_win.h"
#include "wide_text_win.h"

namespace {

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
  set_engine_job(nullptr);
  if (handle->process != nullptr)
    CloseHandle(handle->process);
  if (handle->job != nullptr)
    CloseHandle(handle->job);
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
    handle_->job = CreateJobObjectW(nullptr, nullptr);
    if (handle_->job == nullptr)
      throw RunError(what, system_message(GetLastError()));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(handle_->job, JobObjectExtendedLimitInformation, &limits,
                            sizeof limits);

    set_engine_job(handle_->job);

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
  set_engine_job(nullptr);
  if (status == static_cast<DWORD>(STATUS_CONTROL_C_EXIT))
    note_engine_ended_by_ctrl_c();
  if (stop_requested())
    return ChildExit::kInterrupted;
  return status == 0 ? ChildExit::kSuccess : ChildExit::kFailure;
}
