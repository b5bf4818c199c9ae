#include "open_folder.h"

#include "advice.h"
#include "child_process.h"
#include "messages.h"

namespace {

#ifdef __APPLE__
const char kOpener[] = "open";
#else
const char kOpener[] = "xdg-open";
#endif

}  // namespace

FolderOpener find_folder_opener() { return FolderOpener{find_on_path(kOpener)}; }

void open_folder(const std::string& path, const FolderOpener& opener) {
  if (!opener.program)
    throw RunError(message(Message::kCannotStart, {kOpener}), message(Message::kNotOnPath),
                   install_opener_step());
#ifdef __APPLE__
  start_detached(*opener.program, {"--", path});
#else
  // xdg-open takes no options, so a path that starts with "-" needs no "--";
  // the caller passes absolute paths anyway.
  start_detached(*opener.program, {path});
#endif
}
