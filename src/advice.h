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

/// `text` as one word of each shell, with nothing in it expanded: the only
/// way text enters a printed command. Throws Unquotable where `text` holds
/// a control character, which no pasted line carries as it is.
std::string quoted_for_bash(const std::string& text);
std::string quoted_for_cmd(const std::string& text);
std::string quoted_for_powershell(const std::string& text);
struct Unquotable {
  std::string text;
};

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
/// gives the commands that put it right. A folder this user cannot write
/// in is reported too, before any download fails in it.
void make_download_folder(const std::string& path);

/// After every download failed: how to run the engine by hand on one of
/// them, `command` being the run's own command line, to see why; then,
/// `old` for an engine old enough to be out of date, how to update it.
std::string all_failed_step(const std::vector<std::string>& command, bool old);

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

// The platforms' parts of the above.
RunError missing_desktop_report(const std::string& what, const std::string& desktop,
                                const std::string& why);
std::string new_list_step();
std::string update_engine_step(const std::string& engine_path);
std::string run_by_hand_step(const std::vector<std::string>& command);
/// What moves the file `path` out of the way, to free_name(), and if
/// `then_make_folder`, makes the folder in its place.
std::string put_aside_step(const std::string& path, bool then_make_folder);

/// `path` with ".old" after it, or ".old2" and on: a name nothing has yet.
std::string free_name(const std::string& path);

/// Each byte of `bytes` as `prefix` and two hexadecimal digits ("%E2",
/// "\xE2").
std::string hex_bytes(const std::string& bytes, const char* prefix);

#endif  // ORVANE_ADVICE_H_
