// Messages on standard output, failure reports on standard error, and the
// terminal's title.
//
// Each print call writes whole lines, ended by the platform's line end, and
// they have left the process before the call returns, so that a child
// process sharing the stream writes after them.
#ifndef ORVANE_CONSOLE_H_
#define ORVANE_CONSOLE_H_

#include <cstddef>
#include <string>
#include <string_view>

/// The program's own name: it heads every report, names the download
/// folder, and stands in the banner, whatever the executable is called.
inline constexpr char kProgramName[] = "orvane";

/// Writes `text` (UTF-8) and a line end to standard output, in one write.
/// On a Windows console the text goes out as Unicode, whatever the code
/// page. Line ends inside `text` must be the platform's (kLineEnd). Throws
/// RunError if it cannot be written whole.
void print_line(const std::string& text);

/// Writes "orvane: `message`" and a line end to standard error. A failure
/// is ignored: there is nowhere left to report it.
void print_error(const std::string& message);

/// Writes `text` and a line end to standard error, as a further line of a
/// report that print_error began.
void print_error_detail(const std::string& text);

/// Writes "orvane: `message`", then each line of `next_step` (lines end in
/// LF) indented by two spaces, as further lines of the report.
void print_report(const std::string& message, const std::string& next_step);

/// True if `text` (UTF-8) holds a character a terminal acts on: one of C0
/// but tab, DEL, or one of C1 (U+0080 to U+009F). The engine echoes its URL,
/// so an entry that holds one never reaches it.
bool holds_control_characters(std::string_view text);

/// `text` (UTF-8) with every control character but tab made visible, so
/// that it cannot drive a terminal: C0 and DEL in caret notation ("^[" for
/// ESC, "^?" for DEL), C1 as "\x80" to "\x9f".
std::string with_visible_controls(std::string_view text);

/// The most of an outside text (an entry, the engine's version) a report
/// shows.
inline constexpr size_t kMostShownBytes = 200;

/// `text` (UTF-8) cut to kMostShownBytes on a character's start, with
/// "..." where it is longer.
std::string shortened(const std::string& text);

/// Shows the batch's progress, "orvane [K/N]", as the title of the
/// terminal (a console on Windows) while it lives, and puts the user's own
/// title back when it goes. On POSIX only when standard output is a
/// terminal and TERM names one that has a title; redirected output never
/// gets a control sequence.
class ProgressTitle {
 public:
  ProgressTitle();
  ~ProgressTitle();
  ProgressTitle(const ProgressTitle&) = delete;
  ProgressTitle& operator=(const ProgressTitle&) = delete;

  /// Entry `current` of `total` is being downloaded.
  void show(size_t current, size_t total);

 private:
  bool active_ = false;
  std::wstring saved_;  // the title to put back (Windows)
};

/// "orvane [K/N]".
std::string progress_title(size_t current, size_t total);

#endif  // ORVANE_CONSOLE_H_
