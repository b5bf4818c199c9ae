#include "advice.h"

#include <windows.h>

#include <cstdio>

#include "console.h"
#include "file_system.h"
#include "messages.h"
#include "utf8.h"
#include "wide_text_win.h"

namespace {

// Notepad's "ANSI" is Shift_JIS only where the ANSI code page is 932.
bool ansi_is_shift_jis() { return GetACP() == 932; }

// The PowerShell that writes each of `lacking` as its %XX in the text.
std::string replacements(const std::vector<LackingCharacter>& lacking) {
  std::string out;
  char code[16];
  for (const LackingCharacter& character : lacking) {
    size_t pos = 0;
    std::snprintf(code, sizeof code, "0x%X",
                  static_cast<unsigned>(next_code_point(character.utf8, &pos)));
    out += std::string(".Replace([char]::ConvertFromUtf32(") + code + "), '" +
           hex_bytes(character.utf8, "%") + "')";
  }
  return out;
}

std::string write_code_page_932_step(const std::string& source, const std::string& reading,
                                     const std::string& replaced) {
  return next_step(message(Message::kSaveAsShiftJis),
                   {message(Message::kWriteCodePage932, {source, reading, replaced})});
}

// `commands_in_cmd` under `prose`, then the same for PowerShell.
std::string in_both_shells(const std::string& prose, const std::string& in_cmd,
                           const std::string& in_powershell) {
  return next_step(prose, {in_cmd}) + "\n" +
         next_step(message(Message::kInPowerShell), {in_powershell});
}

}  // namespace

std::string install_engine_step() { return message(Message::kInstallEngine); }

std::string new_list_step() {
  if (ansi_is_shift_jis())
    return message(Message::kMakeListInNotepad);
  return next_step(message(Message::kMakeList),
                   {message(Message::kWriteCodePage932, {"YOUR_LIST.txt", "", ""})});
}

std::string list_mend_step(const InvalidShiftJis& found,
                           const std::vector<LackingCharacter>& lacking, bool) {
  switch (found.guess) {
    case TextGuess::kUtf8:
    case TextGuess::kUtf8WithBom:
    case TextGuess::kUtf16:
      if (ansi_is_shift_jis())
        return message(Message::kSaveInNotepad);
      return write_code_page_932_step("youtube_url.txt", "", "");
    case TextGuess::kUtf8NotInShiftJis:
      return next_step(
          message(Message::kPercentEncode, {with_visible_controls(found.character)}),
          {message(Message::kWriteCodePage932, {"youtube_url.txt", "", replacements(lacking)})});
    case TextGuess::kWindowsOnly:
      return next_step(message(Message::kPercentEncode, {found.character}),
                       {message(Message::kWriteCodePage932,
                                {"youtube_url.txt", ", [Text.Encoding]::GetEncoding(932)",
                                 replacements(lacking)})});
    case TextGuess::kUnknown:
      break;
  }
  return message(Message::kSaveFromEditor);
}

RunError missing_desktop_report(const std::string& what, const std::string& desktop,
                                const std::string& why) {
  const std::string shown = with_visible_controls(desktop);
  const DWORD attributes = GetFileAttributesW(widen(desktop).c_str());
  std::vector<std::string> commands;
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    commands = move_aside_commands(desktop);
  commands.push_back(message(Message::kMakeFolder, {quoted_for_shell(desktop)}));
  if (commands.size() > 1)
    return RunError(what, message(Message::kFileInTheWay, {shown}),
                    next_step(message(Message::kPutAside, {shown}), commands));
  return RunError(what, why,
                  next_step(message(Message::kMakeDesktopBesideOneDrive, {shown}), commands));
}

std::string update_engine_step(const std::string& engine_path) {
  return in_both_shells(message(Message::kUpdateEngine),
                        message(Message::kUpdateEngineInCmd, {quoted_for_shell(engine_path)}),
                        message(Message::kUpdateEngineInPowerShell,
                                {quoted_for_powershell(engine_path)}));
}

std::string run_by_hand_step(const std::vector<std::string>& command) {
  std::string in_cmd;
  std::string in_powershell;
  for (const std::string& word : command) {
    in_cmd += (in_cmd.empty() ? "" : " ") + quoted_for_cmd(word);
    in_powershell += " " + quoted_for_powershell(word);
  }
  return in_both_shells(message(Message::kRunByHand), in_cmd,
                        message(Message::kRunEngineInPowerShell, {in_powershell.substr(1)}));
}

std::string quoted_for_shell(const std::string& text) { return quoted_for_cmd(text); }

// The shell itself shows the folder: there is nothing to miss.
std::optional<Report> opener_warning(const FolderOpener&) { return std::nullopt; }

std::string shorter_home_step() {
  const std::string folder = "C:\\dl";
  return next_step(message(Message::kUseShorterHomeFolder),
                   {message(Message::kMakeFolder, {folder + "\\Desktop"})}) +
         "\n" +
         in_both_shells(message(Message::kThenInCmd),
                        message(Message::kSetHomeInCmd, {folder}),
                        message(Message::kSetHomeInPowerShell, {folder}));
}
