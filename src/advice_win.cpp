/*
 * Builds the advice texts for Windows, mostly as two blocks that do the same thing, one for cmd
 * and one for PowerShell, put together by in_both_shells. Each shell has its own quoting, so a
 * path is quoted separately for each block. An Unquotable from either quoting leaves these
 * functions uncaught, and the callers in make_download_folder and all_failed_step report why there
 * is no command. Advice about the list depends on the ANSI code page too: with 932, Notepad alone
 * can do some of the work.
 */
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
  // Characters are written as code points, so the command itself stays ASCII: a circled 1 gives
  // .Replace([char]::ConvertFromUtf32(0x2460), '%E2%91%A0'). ConvertFromUtf32 also covers
  // characters above U+FFFF, which one UTF-16 unit cannot hold.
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

// `in_cmd` under `prose`, then the same for PowerShell.
std::string in_both_shells(const std::string& prose, const std::vector<std::string>& in_cmd,
                           const std::vector<std::string>& in_powershell) {
  return next_step(prose, in_cmd) + "\n" +
         next_step(message(Message::kInPowerShell), in_powershell);
}

}  // namespace

std::string install_engine_step() { return message(Message::kInstallEngine); }

std::string new_list_step() {
  if (ansi_is_shift_jis())
    return message(Message::kMakeListInNotepad);
  return next_step(message(Message::kMakeList),
                   {message(Message::kWriteCodePage932, {"YOUR_LIST.txt", "", ""})});
}

// The last parameter has no name because no case here treats a list with a byte-order mark
// differently.
std::string list_mend_step(const InvalidShiftJis& found,
                           const std::vector<LackingCharacter>& lacking, bool) {
  switch (found.guess) {
    case TextGuess::kUtf8:
    case TextGuess::kUtf8WithBom:
    case TextGuess::kUtf16:
      if (ansi_is_shift_jis())
        return message(Message::kSaveInNotepad);
      return next_step(message(Message::kSaveAsShiftJis),
                       {message(Message::kWriteCodePage932, {"youtube_url.txt", "", ""})});
    case TextGuess::kUtf8NotInShiftJis:
    case TextGuess::kWindowsOnly: {
      // A list in code page 932 needs its encoding named for reading; for a UTF-8 list that
      // argument stays empty.
      const bool cp932 = found.guess == TextGuess::kWindowsOnly;
      return next_step(
          message(Message::kPercentEncode, {with_visible_controls(found.character)}),
          {message(Message::kWriteCodePage932,
                   {"youtube_url.txt", cp932 ? ", [Text.Encoding]::GetEncoding(932)" : "",
                    replacements(lacking)})});
    }
    case TextGuess::kUnknown:
      break;
  }
  return message(Message::kSaveFromEditor);
}

RunError missing_desktop_report(const std::string& what, const std::string& desktop,
                                const std::string& why) {
  const DWORD attributes = GetFileAttributesW(widen(desktop).c_str());
  // Only something that exists and is no folder is moved aside. A path whose attributes cannot be
  // read, as when nothing is there, goes on to the advice to make the folder.
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return RunError(what, message(Message::kFileInTheWay, {with_visible_controls(desktop)}),
                    put_aside_step(desktop, true));
  return RunError(what, why,
                  in_both_shells(message(Message::kMakeDesktopBesideOneDrive,
                                         {with_visible_controls(desktop)}),
                                 {message(Message::kMakeFolder, {quoted_for_cmd(desktop)})},
                                 {message(Message::kMakeFolder,
                                          {quoted_for_powershell(desktop)})}));
}

// Move-Item's -Path would read "[" and "]" as wildcards.
std::string put_aside_step(const std::string& path, bool then_make_folder) {
  // Chosen once, so that both shells' commands move the file to the same name.
  const std::string aside = free_name(path);
  std::vector<std::string> in_cmd = {
      message(Message::kRenameFile, {quoted_for_cmd(path), quoted_for_cmd(aside)})};
  std::vector<std::string> in_powershell = {
      message(Message::kRenameFileInPowerShell,
              {quoted_for_powershell(path), quoted_for_powershell(aside)})};
  // Added after the rename in both lists, since the folder takes the very name the file had.
  if (then_make_folder) {
    in_cmd.push_back(message(Message::kMakeFolder, {quoted_for_cmd(path)}));
    in_powershell.push_back(message(Message::kMakeFolder, {quoted_for_powershell(path)}));
  }
  return in_both_shells(message(Message::kPutAside, {with_visible_controls(path)}), in_cmd,
                        in_powershell);
}

// Both commands are given the path of the engine that was found, so the advice concerns that copy
// and no other.
std::string update_engine_step(const std::string& engine_path) {
  return in_both_shells(message(Message::kUpdateEngine),
                        {message(Message::kUpdateEngineInCmd, {quoted_for_cmd(engine_path)})},
                        {message(Message::kUpdateEngineInPowerShell,
                                 {quoted_for_powershell(engine_path)})});
}

std::string run_by_hand_step(const std::vector<std::string>& command) {
  std::string in_cmd;
  std::string in_powershell;
  // A word that only one shell can carry stops both lines: quoted_for_powershell refuses a double
  // quote together with a blank, though quoted_for_cmd accepts it.
  for (const std::string& word : command) {
    in_cmd += (in_cmd.empty() ? "" : " ") + quoted_for_cmd(word);
    in_powershell += " " + quoted_for_powershell(word);
  }
  // Every PowerShell word was added with a blank before it, and substr(1) drops the first: " 'a'
  // 'b'" becomes "'a' 'b'". The command must hold at least one word, as substr(1) of an empty
  // string throws.
  return in_both_shells(message(Message::kRunByHand), {in_cmd},
                        {message(Message::kRunEngineInPowerShell, {in_powershell.substr(1)})});
}

std::string shorter_home_step() {
  // Short, and free of blanks and characters special to either shell, so it goes into the commands
  // below without quoting.
  const std::string folder = "C:\\dl";
  // The Desktop folder is made along with the new home, because make_download_folder creates only
  // the last folder of its path and reports a missing parent. Setting the home follows, in each
  // shell's own form.
  return next_step(message(Message::kUseShorterHomeFolder),
                   {message(Message::kMakeFolder, {folder + "\\Desktop"})}) +
         "\n" +
         in_both_shells(message(Message::kThenInCmd), {message(Message::kSetHomeInCmd, {folder})},
                        {message(Message::kSetHomeInPowerShell, {folder})});
}
