// yt-dlp's own Python forms, which one helper process can serve for a whole
// batch: its launcher script (what pip, pipx and Debian install as yt-dlp)
// and its single-file zip release. Anything else named yt-dlp, a wrapper of
// the user's own above all, is run as it is.
#ifndef ORVANE_PYTHON_FORM_H_
#define ORVANE_PYTHON_FORM_H_

#include <optional>
#include <string>
#include <string_view>

struct PythonForm {
  enum class Form { kLauncher, kZip };
  Form form;
  std::string interpreter;  // the full path of the Python its first line names
  std::string path;         // the launcher or the zip release
};

/// What the engine at `path` is, if it is one of yt-dlp's own Python forms
/// on an interpreter that can be found.
std::optional<PythonForm> python_form_at(const std::string& path);

/// The same, from the file's first bytes (at most kEngineHeadBytes).
/// `find_program` resolves "#!/usr/bin/env NAME".
std::optional<PythonForm> python_form_from(
    std::string_view head, const std::string& path,
    std::optional<std::string> (*find_program)(const std::string& name));

/// A launcher is a few hundred bytes; a zip release shows itself in its
/// first line and the four bytes after it.
inline constexpr size_t kEngineHeadBytes = 4096;

#endif  // ORVANE_PYTHON_FORM_H_
