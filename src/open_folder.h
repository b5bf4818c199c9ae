// Shows a folder in the desktop shell's file manager.
#ifndef ORVANE_OPEN_FOLDER_H_
#define ORVANE_OPEN_FOLDER_H_

#include <string>

/// Asks the desktop shell to open `path`, unchanged, with its default
/// action, and returns once the request is taken, without waiting for the
/// window. Throws RunError if the shell cannot take it.
void open_folder(const std::string& path);

#endif  // ORVANE_OPEN_FOLDER_H_
