/*
 * Decides from the first bytes of a file whether it is a yt-dlp launcher or zip release, and with
 * which Python it runs. python_form_at reads those bytes and passes them to python_form_from,
 * which checks the first line, settles the interpreter, and then looks at what follows: the zip
 * signature, or launcher statements alone. Whatever fails a check gives none.
 */
#include "python_form.h"

#include <algorithm>
#include <fstream>
#include <set>

#include "child_process.h"
#include "file_system.h"

namespace {

// The statements of the launchers that pip, pipx and Debian generate for
// yt-dlp, with their quotes as '. A file holding anything else is not one.
const std::set<std::string_view> kLauncherStatements = {
    "import re",
    "import sys",
    "from yt_dlp import main",
    "if __name__ == '__main__':",
    "sys.argv[0] = re.sub(r'(-script\\.pyw|\\.exe)?$', '', sys.argv[0])",
    "if sys.argv[0].endswith('-script.pyw'):",
    "sys.argv[0] = sys.argv[0][:-11]",
    "elif sys.argv[0].endswith('.exe'):",
    "sys.argv[0] = sys.argv[0][:-4]",
    "sys.exit(main())",
};

// Drops '\r' as well, so lines that end in CR LF compare like those that end in LF. A text of
// blanks alone gives an empty view.
std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos)
    return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Without a '/', rfind gives npos, and npos + 1 wraps to 0: the whole string is the name.
// "/usr/bin/python3" gives "python3".
std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Each line is compared without its indentation, and one unknown statement refuses the file. Known
// statements are not enough: the import of main and the call to it must both be there.
bool is_launcher(std::string_view body) {
  bool imports_main = false;
  bool calls_main = false;
  while (!body.empty()) {
    const size_t end = std::min(body.find('\n'), body.size());
    std::string line(trimmed(body.substr(0, end)));
    // A last line without '\n' has `end` at the size of the body; the min keeps end + 1 from
    // passing it.
    body.remove_prefix(std::min(end + 1, body.size()));
    if (line.empty() || line[0] == '#')
      continue;
    std::replace(line.begin(), line.end(), '"', '\'');
    if (kLauncherStatements.count(line) == 0)
      return false;
    imports_main |= line == "from yt_dlp import main";
    calls_main |= line == "sys.exit(main())";
  }
  return imports_main && calls_main;
}

}  // namespace

std::optional<PythonForm> python_form_from(
    std::string_view head, const std::string& path,
    std::optional<std::string> (*find_program)(const std::string& name)) {
  if (head.substr(0, 2) != "#!")
    return std::nullopt;
  const size_t line_end = head.find('\n');
  // Without a line end the first line may be cut short, and nothing follows it to judge.
  if (line_end == std::string_view::npos)
    return std::nullopt;
  // "#!INTERPRETER" or "#!/usr/bin/env NAME", nothing more: an option on
  // that line would change how the engine runs.
  const std::string_view first_line = trimmed(head.substr(2, line_end - 2));
  const size_t space = first_line.find_first_of(" \t");
  std::string interpreter(first_line.substr(0, space));
  const std::string_view argument =
      space == std::string_view::npos ? std::string_view() : trimmed(first_line.substr(space));
  if (interpreter.empty() || interpreter[0] != '/')
    return std::nullopt;
  if (base_name(interpreter) == "env") {
    // NAME must be one bare word: "-S python3 -u" is refused for its blanks, and a name with '/'
    // would not be a search on the path.
    if (argument.empty() || argument.find_first_of(" \t") != std::string_view::npos ||
        argument[0] == '-' || argument.find('/') != std::string_view::npos)
      return std::nullopt;
    const std::optional<std::string> found = find_program(std::string(argument));
    if (!found)
      return std::nullopt;
    // The Python check below then applies to the program found, not to the name that env was
    // given.
    interpreter = *found;
  } else if (!argument.empty()) {
    return std::nullopt;
  }
  // Only a Python is given Python code to run.
  if (base_name(interpreter).rfind("python", 0) != 0)
    return std::nullopt;

  const std::string_view body = head.substr(line_end + 1);
  // A zip file's first entry starts with these four bytes. They are enough, so a zip may be larger
  // than the head.
  if (body.substr(0, 4) == std::string_view("PK\x03\x04", 4))
    return PythonForm{PythonForm::Form::kZip, interpreter, path};
  // A launcher is small: all of it must be in the head.
  if (head.size() < kEngineHeadBytes && is_launcher(body))
    return PythonForm{PythonForm::Form::kLauncher, interpreter, path};
  return std::nullopt;
}

std::optional<PythonForm> python_form_at(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string head(kEngineHeadBytes, '\0');
  // A file shorter than the head sets the stream's fail state, but gcount still tells how many
  // bytes came. A file that cannot be opened gives 0, and the empty head is refused for lacking
  // "#!".
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(file.gcount()));
  std::optional<PythonForm> engine = python_form_from(head, path, find_on_path);
  // Checked here rather than in python_form_from, which so touches no file itself and can be
  // tested on plain strings.
  if (engine && !executable_at(engine->interpreter))
    return std::nullopt;
  return engine;
}
