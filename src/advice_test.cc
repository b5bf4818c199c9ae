#include "advice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>

#include "file_system.h"
#include "hex.h"
#include "report_commands.h"
#include "run_program.h"
#include "temp_folder.h"
#ifdef _WIN32
#include <windows.h>

#include "wide_text_win.h"
#endif

namespace {

// Text built of what shells act on, and of what they pass as it is.
std::string generated_text(std::mt19937* random) {
  static const char* const kPieces[] = {
      "'", "\"", "$", "`", "%", "^", "!", "&", "|", ";", "[", "]", " ", "\\", "*", "?", "~",
      "#", "(", ")", "{", "}", "<", ">", "=", ",", "-", "--", "a", "Z", "0", "OS", "%OS%",
      "$(id)", "${HOME}", "$x", "!x!", "\\\"", "é", "猫", "ｱ", "\xE2\x80\x98", "\xE2\x80\x99",
      "\t", "\\\\", "^&", "%%", ".",
  };
  std::uniform_int_distribution<size_t> length(1, 8);
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  std::string text;
  for (size_t n = length(*random); n > 0; --n)
    text += kPieces[piece(*random)];
  return text;
}

#ifdef _WIN32
// `text` in the console's code page, which cmd reads a pipe in; none where
// it has no code for a character of it. A console takes what is pasted as
// Unicode: the code page is the pipe's.
std::optional<std::string> in_console_code_page(const std::string& text) {
  const std::wstring wide = widen(text);
  std::string bytes(wide.size() * 2 + 1, '\0');
  BOOL lacking = FALSE;
  const int size = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                       static_cast<int>(wide.size()), bytes.data(),
                                       static_cast<int>(bytes.size()), nullptr, &lacking);
  if (lacking || (size == 0 && !wide.empty()))
    return std::nullopt;
  bytes.resize(static_cast<size_t>(size));
  return bytes;
}
#endif

}  // namespace

// Thousands of generated words, quoted for this platform's shell in lines
// that run the stand-in engine, which logs its arguments: run in that
// shell, every word reaches it as it was meant. The lines go to one shell
// run, so that the test is quick.
TEST(QuotedForShell, EveryGeneratedWordReachesTheEngineWhole) {
  std::mt19937 random(20261218);
#ifdef _WIN32
  // A program path cannot hold "%" in cmd, as Wine's cmd reads it.
  const std::string inner = "it's p q $(x) [1] ^&!";
  const std::string name = "yt-dlp.exe";
  const auto quoted = quoted_for_cmd;
#else
  const std::string inner = "it's p%OS%q $(x) [1] ^&!";
  const std::string name = "yt-dlp";
  const auto quoted = quoted_for_bash;
#endif
  // The engine in a folder whose name each shell would act on.
  TempFolder folder;
  create_directory(folder / inner);
  const std::string engine = folder / inner + kPathSeparator + name;
  std::filesystem::copy_file(std::string(STAND_IN_DIR) + kPathSeparator + name, engine);
  std::string script;
  std::vector<std::string> meant;
  for (int line = 0; line < 100; ++line) {
    std::vector<std::string> command = {engine};
    while (command.size() < 31) {
      const std::string word = generated_text(&random);
#ifdef _WIN32
      if (!in_console_code_page(word))
        continue;
#endif
      command.push_back(word);
    }
    command.push_back("https://v.example/fail");
    meant.insert(meant.end(), command.begin() + 1, command.end());
    for (const std::string& word : command)
      script += quoted(word) + " ";
    script += "\n";
  }
  ProgramRun run;
  run.working_folder = folder.path();
  run.environment["ORVANE_TEST_ENGINE_LOG"] = folder / "log";
#ifdef _WIN32
  wchar_t system[MAX_PATH];
  ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
  run.argv = {narrow(std::wstring(system) + L"\\cmd.exe"), "/d", "/q"};
  run.input = *in_console_code_page(script + "exit\r\n");
#else
  // As pasted into a terminal: history expansion on.
  write_file(folder / "pasted", "set -o history -H\n" + script, false);
  run.argv = {"/bin/bash", folder / "pasted"};
#endif
  run_program(run);
  std::vector<std::string> received;
  const std::string log = read_or_empty(folder / "log");
  for (size_t at = log.find("\narg "); at != std::string::npos; at = log.find("\narg ", at + 1))
    received.push_back(unhex(log.substr(at + 5, log.find('\n', at + 5) - at - 5)));
  // The first word that went astray, as the ones after it follow it.
  for (size_t i = 0; i < meant.size() && i < received.size(); ++i) {
    if (received[i] != meant[i]) {
      EXPECT_EQ(received[i], meant[i]) << "word " << i << " of the line "
                                       << quoted(meant[i - i % 31]) << "...";
      break;
    }
  }
  EXPECT_EQ(received.size(), meant.size());
}

// A control character cannot be pasted as it is: no command, and why.
TEST(RunByHand, AWordWithAControlCharacterGetsNoCommand) {
  for (const char* word : {"a\nb", "\x1b[2J", "tab\tand\rcr", "c1\xC2\x85"}) {
    const std::string step = all_failed_step({"yt-dlp", word}, false);
    EXPECT_TRUE(report_commands(step, 2).empty()) << step;
    EXPECT_NE(step.find("no command"), std::string::npos) << step;
  }
}
