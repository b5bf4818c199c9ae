// The program's entry: runs the batch and turns how it ended into an exit status.
#include <exception>
#include <new>

#include "command_line.h"
#include "console.h"
#include "error.h"
#include "messages.h"
#include "orvane.h"
#include "own_console.h"
#include "start_up.h"

namespace {

int run(int argc, char** argv) {
  try {
    return run_batch(command_line_arguments(argc, argv));
  } catch (const EarlyExit& early) {
    return early.exit_status;
  } catch (const Interrupted& interruption) {
    print_error(interruption.what());
    return interruption.exit_status;
  } catch (const RunError& failure) {
    print_error(failure.what());
    if (!failure.next_step.empty())
      print_error_detail("  " + failure.next_step);
  } catch (const std::bad_alloc&) {
    print_error(message(Message::kCannotGoOn, {message(Message::kOutOfMemory)}));
  } catch (const std::exception& failure) {
    print_error(message(Message::kCannotGoOn, {failure.what()}));
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  prepare_process();
  // Double-clicked: the window stays until its messages have been read.
  const bool alone = alone_on_console();
  const int status = run(argc, argv);
  if (alone)
    wait_for_enter();
  return status;
}
