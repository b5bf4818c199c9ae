// Test helper: test/media_server.py on 127.0.0.1, started for a test and
// ended with it (the shell scripts have test/media_server.sh).
#ifndef ORVANE_TEST_MEDIA_SERVER_H_
#define ORVANE_TEST_MEDIA_SERVER_H_

#include <string>

#include "run_program.h"
#include "temp_folder.h"

class MediaServer {
 public:
  /// Starts it and waits up to 20 s for it to listen; throws
  /// std::runtime_error if it does not.
  MediaServer();

  /// "http://127.0.0.1:PORT".
  const std::string& url() const { return url_; }

 private:
  TempFolder folder_;  // where it writes its port
  RunningProgram server_;
  std::string url_;
};

#endif  // ORVANE_TEST_MEDIA_SERVER_H_
