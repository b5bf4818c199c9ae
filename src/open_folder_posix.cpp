#include "open_folder.h"

#include "advice.h"
#include "child_process.h"
#include "console.h"
#include "messages.h"
#include "spawn_posix.h"

namespace {

const char kOpener[] = "xdg-open";

}  // namespace

FolderOpener find_folder_opener() {
  FolderOpener opener{find_on_path(kOpener)};
  // Told now, before the first download, so that it can be installed while
  // the batch runs.
  if (!opener.program)
    print_report(message(Message::kOpenerMissing), install_opener_step());
  return opener;
}

void open_folder(const std::string& path, const FolderOpener& opener) {
  if (!opener.program)
    throw RunError(message(Message::kCannotStart, {kOpener}), message(Message::kNotOnPath),
                   install_opener_step());
  // In a session of its own, with its standard streams on /dev/null, and
  // never waited for: this program ends next, and the opener, with what it
  // starts, goes to the system's reaper. xdg-open takes no options, so a
  // path that starts with "-" needs no "--"; the caller passes absolute
  // paths anyway.
  ProcessStart start;
  const ChildEnvironment environment;
  start.environment = environment.pointers.data();
  start.null_streams = true;
  start_process({*opener.program, path}, start);
}
