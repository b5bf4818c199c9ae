// Shows a folder in the desktop shell's file manager.
#ifndef ORVANE_OPEN_FOLDER_H_
#define ORVANE_OPEN_FOLDER_H_

#include <optional>
#include <string>

/// How the desktop shell is asked to show a folder: on Linux the xdg-open
/// program, found on PATH (none if it is not there); on Windows the shell
/// itself, with nothing to find.
struct FolderOpener {
  std::optional<std::string> program;
};

/// Looks the opener up, and warns on standard error, with the command that
/// installs it, where it is missing. Done once, before the first download,
/// so that what is found never depends on the folder the program works in
/// by then.
FolderOpener find_folder_opener();

/// Asks the desktop shell to open `path` with its default action, and
/// returns once the request is taken, without waiting for the window. The
/// opener holds none of this program's streams. Throws RunError if the
/// shell cannot take the request.
void open_folder(const std::string& path, const FolderOpener& opener);

#endif  // ORVANE_OPEN_FOLDER_H_
