// What a report tells the user to do next: the commands that mend the fault
// on this machine, in bash on POSIX, in cmd and PowerShell on Windows.
#ifndef ORVANE_ADVICE_H_
#define ORVANE_ADVICE_H_

#include <optional>
#include <string>
#include <vector>

#include "error.h"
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

/// The mend of the list that `found` tells of; `lacking`: its characters
/// Shift_JIS lacks, each once; `bom`: it starts with a byte-order mark.
std::string list_mend_step(const InvalidShiftJis& found,
                           const std::vector<LackingCharacter>& lacking, bool bom);

/// Creates the download folder `path`, or reports what is in the way, with
/// the commands that clear it, or that this user cannot write in it.
void make_download_folder(const std::string& path);

/// After every download failed: the run's own `command` line to run by
/// hand, to see why; then, for an `old` engine, how to update it.
std::string all_failed_step(const std::vector<std::string>& command, bool old);

/// POSIX: where the desktop opener is missing.
std::string install_opener_step();

/// A report that does not end the run: its line and what to do.
struct Report {
  std::string line;
  std::string next_step;
};

// The platforms' parts of the above.
RunError missing_desktop_report(const std::string& what, const std::string& desktop,
                                const std::string& why);
std::string new_list_step();
std::string shorter_home_step();  // Windows: a home whose path is shorter
std::string update_engine_step(const std::string& engine_path);
std::string run_by_hand_step(const std::vector<std::string>& command);
/// What moves the file `path` out of the way, to free_name(), and if
/// `then_make_folder`, makes the folder in its place.
std::string put_aside_step(const std::string& path, bool then_make_folder);

/// `path` with ".old" after it, or ".old2" and on: a name nothing has yet.
std::string free_name(const std::string& path);

/// Each byte of `bytes` as `prefix` and two hex digits ("%E2", "\xE2").
std::string hex_bytes(const std::string& bytes, const char* prefix);

#endif  // ORVANE_ADVICE_H_
