/*
 * Builds the advice texts for POSIX systems: one or more lines of prose, then commands to paste
 * into bash. The functions look at the disk when the report is made, to choose the command that
 * fits what stands there, and change nothing themselves. Paths reach a command through
 * quoted_for_bash and the prose through with_visible_controls. An Unquotable thrown by the quoting
 * is not caught here: the callers in make_download_folder and all_failed_step turn it into a
 * reason for having no command.
 */
#include "advice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "console.h"
#include "file_system.h"
#include "get_file_content.h"
#include "messages.h"

namespace {

// Root has no sudo on a fresh Debian, and needs none.
std::string sudo() { return geteuid() == 0 ? "" : "sudo "; }

// stat follows links, so a link to a folder counts as a folder, and a broken link or a loop does
// not.
bool is_folder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The desktop folder the user's own desktop names, if it is not `desktop`
// and is there: the one ~/.config/user-dirs.dirs names, else ~/デスクトップ
// where that file is missing.
std::optional<std::string> desktop_to_link(const std::string& desktop) {
  // The home is taken from the desktop's own path, so the folder looked for lies beside the
  // desktop the report is about.
  const std::string home = parent_folder(desktop);
  const std::optional<std::string> config = environment_variable("XDG_CONFIG_HOME");
  // An empty XDG_CONFIG_HOME counts as unset.
  const std::string dirs = (config && !config->empty() ? *config : home + "/.config") +
                           "/user-dirs.dirs";
  std::string named;
  try {
    const std::string text = get_TxtFile_Content(dirs, "UTF-8");
    const std::string key = "XDG_DESKTOP_DIR=\"";
    const size_t at = text.find(key);
    // The key counts only at the start of a line, so that a commented-out entry is not taken for
    // the setting.
    if (at != std::string::npos && (at == 0 || text[at - 1] == '\n')) {
      const size_t start = at + key.size();
      named = text.substr(start, text.find('"', start) - start);
      // Five characters are dropped, not six, to keep the slash: "$HOME/Schreibtisch" under
      // /home/u becomes /home/u/Schreibtisch.
      if (named.compare(0, 6, "$HOME/") == 0)
        named = home + named.substr(5);
    }
  } catch (const NotFound&) {
    // Only a missing file leads to this guess. A file that is there but cannot be read leaves the
    // name empty, and then no link is offered.
    named = home + "/デスクトップ";
  } catch (const RunError&) {
  }
  // "$HOME/" is how user-dirs.dirs says there is no desktop folder.
  if (!named.empty() && named != desktop && named != home + "/" && is_folder(named))
    return named;
  return std::nullopt;
}

// The command that puts the desktop folder at `desktop`: a link to the one
// the user has, or a new folder.
std::string make_desktop_command(const std::string& desktop) {
  // Linking comes first, so that downloads land in the desktop folder the user already sees; a new
  // folder is made only where there is none to link to.
  if (const std::optional<std::string> target = desktop_to_link(desktop))
    return message(Message::kLinkFolder, {quoted_for_bash(*target), quoted_for_bash(desktop)});
  return message(Message::kMakeFolder, {quoted_for_bash(desktop)});
}

// Installing and updating share these three commands and differ only in the prose above them. They
// are pasted in order: pipx itself has to be there before it can install anything.
std::string pipx_install_step(const Message& prose) {
  return next_step(message(prose),
                   {message(Message::kAptInstall, {sudo(), "--no-install-recommends pipx"}),
                    message(Message::kPipxInstall), message(Message::kPipxOnPath)});
}

}  // namespace

std::string install_engine_step() { return pipx_install_step(Message::kInstallEngine); }

std::string new_list_step() {
  return next_step(message(Message::kMakeList),
                   {message(Message::kConvertList, {"UTF-8", "YOUR_LIST.txt"})});
}

std::string list_mend_step(const InvalidShiftJis& found,
                           const std::vector<LackingCharacter>& lacking, bool bom) {
  switch (found.guess) {
    case TextGuess::kUtf8:
    case TextGuess::kUtf16:
      return next_step(message(Message::kSaveAsShiftJis),
                       {message(Message::kConvertList,
                                {found.guess == TextGuess::kUtf8 ? "UTF-8" : "UTF-16",
                                 "youtube_url.txt"})});
    case TextGuess::kUtf8WithBom:
      return next_step(message(Message::kSaveWithoutMark),
                       {message(Message::kEditAndConvertList, {"1s/^\\xEF\\xBB\\xBF//"})});
    case TextGuess::kUtf8NotInShiftJis: {
      // Byte for byte: no UTF-8 character's bytes start inside another's.
      std::string script = bom ? "1s/^\\xEF\\xBB\\xBF//" : "";
      // One substitution for each character, joined by "; ". For a list with a mark and a euro
      // sign the script is 1s/^\xEF\xBB\xBF//; s/\xE2\x82\xAC/%E2%82%AC/g.
      for (const LackingCharacter& character : lacking) {
        script += (script.empty() ? "" : "; ") + std::string("s/") +
                  hex_bytes(character.bytes, "\\x") + "/" + hex_bytes(character.utf8, "%") + "/g";
      }
      return next_step(
          message(Message::kPercentEncode, {with_visible_controls(found.character)}),
          {message(Message::kEditAndConvertList, {script})});
    }
    case TextGuess::kWindowsOnly: {
      std::string pairs;
      // Here the list's bytes are not UTF-8, so each pair holds two different codes of one
      // character: a circled 1 gives "\x87\x40", "%E2%91%A0".
      for (const LackingCharacter& character : lacking) {
        pairs += (pairs.empty() ? "" : ", ") + std::string("\"") +
                 hex_bytes(character.bytes, "\\x") + "\", \"" + hex_bytes(character.utf8, "%") +
                 "\"";
      }
      return next_step(message(Message::kPercentEncode, {with_visible_controls(found.character)}),
                       {message(Message::kReplaceInList, {pairs})});
    }
    case TextGuess::kUnknown:
      break;
  }
  return message(Message::kSaveFromEditor);
}

// A link that cannot be followed (missing, or a loop) is removed, a file
// moved aside, and the folder made in its place.
RunError missing_desktop_report(const std::string& what, const std::string& desktop,
                                const std::string& why) {
  const std::string shown = with_visible_controls(desktop);
  // Looked up before the cases below, as the prose names the folder to link to; the broken link's
  // case replaces that prose.
  const std::optional<std::string> target = desktop_to_link(desktop);
  std::string prose = target ? message(Message::kLinkDesktop,
                                       {with_visible_controls(*target), shown})
                             : message(Message::kMakeDesktop);
  std::string fault = why;
  std::vector<std::string> commands;
  struct stat info;
  // lstat sees the link itself and stat what it leads to: the first succeeding and the second
  // failing means a link that cannot be followed. Where nothing is there at all, lstat fails too,
  // and only the making of the folder is advised.
  if (lstat(desktop.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
      stat(desktop.c_str(), &info) != 0) {
    // Kept at once, because readlink below may overwrite errno with its own error.
    const int error = errno;
    std::string link(4096, '\0');
    // readlink writes no ending NUL and returns the length, or -1 on failure, which leaves the
    // shown target empty.
    const ssize_t length = readlink(desktop.c_str(), link.data(), link.size());
    link.resize(length > 0 ? static_cast<size_t>(length) : 0);
    fault = message(Message::kBadLink, {shown, with_visible_controls(link),
                                        system_error_text(error)});
    prose = message(Message::kPutAside, {shown});
    commands = {message(Message::kRemoveLink, {quoted_for_bash(desktop)})};
  } else if (path_exists(desktop) && !is_folder(desktop)) {
    // put_aside_step adds the command that makes the desktop itself, so this case returns before
    // one is added below.
    return RunError(what, message(Message::kFileInTheWay, {shown}), put_aside_step(desktop, true));
  }
  // Last, after any removal of the link: the name has to be free before a folder or a new link can
  // take it.
  commands.push_back(make_desktop_command(desktop));
  return RunError(what, fault, next_step(prose, commands));
}

std::string put_aside_step(const std::string& path, bool then_make_folder) {
  // free_name picks a name that nothing has at this moment, so the rename does not replace an
  // older file put aside before.
  std::vector<std::string> commands = {message(
      Message::kRenameFile, {quoted_for_bash(path), quoted_for_bash(free_name(path))})};
  if (then_make_folder)
    commands.push_back(make_desktop_command(path));
  return next_step(message(Message::kPutAside, {with_visible_controls(path)}), commands);
}

std::string update_engine_step(const std::string& engine_path) {
  const std::optional<std::string> home = home_folder();
  const std::string pipx_bin = home ? *home + "/.local/bin/" : "";
  // Without a home the prefix is empty and would match every path, so the home is tested first.
  // With the home /home/u, an engine at /home/u/.local/bin/yt-dlp is upgraded through pipx; one at
  // /usr/bin/yt-dlp gets the pipx installation instead.
  if (home && engine_path.compare(0, pipx_bin.size(), pipx_bin) == 0)
    return next_step(message(Message::kUpdateEngine), {message(Message::kPipxUpgrade)});
  return pipx_install_step(Message::kUpdateEngine);
}

std::string run_by_hand_step(const std::vector<std::string>& command) {
  std::string line;
  // Each word is quoted by itself, the program's path too, so bash splits the line back into
  // exactly these arguments.
  for (const std::string& word : command)
    line += (line.empty() ? "" : " ") + quoted_for_bash(word);
  return next_step(message(Message::kRunByHand), {line});
}

std::string install_opener_step() {
  return next_step(message(Message::kInstallOpener),
                   {message(Message::kAptInstall, {sudo(), "xdg-utils"})});
}

// Empty, as a shorter home is advice for Windows only; the shared code still needs the function to
// link.
std::string shorter_home_step() { return ""; }
