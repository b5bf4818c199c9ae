// What a report tells the user to do next, as this platform needs it: the
// one command that mends the fault on this machine, each on a line of its
// own (see next_step()), for the shell the user has here: bash on POSIX,
// cmd and PowerShell on Windows.
#ifndef ORVANE_ADVICE_H_
#define ORVANE_ADVICE_H_

#include <optional>
#include <string>
#include <vector>

#include "error.h"
#include "open_folder.h"
#include "shift_jis.h"

/// Where no engine is found.
std::string install_engine_step();

/// Where the list `list_path` is missing.
std::string make_list_step(const std::string& list_path);

/// A character of the list that Shift_JIS lacks: its bytes as the list
/// has them, and as UTF-8.
struct LackingCharacter {
  std::string bytes;
  std::string utf8;
};

/// The mend of a list youtube_url.txt that `found` tells of. `lacking`:
/// with kUtf8NotInShiftJis and kWindowsOnly, the characters of the list
/// that Shift_JIS lacks, each once; `bom`: the list starts with a UTF-8
/// byte-order mark.
std::string list_mend_step(const InvalidShiftJis& found,
                           const std::vector<LackingCharacter>& lacking, bool bom);

/// Creates the download folder `path` as create_directory() does; where
/// that fails on something in the way, the report says what it is and
/// gives the commands that put it right.
void make_download_folder(const std::string& path);

/// After every download failed with the engine at `engine_path`: how to
/// update it.
std::string update_engine_step(const std::string& engine_path);

/// After every download failed: how to run the engine at `engine_path` on
/// `url` by hand, to see why.
std::string run_by_hand_step(const std::string& engine_path, const std::string& url);

/// POSIX: where the desktop opener is missing.
std::string install_opener_step();

/// A report that does not end the run: its line and what to do.
struct Report {
  std::string line;
  std::string next_step;
};

/// The warning, before the first download, that `opener` cannot show the
/// folder at the end; none where it can.
std::optional<Report> opener_warning(const FolderOpener& opener);

/// Windows: where the download folder's path is too long to work in.
std::string shorter_home_step();

/// For make_download_folder(), by platform: the report of the folder
/// `what` names, which cannot be made as `desktop`, the folder it goes in,
/// is missing (`why`) or is no folder.
RunError missing_desktop_report(const std::string& what, const std::string& desktop,
                                const std::string& why);

/// For the platforms' advice: `text` as the user's shell takes it as one
/// word (bash; cmd and PowerShell on Windows).
std::string quoted_for_shell(const std::string& text);

/// For make_download_folder(): `path` as the platform writes it.
std::string native_path(std::string path);

/// For make_list_step(), by platform: how to make a new list.
std::string new_list_step();

/// For the platforms' advice: `path` with ".old" after it, or ".old2" and
/// on, a name nothing has yet, to move a file aside to.
std::string free_name(const std::string& path);

/// For the platforms' advice: the command that moves `path` aside, to its
/// free_name().
std::string move_aside_command(const std::string& path);

/// For the platforms' advice: each byte of `bytes` as `prefix` and two
/// hexadecimal digits ("%E2", "\xE2").
std::string hex_bytes(const std::string& bytes, const char* prefix);

#endif  // ORVANE_ADVICE_H_
