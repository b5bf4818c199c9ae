// The program's entry: runs the batch and turns how it ended into an exit status.
#include <exception>
#include <new>
#include <optional>

#include "command_line.h"
#include "console.h"
#include "error.h"
#include "messages.h"
#include "orvane.h"
#include "start_up.h"
#include "stop.h"

namespace {

// How the run ended: its exit status, or the stop that ended it.
struct Ending {
  int exit_status;
  std::optional<StopError> stop;
};

Ending run(int argc, char** argv) {
  try {
    return {run_batch(command_line_arguments(argc, argv)), std::nullopt};
  } catch (const EarlyExit& early) {
    return {early.exit_status, std::nullopt};
  } catch (const StopError& stop) {
    print_error(stop.what());
    return {stop.exit_status, stop};
  } catch (const RunError& failure) {
    print_report(failure.what(), failure.next_step);
  } catch (const std::bad_alloc&) {
    print_error(message(Message::kCannotGoOn, {message(Message::kOutOfMemory)}));
  } catch (const std::exception& failure) {
    print_error(message(Message::kCannotGoOn,
                        {message(Message::kInternalError, {failure.what()})}));
  }
  // A failure that came with a stop still ends as the stop does, so that
  // whoever started this program stops too.
  if (stop_requested())
    return {1, stop_error()};
  return {1, std::nullopt};
}

}  // namespace

int main(int argc, char** argv) {
  prepare_process();
  const Ending ending = run(argc, argv);
  // The window stays until its messages have been read.
  if (double_clicked())
    wait_for_enter();
  if (ending.stop)
    return end_by_stop(*ending.stop);
  return ending.exit_status;
}
