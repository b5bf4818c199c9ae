#include "advice.h"

#include <algorithm>
#include <string_view>

#include "console.h"
#include "file_system.h"
#include "messages.h"

namespace {

std::string checked(const std::string& text) {
  if (holds_control_characters(text))
    throw Unquotable{text};
  return text;
}

std::string why_no_command(const Unquotable& unquotable) {
  return message(Message::kUnquotable, {with_visible_controls(unquotable.text)});
}

// `step()`, or where a path in it cannot be quoted, why there is no command.
template <typename Step>
std::string or_why_not(const Step& step) {
  try {
    return step();
  } catch (const Unquotable& unquotable) {
    return why_no_command(unquotable);
  }
}

}  // namespace

// In single quotes, each quote in it ended, escaped and reopened.
std::string quoted_for_bash(const std::string& text) {
  std::string quoted = "'";
  for (const char c : checked(text))
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Where the text holds no "%" and no quote, in plain double quotes, in
// which cmd acts on nothing else (a trailing backslash doubled for the
// program's C runtime): the only form in which cmd finds a program by a
// path with blanks, and in which Wine's move takes a path. Otherwise first
// as the C runtime splits its command line, in its quotes only around
// blanks, with a quote pair after each "%" (which cmd reads as part of a
// variable's name, and the runtime drops), and backslashes doubled only
// before a quote; then for cmd, which knows no quote inside a word: every
// character it acts on caret-escaped, quotes too, so that it never enters
// its quoted state and each caret holds.
std::string quoted_for_cmd(const std::string& text) {
  if (checked(text).find_first_of("%\"") == std::string::npos) {
    const size_t last = text.find_last_not_of('\\');
    const size_t trailing = text.size() - (last == std::string::npos ? 0 : last + 1);
    return "\"" + text + std::string(trailing, '\\') + "\"";
  }
  std::string word;
  size_t backslashes = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t blanks = std::min(text.find_first_not_of(" \t", i), text.size()) - i;
    if (text[i] == '"' || blanks > 0)
      word.append(backslashes + (text[i] == '"'), '\\');
    if (blanks > 0) {  // a run quoted whole: two pairs side by side make a quote
      word += '"' + text.substr(i, blanks) + '"';
      i += blanks - 1;
    } else {
      word += text[i];
    }
    if (text[i] == '%' && text.find_first_of(" \t", i + 1) != i + 1)
      word += "\"\"";
    backslashes = text[i] == '\\' ? backslashes + 1 : 0;
  }
  std::string quoted;
  for (const char c : word) {
    if (std::string_view("^&|<>()\"%!").find(c) != std::string_view::npos)
      quoted += '^';
    quoted += c;
  }
  return quoted;
}

// In single quotes, which expand nothing, each quote doubled: PowerShell
// takes U+2018 to U+201B as single quotes too. Windows PowerShell 5.1
// hands a native program the word with its double quotes unescaped, and in
// double quotes of its own only where it finds a blank outside them: each
// double quote is escaped for the program's C runtime, and a word that
// holds one and a blank too is refused, as 5.1 splits it whatever is done.
std::string quoted_for_powershell(const std::string& text) {
  if (text.find('"') != std::string::npos && text.find_first_of(" \t") != std::string::npos)
    throw Unquotable{text};
  std::string quoted = "'";
  size_t backslashes = 0;
  const std::string all = checked(text);
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] == '"')
      quoted.append(backslashes + 1, '\\');
    backslashes = all[i] == '\\' ? backslashes + 1 : 0;
    const bool curly = all.compare(i, 2, "\xE2\x80") == 0 && i + 2 < all.size() &&
                       all[i + 2] >= '\x98' && all[i + 2] <= '\x9B';
    const std::string_view character = all.substr(i, curly ? 3 : 1);
    quoted += character;
    if (curly || all[i] == '\'')
      quoted += character;
    i += character.size() - 1;
  }
  return quoted + "'";
}

std::string free_name(const std::string& path) {
  std::string name = path + ".old";
  for (int n = 2; path_exists(name); ++n)
    name = path + ".old" + std::to_string(n);
  return name;
}

std::string hex_bytes(const std::string& bytes, const char* prefix) {
  static const char kHexDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    out += prefix;
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 15]);
  }
  return out;
}

std::string make_list_step(const std::string& list_path) {
  // Explorer hides the last extension: "youtube_url.txt" may be a .txt.
  if (path_exists(list_path + ".txt"))
    return next_step(message(Message::kNamedTwice, {with_visible_controls(list_path + ".txt")}),
                     {message(Message::kRenameFile, {"youtube_url.txt.txt", "youtube_url.txt"})});
  return new_list_step();
}

void make_download_folder(const std::string& path) {
  // The engine runs in the download folder, and nowhere else.
  if (const std::optional<PathTooLong> too_long = too_long_for_working_folder(path))
    throw RunError(message(Message::kCannotDownloadInto, {with_visible_controls(too_long->path)}),
                   message(Message::kFolderPathTooLong, {std::to_string(too_long->length),
                                                         std::to_string(too_long->most)}),
                   shorter_home_step());
  try {
    create_directory(path);
  } catch (const NoParentFolder& failure) {
    const std::string what = message(Message::kCannotCreateFolder, {with_visible_controls(path)});
    try {
      throw missing_desktop_report(what, parent_folder(path), failure.why);
    } catch (const Unquotable& unquotable) {
      throw RunError(what, failure.why, why_no_command(unquotable));
    }
  } catch (FileInTheWay& failure) {
    failure.next_step = or_why_not([&] { return put_aside_step(path, false); });
    throw;
  }
  // Every download would fail in a folder this user cannot write in: found
  // by writing a file of a name nothing else uses, never over one.
  const std::string probe = path + kPathSeparator + ".orvane-can-write";
  try {
    if (!create_new_file(probe))
      return;
  } catch (const RunError& failure) {
    throw RunError(message(Message::kCannotDownloadInto, {with_visible_controls(path)}),
                   failure.why);
  }
  remove_file(probe);
}

std::string all_failed_step(const std::vector<std::string>& command, bool old) {
  return or_why_not([&] {
    const std::string by_hand = run_by_hand_step(command);
    return old ? by_hand + "\n" + update_engine_step(command[0]) : by_hand;
  });
}
