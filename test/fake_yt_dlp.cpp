// Stand-in for the yt-dlp engine in the tests.
//
// It appends what it was given to the file named by ORVANE_TEST_ENGINE_LOG,
// one record per start: "start <pid>", "program <hex>" (its own name as
// its command line gives it), "cwd <hex>", one "arg <hex>" per argument,
// "end"; values are hex so that any byte survives. Then it acts by
// the last argument, the URL (but "--version" alone prints "2099.01.01";
// with ORVANE_TEST_SLOW_VERSION set it first logs "sleeping <pid>" and
// sleeps up to a minute, ended on Windows by a console event with status 1):
//   holds "instant"  exits with status 0 at once (for benchmarks)
//   holds "fail"     exits with status 1
//   holds "crash"    aborts (dies by a signal on POSIX)
//   holds "sleep"    logs "sleeping <pid>", then sleeps up to a minute;
//                    and on POSIX, if it also holds
//                      "grandchild"  first starts a child that logs
//                                    "grandchild <pid>" and sleeps a minute
//                    On Windows a console event ends it with status 1, as
//                    it ends yt-dlp, or if the URL also holds
//                      "ctrlcexit"   with STATUS_CONTROL_C_EXIT, as it ends
//                                    a console program without a handler
//                      "stubborn"    not at all, but it logs "signalled <pid>"
//   holds "nap"      logs "sleeping <pid>", sleeps a second, logs "woke <pid>"
//                    and succeeds
//   holds "detach"   starts a child in a session of its own that ends after
//                    0.5 s, and succeeds at once (POSIX)
//   holds "print"    prints "engine says hello" on stdout, then succeeds
//   otherwise        writes "download-<pid>.media" (or "download-<pid>-<n>.media")
//                    in its working folder, exit 0
// On Windows, before all that, if ORVANE_TEST_PROBE_HANDLE is set to a
// handle's value, it logs "probe <hex>" with the full name of the file that
// handle names in it, empty if it names none; and if the URL holds
//   "title"          it logs "title <hex>" with the console's title
//   "console"        it logs "console <N> window" (or "no-window"): how
//                    many processes share its console, and whether that
//                    console has a window
//   "vanish"         it renames its own file to "<name>.gone", so that it
//                    cannot be started again
//   "environment"    it logs "environment <hex>" with the names of its
//                    environment, one a line, in the order of its block
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "file_system.h"
#include "hex.h"
#ifdef _WIN32
#include "wide_text_win.h"
#endif

namespace {

void log(const std::string& line) {
  const auto path = environment_variable("ORVANE_TEST_ENGINE_LOG");
  if (path)
    write_file(*path, line + "\n", true);
}

}  // namespace

#ifdef _WIN32
#include <windows.h>

#include <process.h>
#define getpid _getpid

// The status a console event ends it with, or 0 to go on (a console
// handler shares it).
DWORD g_status_on_console_event = 1;

// Ends as yt-dlp ends on Ctrl+C, or as a Windows console program ends by
// default (Wine's own default ends it with status 0).
BOOL WINAPI end_on_console_event(DWORD) {
  if (g_status_on_console_event != 0)
    TerminateProcess(GetCurrentProcess(), g_status_on_console_event);
  log("signalled " + std::to_string(GetCurrentProcessId()));
  return TRUE;
}
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
  const std::vector<std::string> args = command_line_arguments(argc, argv);
  const std::string pid = std::to_string(getpid());
  std::string record = "start " + pid + "\nprogram " + hex(args.empty() ? "" : args[0]) +
                       "\ncwd " + hex(current_directory()) + "\n";
  for (size_t i = 1; i < args.size(); ++i)
    record += "arg " + hex(args[i]) + "\n";
  log(record + "end");

  if (args.size() == 2 && args[1] == "--version") {
    if (environment_variable("ORVANE_TEST_SLOW_VERSION")) {
#ifdef _WIN32
      g_status_on_console_event = 1;
      SetConsoleCtrlHandler(end_on_console_event, TRUE);
#endif
      log("sleeping " + pid);
      std::this_thread::sleep_for(std::chrono::seconds(60));
      log("woke " + pid);
    }
    std::fputs("2099.01.01\n", stdout);
    return 0;
  }
  const std::string url = args.size() > 1 ? args.back() : "";
#ifdef _WIN32
  if (const auto probe = environment_variable("ORVANE_TEST_PROBE_HANDLE")) {
    const HANDLE handle = reinterpret_cast<HANDLE>(std::stoull(*probe));
    std::wstring name(MAX_PATH, L'\0');
    name.resize(GetFinalPathNameByHandleW(handle, name.data(), MAX_PATH, 0));
    log("probe " + hex(name.size() < MAX_PATH ? narrow(name) : ""));
  }
  if (url.find("title") != std::string::npos) {
    std::wstring title(32768, L'\0');
    GetConsoleTitleW(title.data(), static_cast<DWORD>(title.size()));
    title.resize(wcslen(title.c_str()));
    log("title " + hex(narrow(title)));
  }
  if (url.find("console") != std::string::npos) {
    DWORD process;
    log("console " + std::to_string(GetConsoleProcessList(&process, 1)) + " " +
        (GetConsoleWindow() != nullptr ? "window" : "no-window"));
  }
  if (url.find("environment") != std::string::npos) {
    std::string names;
    wchar_t* const block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
      const std::wstring text = entry;
      names += narrow(text.substr(0, text.find(L'=', 1))) + "\n";
    }
    FreeEnvironmentStringsW(block);
    log("environment " + hex(names));
  }
  if (url.find("vanish") != std::string::npos) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    MoveFileW(self, (std::wstring(self) + L".gone").c_str());
  }
#endif
  if (url.find("instant") != std::string::npos)
    return 0;
  if (url.find("fail") != std::string::npos)
    return 1;
  if (url.find("crash") != std::string::npos)
    std::abort();
  if (url.find("sleep") != std::string::npos) {
#ifdef _WIN32
    if (url.find("ctrlcexit") != std::string::npos)
      g_status_on_console_event = STATUS_CONTROL_C_EXIT;
    else if (url.find("stubborn") != std::string::npos)
      g_status_on_console_event = 0;
    SetConsoleCtrlHandler(end_on_console_event, TRUE);
#else
    if (url.find("grandchild") != std::string::npos && fork() == 0) {
      log("grandchild " + std::to_string(getpid()));
      std::this_thread::sleep_for(std::chrono::seconds(60));
      _exit(0);
    }
#endif
    log("sleeping " + pid);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    log("woke " + pid);
    return 0;
  }
  if (url.find("nap") != std::string::npos) {
    log("sleeping " + pid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    log("woke " + pid);
    return 0;
  }
#ifndef _WIN32
  if (url.find("detach") != std::string::npos) {
    if (fork() == 0) {
      setsid();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      _exit(0);
    }
    return 0;
  }
#endif
  if (url.find("print") != std::string::npos) {
    std::fputs("engine says hello\n", stdout);
    std::fflush(stdout);
    return 0;
  }
  // Process ids come back soon on Windows: never write over an earlier file.
  std::string name = "download-" + pid + ".media";
  for (int n = 1; std::ifstream(name).good(); ++n)
    name = "download-" + pid + "-" + std::to_string(n) + ".media";
  write_file(name, "media", false);
  return 0;
}
