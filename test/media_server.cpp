/*
 * Starts the media server and builds its URL from the port it writes to a file.
 */
#include "media_server.h"

#include <stdexcept>

namespace {

ProgramRun server_run(const TempFolder& folder) {
  ProgramRun run;
  run.argv = {"/usr/bin/python3", MEDIA_SERVER, folder / "port"};
  run.working_folder = folder.path();
  return run;
}

}  // namespace

// folder_ is declared before server_, so it exists when server_run takes its path.
MediaServer::MediaServer() : server_(server_run(folder_)) {
  const std::string port_file = folder_ / "port";
  std::string port;
  // The server writes the file whole, once it listens.
  if (!wait_until([&] { return !(port = read_or_empty(port_file)).empty(); }))
    throw std::runtime_error("the media server did not start");
  url_ = "http://127.0.0.1:" + port;
}
