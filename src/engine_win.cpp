#include "engine.h"

#include <windows.h>

#include "wide_text_win.h"

namespace {

const char kEngineName[] = "yt-dlp";

bool names_path(const std::wstring& entry) {
  return entry.size() >= 5 && _wcsnicmp(entry.c_str(), L"PATH=", 5) == 0;
}

}  // namespace

std::optional<std::string> find_engine() {
  if (std::optional<std::string> beside = find_beside_this_program(kEngineName))
    return beside;
  return find_on_path(kEngineName);
}

std::vector<std::string> engine_environment() {
  const char kNoCurrentFolder[] = "NoDefaultCurrentDirectoryInExePath";
  std::vector<std::string> entries;
  wchar_t* const block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0';
       entry += wcslen(entry) + 1) {
    const std::wstring text = entry;
    if (names_path(text)) {
      entries.push_back(narrow(text.substr(0, 5)) + qualified_search_path(narrow(text.substr(5))));
    } else if (_wcsnicmp(text.c_str(), L"NoDefaultCurrentDirectoryInExePath=", 35) != 0) {
      entries.push_back(narrow(text));
    }
  }
  if (block != nullptr)
    FreeEnvironmentStringsW(block);
  // CreateProcess, and the engine's own look-ups through it, then search
  // PATH without the working folder first.
  entries.push_back(std::string(kNoCurrentFolder) + "=1");
  return entries;
}

Engine::Engine(const std::string& path) : path_(path), environment_(engine_environment()) {}

Engine::~Engine() = default;

// yt-dlp.exe on Windows is a bundled interpreter that runs no other code:
// it always runs as a process.
ChildExit Engine::serve(const std::vector<std::string>& args, const std::string&) {
  form_ = EngineForm::kProcess;
  return run_as_process(args);
}
