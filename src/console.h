// Messages on standard output, reports on standard error, the terminal's
// title. Each print writes whole lines, gone from the process before it
// returns, so that a child sharing the stream writes after them.
#ifndef ORVANE_CONSOLE_H_
#define ORVANE_CONSOLE_H_

#include <cstddef>
#include <string>
#include <string_view>

/// The program's own name, whatever the executable is called.
inline constexpr char kProgramName[] = "orvane";

/// Writes `text` (UTF-8, kLineEnd inside) and a line end to standard
/// output in one write, as Unicode on a Windows console. Throws RunError if
/// it cannot be written whole.
void print_line(const std::string& text);

/// Writes "orvane: `message`" to standard error; a failure has nowhere to go.
void print_error(const std::string& message);

/// Writes `text` to standard error, a further line of print_error()'s.
void print_error_detail(const std::string& text);

/// print_error(`message`), then each line of `next_step` indented by two.
void print_report(const std::string& message, const std::string& next_step);

/// True if `text` (UTF-8) holds a character a terminal acts on: C0 but tab,
/// DEL, or C1. The engine echoes its URL: an entry with one never reaches it.
bool holds_control_characters(std::string_view text);

/// `text` with every control but tab made visible: C0 and DEL as "^[" and
/// "^?", C1 as "\x80" to "\x9f".
std::string with_visible_controls(std::string_view text);

/// The most of an outside text (an entry, the engine's version) a report
/// shows.
inline constexpr size_t kMostShownBytes = 200;

/// `text` (UTF-8) cut to kMostShownBytes on a character's start, with
/// "..." where it is longer.
std::string shortened(const std::string& text);

/// Shows "orvane [K/N]" as the terminal's title while it lives, and puts
/// the user's back when it goes; on POSIX only on a terminal whose TERM
/// has a title, never on redirected output.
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
