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

// How long an engine that was ended is waited for. A process that the
// system was told to end is gone at once, unless it is stuck in a driver;
// this program then ends without it.
constexpr DWORD kEndedWaitMs = 5000;

// Up to Windows 7 a console handle is no real handle: its value ends in
// binary 11. It cannot be named in a handle list, and reaches the child
// through the console anyway.
bool is_console_pseudo_handle(HANDLE handle) {
  return (reinterpret_cast<uintptr_t>(handle) & 3) == 3 && GetFileType(handle) == FILE_TYPE_CHAR;
}

// Inheritable copies of this program's standard handles, made for one
// child's start and closed after it: this program's own stay as they are,
// so that nothing else it starts (the shell, showing the folder) gets them
// and holds a caller's pipe open.
class StandardHandlesForChild {
 public:
  StandardHandlesForChild() {
    const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 3; ++i) {
      const HANDLE handle = GetStdHandle(which[i]);
      handles_[i] = handle;
      if (handle == nullptr || handle == INVALID_HANDLE_VALUE || is_console_pseudo_handle(handle))
        continue;
      HANDLE copy = nullptr;
      if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS)) {
        error_ = GetLastError();
        return;
      }
      handles_[i] = copy;
      copies_[i].reset(copy);
    }
  }

  HANDLE input() const { return handles_[0]; }
  HANDLE output() const { return handles_[1]; }
  HANDLE error_output() const { return handles_[2]; }
  /// 0, or the error that kept a copy from being made.
  DWORD error() const { return error_; }

 private:
  HANDLE handles_[3] = {};
  OwnedHandle copies_[3];
  DWORD error_ = 0;
};

// True if this program is attached to a console. Started by Task
// Scheduler or from a window, it is not, and a console program it starts
// would get a console window of its own.
bool has_console() {
  DWORD process;
  return GetConsoleProcessList(&process, 1) != 0;
}

// The list of the only handles a child inherits: the standard handles it
// is given, each once. Other inheritable handles of this program, such as
// those it inherited itself, stay here.
class InheritedHandles {
 public:
  explicit InheritedHandles(const STARTUPINFOW& startup) {
    for (const HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
      if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
          !is_console_pseudo_handle(handle) &&
          std::find(handles_.begin(), handles_.end(), handle) == handles_.end())
        handles_.push_back(handle);
    }
    if (handles_.empty())
      return;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
      error_ = GetLastError();
      return;
    }
    list_ = list;
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr))
      error_ = GetLastError();
  }
  ~InheritedHandles() {
    if (list_ != nullptr)
      DeleteProcThreadAttributeList(list_);
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  /// The attribute list, or nullptr when there is nothing to inherit.
  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }
  /// 0, or the error that kept the list from being made.
  DWORD error() const { return error_; }

 private:
  std::vector<HANDLE> handles_;  // named by the list, so they outlive it
  std::vector<char> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  DWORD error_ = 0;
};

bool in_a_job() {
  BOOL in_job = FALSE;
  return IsProcessInJob(GetCurrentProcess(), nullptr, &in_job) && in_job;
}

// Says, once per run, that `program` runs without a job of its own.
void tell_without_job(const std::string& program) {
  static bool told = false;
  if (!told)
    print_error(message(Message::kWithoutJob, {program}));
  told = true;
}

}  // namespace

struct ChildProcess::Handle {
  OwnedHandle output;  // the read end of its standard output, if captured
  OwnedHandle job;
  OwnedHandle process;
  bool running = false;
  bool in_job = false;  // known to be in `job`
};

namespace {

// Ends the child and all in its job; a child not known to be in the job
// is ended by itself. Waits for its end, within a deadline.
void end_child(ChildProcess::Handle* handle, UINT status) {
  if (handle->in_job)
    TerminateJobObject(handle->job.get(), status);
  else
    TerminateProcess(handle->process.get(), status);
  if (WaitForSingleObject(handle->process.get(), kEndedWaitMs) == WAIT_OBJECT_0)
    handle->running = false;
}

// Ends the child if it still runs, once the console handler no longer
// sees it, and frees all.
void release(ChildProcess::Handle* handle) {
  watch_engine(nullptr, nullptr);
  if (handle->running)
    end_child(handle, 1);
  delete handle;
}

}  // namespace

bool within_system_limits(const std::vector<std::string>& argv) {
  return widen(windows_command_line(argv)).size() < kMaxCommandLine;
}

namespace {

// An environment as CreateProcessW takes it: UTF-16 "NAME=value" entries,
// each ended by a NUL, and one more NUL at the end.
std::wstring environment_block(const std::vector<std::string>& entries) {
  std::wstring block;
  for (const std::string& entry : entries)
    block += widen(entry) + L'\0';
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

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildSetup& setup)
    : handle_(new Handle) {
  const std::string what = message(Message::kCannotStart, {argv[0]});
  try {
    check_arguments(argv);
    std::wstring command_line = widen(windows_command_line(argv));
    std::wstring environment = environment_block(child_environment(own_environment()));
    // The job ends every process of the engine when its last handle closes,
    // so none outlives this program, however it ends.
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
    // The standard handles are named only when one is a real handle, and
    // then inherited, as the system requires. Console pseudo-handles
    // (Windows 7) and none at all reach the child without being named.
    startup.lpAttributeList = inherited.list();
    if (startup.lpAttributeList != nullptr)
      startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    const std::wstring application = widen(argv[0]);
    // Without a console of this program's own, the engine gets one with no
    // window, instead of a window that flashes up for each entry.
    const DWORD console_flags = has_console() ? 0 : CREATE_NO_WINDOW;
    OwnedHandle thread;
    // Starts it suspended, in place of one started before that never ran;
    // returns 0 or the error.
    const auto start = [&](DWORD flags) -> DWORD {
      if (handle_->running)
        end_child(handle_, 1);
      handle_->running = false;
      handle_->in_job = false;
      if (startup.lpAttributeList != nullptr)
        flags |= EXTENDED_STARTUPINFO_PRESENT;
      flags |= CREATE_UNICODE_ENVIRONMENT;
      PROCESS_INFORMATION process = {};
      if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr,
                          startup.lpAttributeList != nullptr,
                          flags | console_flags | CREATE_SUSPENDED,
                          environment.data(), nullptr,
                          &startup.StartupInfo, &process))
        return GetLastError();
      handle_->process.reset(process.hProcess);
      thread.reset(process.hThread);
      handle_->running = true;
      return 0;
    };
    const auto assign = [&]() -> DWORD {
      if (!AssignProcessToJobObject(handle_->job.get(), handle_->process.get()))
        return GetLastError();
      handle_->in_job = true;
      return 0;
    };
    DWORD error = start(0);
    if (error == 0)
      error = assign();
    if (error != 0 && handle_->running) {
      // Up to Windows 7 a process that is in a job cannot be put in
      // another one, and this program may run in one (a build tool's, the
      // compatibility assistant's). The engine then breaks away from that
      // job, if it allows, into its own; else it stays in that one.
      if (error == ERROR_ACCESS_DENIED && in_a_job()) {
        error = start(CREATE_BREAKAWAY_FROM_JOB);
        if (error == 0)
          error = assign();
        if (error == ERROR_ACCESS_DENIED) {
          error = start(0);
          if (error == 0) {
            handle_->job.reset();
            tell_without_job(argv[0]);
          }
        }
      }
    }
    // Any other failure ends the engine that never ran (release).
    if (error != 0)
      throw RunError(what, system_message(error, argv[0]));
    watch_engine(handle_->in_job ? handle_->job.get() : nullptr, handle_->process.get());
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
  if (stopped && WaitForSingleObject(process, kGraceMs) != WAIT_OBJECT_0)
    end_child(handle_, STATUS_CONTROL_C_EXIT);
  DWORD status = 1;
  if (handle_->running && WaitForSingleObject(process, 0) != WAIT_OBJECT_0)
    end_child(handle_, 1);  // its deadline passed
  if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
    handle_->running = false;
    GetExitCodeProcess(process, &status);
  }
  // A failing status may come from an event that this program's handler
  // has yet to record.
  if (!stopped && status != 0 && has_console())
    wait_for_stop(kStopOnItsWayMs);
  watch_engine(nullptr, nullptr);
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
