/*
 * Starts a program with CreateProcessW inside a job object and collects its exit status and
 * output. The constructor builds the command line, the environment block and the inheritable
 * handles, creates the process suspended, and lets it run only once it is in the job. wait()
 * drains the pipe if there is one, waits for the process, lists what else the job holds, ends the
 * job and then reads the files. The process and job handles stay open until the destructor, which
 * ends the job in case wait() never ran.
 */
#include "run_program.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "command_line.h"
#include "file_system.h"
#include "wide_text_win.h"

namespace {

// The current environment with `changes` made, as a sorted UTF-16 block.
std::wstring environment_block(
    const std::map<std::string, std::optional<std::string>>& changes) {
  // Windows ignores case in variable names, so a change to PATH must replace an inherited Path
  // instead of adding a second entry.
  std::map<std::wstring, std::wstring, bool (*)(const std::wstring&, const std::wstring&)> vars(
      [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
  wchar_t* current = GetEnvironmentStringsW();
  // The block is a run of null-terminated entries closed by an empty one, hence the step of length
  // plus 1.
  for (const wchar_t* entry = current; *entry; entry += wcslen(entry) + 1) {
    const std::wstring text = entry;
    const size_t equals = text.find(L'=', 1);  // "=C:=C:\x" entries start with '='
    // For "=C:=C:\x" the separator is at index 3, which gives the name "=C:" and the value "C:\x".
    if (equals != std::wstring::npos)
      vars[text.substr(0, equals)] = text.substr(equals + 1);
  }
  FreeEnvironmentStringsW(current);
  for (const auto& [name, value] : changes) {
    if (value)
      vars[widen(name)] = widen(*value);
    else
      vars.erase(widen(name));
  }
  std::wstring block;
  for (const auto& [name, value] : vars)
    block += name + L"=" + value + L'\0';
  block += L'\0';
  return block;
}

HANDLE inheritable_file(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
  // Sharing lets this process open the file while the program still writes to it, as
  // output_so_far() needs.
  const HANDLE file = CreateFileW(widen(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                                  write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE)
    throw std::runtime_error("cannot open " + path);
  return file;
}

// The processes that run in `job` now.
std::vector<int> processes_in(HANDLE job) {
  constexpr size_t kMost = 256;
  // The struct ends in an array of one id, so the extra bytes add 256 slots behind it.
  std::vector<char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + kMost * sizeof(ULONG_PTR));
  auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
  std::vector<int> pids;
  if (QueryInformationJobObject(job, JobObjectBasicProcessIdList, list,
                                static_cast<DWORD>(buffer.size()), nullptr)) {
    for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i)
      pids.push_back(static_cast<int>(list->ProcessIdList[i]));
  }
  return pids;
}

// Ends every process in `job` and waits, within a deadline, until none runs.
void end_job(HANDLE job) {
  // Termination does not wait for the processes to be gone, hence the poll on the active count. A
  // failed query ends the poll too, and after 10 s the caller goes on regardless.
  TerminateJobObject(job, 1);
  wait_until([&] {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
    return !QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                      sizeof accounting, nullptr) ||
           accounting.ActiveProcesses == 0;
  }, 10);
}

std::string temp_file(const char* which) {
  wchar_t base[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, base);
  // With the number 0 the call picks an unused name and creates the file. It uses at most three
  // characters of the prefix.
  GetTempFileNameW(base, widen(which).c_str(), 0, name);
  return narrow(name);
}

}  // namespace

RunningProgram::RunningProgram(const ProgramRun& run)
    : out_path_(temp_file("out")), err_path_(temp_file("err")) {
  // Whatever the program starts stays in its job, such as the window the
  // shell opens on a folder (under Wine an explorer.exe that never ends):
  // the test ends them all.
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  // Closing the job's last handle ends what is in it, so leftovers go even if the test process
  // dies before the destructor runs.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job == nullptr || !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                                 sizeof limits))
    throw std::runtime_error("cannot make a job: " + system_message(GetLastError()));
  job_ = reinterpret_cast<intptr_t>(job);
  const std::string in_path = temp_file("in");
  write_file(in_path, run.input, false);
  const HANDLE in = inheritable_file(in_path, false);
  HANDLE out = INVALID_HANDLE_VALUE;
  if (run.output == ProgramRun::Output::kPipe) {
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
    HANDLE read_end;
    CreatePipe(&read_end, &out, &security, 0);
    // The security attributes made both ends inheritable. If the program held a read end too,
    // closing ours would not look to it like a reader that went away.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    out_pipe_ = reinterpret_cast<intptr_t>(read_end);
    piped_ = true;
  } else if (run.output == ProgramRun::Output::kTerminal) {
    // A copy, which is closed like the files once the program has it.
    DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_OUTPUT_HANDLE), GetCurrentProcess(), &out,
                    0, TRUE, DUPLICATE_SAME_ACCESS);
    output_read_back_ = false;
  } else {
    out = inheritable_file(out_path_, true);
  }
  const HANDLE err = inheritable_file(err_path_, true);

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::string line;
  // Windows passes one command line instead of an array, so each argument is quoted before they
  // are joined with spaces.
  for (const std::string& arg : run.argv)
    line += (line.empty() ? "" : " ") + quote_windows_argument(arg);
  // A named buffer, because CreateProcessW may write into the command line it is given.
  std::wstring command_line = widen(line);
  std::wstring environment = environment_block(run.environment);
  PROCESS_INFORMATION process = {};
  // Suspended, so that it cannot start anything before it is in the job; a child started earlier
  // would escape it.
  const BOOL started = CreateProcessW(widen(run.argv[0]).c_str(), command_line.data(), nullptr,
                                      nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED |
                                          (run.without_console ? DETACHED_PROCESS : 0) |
                                          (run.new_process_group ? CREATE_NEW_PROCESS_GROUP : 0),
                                      environment.data(), widen(run.working_folder).c_str(),
                                      &startup, &process);
  // Taken before the calls below, which may overwrite the last error.
  const DWORD error = GetLastError();
  CloseHandle(in);
  // With this copy of a pipe's write end open, wait() would never see the writers go.
  CloseHandle(out);
  CloseHandle(err);
  DeleteFileW(widen(in_path).c_str());
  if (!started) {
    CloseHandle(job);
    throw std::runtime_error("cannot start " + run.argv[0] + ": " + system_message(error));
  }
  process_ = reinterpret_cast<intptr_t>(process.hProcess);
  if (!AssignProcessToJobObject(job, process.hProcess)) {
    const std::string why = system_message(GetLastError());
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(job);
    throw std::runtime_error("cannot put " + run.argv[0] + " in a job: " + why);
  }
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
}

RunningProgram::~RunningProgram() {
  const HANDLE process = reinterpret_cast<HANDLE>(process_);
  const HANDLE job = reinterpret_cast<HANDLE>(job_);
  // Ended before the files are deleted, since a process still running could hold them open.
  end_job(job);
  CloseHandle(job);
  CloseHandle(process);
  close_output_pipe();
  DeleteFileW(widen(out_path_).c_str());
  DeleteFileW(widen(err_path_).c_str());
}

// The open process handle keeps the id from being reused, even after the program has ended.
int RunningProgram::pid() const {
  return static_cast<int>(GetProcessId(reinterpret_cast<HANDLE>(process_)));
}

void RunningProgram::close_output_pipe() {
  if (out_pipe_ >= 0)
    CloseHandle(reinterpret_cast<HANDLE>(out_pipe_));
  out_pipe_ = -1;
}

std::string RunningProgram::output_so_far() const { return read_file(out_path_); }

ProgramResult RunningProgram::wait(double deadline_seconds, double) {
  const HANDLE process = reinterpret_cast<HANDLE>(process_);
  const DWORD deadline_ms = static_cast<DWORD>(deadline_seconds * 1000);
  const ULONGLONG deadline = GetTickCount64() + deadline_ms;
  const HANDLE job = reinterpret_cast<HANDLE>(job_);
  // Ends the job but closes no process or job handle; those stay with the destructor.
  const auto fail = [&](const std::string& what) {
    end_job(job);
    throw std::runtime_error(what + " within " + std::to_string(deadline_seconds) + " s");
  };
  std::string piped;
  while (out_pipe_ >= 0) {
    // An anonymous pipe cannot be waited on: look before each read.
    const HANDLE pipe = reinterpret_cast<HANDLE>(out_pipe_);
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
      close_output_pipe();  // the writers are gone
      break;
    }
    // ReadFile would block on an empty pipe, beyond the reach of the deadline, so the loop sleeps
    // and looks again.
    if (available == 0) {
      if (GetTickCount64() >= deadline)
        fail("its standard output did not reach its end");
      Sleep(5);
      continue;
    }
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) || got == 0) {
      close_output_pipe();
      break;
    }
    piped.append(buffer, got);
  }
  const ULONGLONG now = GetTickCount64();
  // The guard keeps the unsigned subtraction from wrapping: 3 ms past the deadline would otherwise
  // become a wait of 4294967293 ms.
  if (WaitForSingleObject(process, now >= deadline ? 0 : static_cast<DWORD>(deadline - now)) !=
      WAIT_OBJECT_0)
    fail("the program did not end");
  DWORD status = 0;
  GetExitCodeProcess(process, &status);
  ProgramResult result;
  // Status codes with the top bit set come out negative: 0xC0000005 becomes -1073741819.
  result.exit_status = static_cast<int>(status);
  const int pid = static_cast<int>(GetProcessId(process));
  // Must come before end_job(), which empties the list. The program's own id is skipped in case
  // the job still lists it.
  for (const int left : processes_in(job)) {
    if (left != pid)
      result.left_running.push_back(left);
  }
  // Ended before the files are read, so that leftovers no longer add to them.
  end_job(job);
  result.out = piped_ ? piped : output_read_back_ ? read_file(out_path_) : "";
  result.err = read_file(err_path_);
  return result;
}

// Leftovers are found through the job instead.
std::vector<int> adopted_processes() { return {}; }
