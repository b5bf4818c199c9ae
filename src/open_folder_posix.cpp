#include "open_folder.h"

#include "child_process.h"

void open_folder(const std::string& path) {
#ifdef __APPLE__
  start_detached({"open", "--", path});
#else
  // xdg-open takes no options, so a path that starts with "-" needs no "--";
  // the caller passes absolute paths anyway.
  start_detached({"xdg-open", path});
#endif
}
