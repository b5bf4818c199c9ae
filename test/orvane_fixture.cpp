#include "orvane_fixture.h"

#include <sstream>

#include "file_system.h"

// "--" ends the options, so a URL that starts with a dash is still a URL; EngineCall::url() counts
// on it being last.
std::vector<std::string> engine_args(const std::string& selector, const std::string& url) {
  return {"--ignore-config", "-f", selector, "--", url};
}

OrvaneTest::OrvaneTest() { create_directory(desktop()); }

std::string OrvaneTest::download_folder() const {
  return desktop() + kPathSeparator + "orvane";
}

void OrvaneTest::write_list(const std::string& bytes) {
  write_file(work_ / "youtube_url.txt", bytes, false);
}

void OrvaneTest::write_entries(const std::vector<std::string>& entries) {
  std::string list;
  for (const std::string& entry : entries)
    list += entry + "\r\n";
  write_list(list);
}

ProgramRun OrvaneTest::program(const std::vector<std::string>& args) const {
  ProgramRun run;
  // Made full because the run has another working folder.
  run.argv = {full_path(ORVANE_EXE)};
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.working_folder = work_.path();
  run.environment = {
      {"HOME", home_.path()},
      {"USERPROFILE", home_.path()},
      {"PATH", full_path(STAND_IN_DIR)},
      {"TERM", std::nullopt},
      // Reports in English, whatever the locale the tests run in.
      {"LC_ALL", std::nullopt},
      {"LC_MESSAGES", std::nullopt},
      {"LANG", std::nullopt},
      {"ORVANE_TEST_ENGINE_LOG", engine_log()},
      {"ORVANE_TEST_OPENER_LOG", opener_log()},
  };
  return run;
}

std::vector<EngineCall> OrvaneTest::engine_calls() const {
  std::vector<EngineCall> calls;
  std::istringstream log(read_or_empty(engine_log()));
  std::string line;
  while (std::getline(log, line)) {
    // A start line opens a record and the lines after it fill the last one; those before the first
    // start are passed over.
    if (line.rfind("start ", 0) == 0)
      calls.emplace_back();
    else if (line.rfind("program ", 0) == 0 && !calls.empty())
      calls.back().program = unhex(line.substr(8));
    else if (line.rfind("cwd ", 0) == 0 && !calls.empty())
      calls.back().cwd = unhex(line.substr(4));
    else if (line.rfind("arg ", 0) == 0 && !calls.empty())
      calls.back().args.push_back(unhex(line.substr(4)));
  }
  return calls;
}

std::vector<std::string> OrvaneTest::engine_log_lines(const std::string& word) const {
  std::vector<std::string> found;
  std::istringstream log(read_or_empty(engine_log()));
  std::string line;
  while (std::getline(log, line)) {
    // With the space, "sleep" does not match "sleeping 42", while "sleeping" gives "42".
    if (line.rfind(word + " ", 0) == 0)
      found.push_back(line.substr(word.size() + 1));
  }
  return found;
}

int OrvaneTest::wait_for_engine_log(const std::string& word) const {
  int pid = 0;
  wait_until([&] {
    const std::vector<std::string> lines = engine_log_lines(word);
    // The newest line counts; 0 stands for none yet, so the wait goes on.
    if (!lines.empty())
      pid = std::stoi(lines.back());
    return pid != 0;
  });
  return pid;
}

std::vector<std::string> OrvaneTest::opened_folders() const {
  std::vector<std::string> folders;
  std::istringstream log(read_or_empty(opener_log()));
  std::string line;
  while (std::getline(log, line)) {
    // The "opener" lines start with "open" too and are left out. "open 2f61" gives "/a", a bare
    // "open" an empty name.
    if (line.rfind("open", 0) == 0 && line.rfind("opener", 0) != 0)
      folders.push_back(unhex(line.size() > 5 ? line.substr(5) : ""));
  }
  return folders;
}
