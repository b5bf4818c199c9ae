/*
 * Turns a failed file read into an empty string, so that callers need no exception handling.
 */
#include "temp_folder.h"

#include <stdexcept>

#include "file_system.h"

std::string read_or_empty(const std::string& path) {
  try {
    return read_file(path);
  } catch (const std::exception&) {
    return "";
  }
}
