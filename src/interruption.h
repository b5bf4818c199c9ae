// A user's request to stop: Ctrl+C, or on POSIX SIGINT, SIGTERM and SIGHUP;
// on Windows the console's Ctrl+C, Ctrl+Break and close events.
//
// While a StopWatch lives, such a request is recorded, never acted on where
// it lands; the batch stops at the next point that asks, and a child that
// is being waited for is stopped and waited out first (see ChildProcess).
#ifndef ORVANE_INTERRUPTION_H_
#define ORVANE_INTERRUPTION_H_

#include "error.h"

/// Watches for stop requests while it lives. One at a time.
class StopWatch {
 public:
  StopWatch();
  ~StopWatch();
  StopWatch(const StopWatch&) = delete;
  StopWatch& operator=(const StopWatch&) = delete;
};

/// True once a stop has been requested.
bool stop_requested();

/// The recorded stop as the error that ends the run: a description for the
/// report and the exit status that tells whoever started this program.
Interrupted interruption();

/// Throws interruption() if a stop has been requested.
void stop_if_requested();

#endif  // ORVANE_INTERRUPTION_H_
